// An interface image showing what a camera sees: the camera draws the world (without the
// sun's shadows) into a texture of the given size every frame, and the image shows it in its
// rect, tinted by its colour. The minimap is one: a top-down camera above the player, with
// blips as ordinary images on top. The camera should not be the main one (tag it otherwise).
#pragma once

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace engine {

class Camera;

class RenderTargetImage final : public Graphic {
public:
    Ref<Camera> camera;
    int textureWidth = 256;
    int textureHeight = 256;
};

} // namespace engine
