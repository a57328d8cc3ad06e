// The settings screen's behaviour: binds the screen's sliders and buttons to the player
// settings. Sliders show the stored values when the screen opens and write them as they move,
// each with a label of its value; the buttons toggle fullscreen, the mouse look (right button
// held, or always with the pointer captured) and cycle the touch controls through auto, on
// and off, with their labels saying the current choice. The controls page shows the
// controls table of one context of play at a time (on foot, in a car, in menus...). The file is written when the screen closes
// (and at once for the buttons), so a slider drag does not write the file every frame.
// The settings model (PlayerSettings and its store) is the engine's; this menu behaviour only
// needs the screen's references, and binds the sliders and buttons it is given itself (their
// events need no authored calls to it).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <cstdint>

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
struct PlayerSettings;
} // namespace engine

namespace game {

class SettingsScreen final : public engine::Behaviour {
public:
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> soundSlider;
    engine::Ref<engine::Slider> sensitivitySlider;
    engine::Ref<engine::Button> fullscreenButton;
    engine::Ref<engine::Text> fullscreenLabel;
    engine::Ref<engine::Button> touchControlsButton;
    engine::Ref<engine::Text> touchControlsLabel;
    engine::Ref<engine::Button> mouseLookButton;
    engine::Ref<engine::Text> mouseLookLabel;
    engine::Ref<engine::Text> musicValue;
    engine::Ref<engine::Text> soundValue;
    engine::Ref<engine::Text> sensitivityValue;
    engine::Ref<engine::GameObject> controlsPage;
    engine::Ref<engine::Text> controlsTitle;
    engine::Ref<engine::Text> controlsActions;
    engine::Ref<engine::Text> controlsKeyboard;
    engine::Ref<engine::Text> controlsGamepad;

    void ToggleFullscreen();
    void CycleTouchControls();
    void ToggleMouseLook();
    void ShowControls();
    void HideControls();
    void NextControls();
    void PreviousControls();
    void ResetToDefaults();
    // Shows the stored values again (the screen does this when it opens).
    void Refresh();

    void onEnable() override;
    void onDisable() override;

private:
    void edit(void (*change)(engine::PlayerSettings&, float), float value);
    void showLabels();
    void showControls();
    int controlsIndex_ = 0;
    void unbind();

    std::uint64_t musicListener_ = 0, soundListener_ = 0, sensitivityListener_ = 0;
    std::uint64_t fullscreenListener_ = 0, touchListener_ = 0, mouseLookListener_ = 0;
    engine::Ref<engine::Slider> boundMusic_, boundSound_, boundSensitivity_;
    engine::Ref<engine::Button> boundFullscreen_, boundTouch_, boundMouseLook_;
    bool pendingSave_ = false;
    bool refreshing_ = false;
};

} // namespace game
