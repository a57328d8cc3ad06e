// The world's drawn things besides shapes, kept by the components themselves (one set of
// lists per engine) so the renderer never walks the scene: suns, fog settings, figures and
// static batches.
#pragma once

#include "engine/core/engine.h"

#include <algorithm>
#include <vector>

namespace engine {

class DirectionalLight;
class SceneFog;
class SkeletonFigure;
class StaticShapes;

class RenderLists final : public Subsystem {
public:
    explicit RenderLists(Engine&) {}
    std::vector<DirectionalLight*> lights;
    std::vector<SceneFog*> fogs;
    std::vector<SkeletonFigure*> figures;
    std::vector<StaticShapes*> statics;

    template <class T> static void add(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
    }
    template <class T> static void remove(std::vector<T*>& list, T* item) {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
};

} // namespace engine
