// The gameplay camera rig as the folders below game/cameras see it. The player's input bridge
// and its IK pieces need the rig's camera; the rig (CameraManager) implements this role and
// registers itself when created, so they reach it without depending on the camera folder.
#pragma once

namespace engine {
class Camera;
class Component;
} // namespace engine

namespace game {

class ICameraRig {
public:
    virtual ~ICameraRig() = default;

    // The registered rig while it lives (the first one created keeps the place); else the
    // first rig found in the loaded scenes, which is then registered; possibly none.
    static ICameraRig* Instance();
    // Called by a rig component (which must implement this role) when it is created and
    // destroyed.
    static void registerRig(engine::Component& rig);
    static void unregisterRig(const engine::Component& rig);

    // The rig's camera; before the rig has initialised, its brain's camera; null when it has
    // neither.
    virtual engine::Camera* rigCamera() const = 0;
};

} // namespace game
