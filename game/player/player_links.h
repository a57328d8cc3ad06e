// Where the player's pieces find the shared objects of the controller scene: the camera of
// the camera rig (through the framework's ICameraRig, since the rig sits above the player) and
// the player character of the game manager. Kept in one place so the fallbacks are the same
// everywhere.
#pragma once

namespace engine {
class Animator;
class Camera;
} // namespace engine

namespace game {

// The camera rig's camera; before the rig has initialised, its brain's camera; without a
// rig, the main camera. Null when there is none of them.
engine::Camera* rigCamera();
// The game manager's Player, or null.
engine::Animator* gameManagerPlayer();

} // namespace game
