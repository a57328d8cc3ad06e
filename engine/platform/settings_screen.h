// The settings screen's behaviour: binds the screen's sliders and buttons to the player
// settings. Sliders show the stored values when the screen opens and write them as they move;
// the two buttons toggle fullscreen and cycle the touch controls through auto, on and off,
// with their labels saying the current choice. The file is written when the screen closes
// (and at once for the buttons), so a slider drag does not write the file every frame.
// The screen's layout belongs to the menus; this component only needs its references, and
// binds the sliders and buttons it is given itself (their events need no authored calls to it).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <cstdint>

namespace engine {

class Button;
class Slider;
class Text;
struct PlayerSettings;

class SettingsScreen final : public Behaviour {
public:
    Ref<Slider> musicSlider;
    Ref<Slider> soundSlider;
    Ref<Slider> sensitivitySlider;
    Ref<Button> fullscreenButton;
    Ref<Text> fullscreenLabel;
    Ref<Button> touchControlsButton;
    Ref<Text> touchControlsLabel;

    void ToggleFullscreen();
    void CycleTouchControls();
    void ResetToDefaults();
    // Shows the stored values again (the screen does this when it opens).
    void Refresh();

    void onEnable() override;
    void onDisable() override;

private:
    void edit(void (*change)(PlayerSettings&, float), float value);
    void showLabels();
    void unbind();

    std::uint64_t musicListener_ = 0, soundListener_ = 0, sensitivityListener_ = 0;
    std::uint64_t fullscreenListener_ = 0, touchListener_ = 0;
    Ref<Slider> boundMusic_, boundSound_, boundSensitivity_;
    Ref<Button> boundFullscreen_, boundTouch_;
    bool pendingSave_ = false;
    bool refreshing_ = false;
};

} // namespace engine
