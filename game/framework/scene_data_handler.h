// The activity scene table: entry n names the scene that plays activity number n. One handler
// lives for the whole run; copies that arrive with later scenes remove themselves. Its small
// record, the SceneData entry, lives here beside it.
#pragma once

#include "engine/core/component.h"

#include <optional>
#include <string>
#include <vector>

namespace game {

struct SceneData {
    std::string SceneName;
};

class SceneDataHandler : public engine::Behaviour {
public:
    static SceneDataHandler* Instance();

    std::vector<SceneData> scenesData;

    void awake() override;
    void onDestroy() override;

    // The scene of an activity number; a number outside the table is a set-up error, logged
    // with the caller's name, and nothing is returned.
    std::optional<std::string> sceneFor(int activity, const std::string& caller) const;
    // The same through the live handler; a missing handler is a set-up error too.
    static std::optional<std::string> lookup(int activity, const std::string& caller);

private:
    static engine::Ref<SceneDataHandler> s_instance;
};

} // namespace game
