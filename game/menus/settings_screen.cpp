#include "game/menus/settings_screen.h"

#include "engine/core/game_object.h"
#include "engine/platform/player_settings.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace game {

using namespace engine;

namespace {

PlayerSettingsStore& store(const Component& c) {
    return c.gameObject().engine().subsystem<PlayerSettingsStore>();
}

const char* touchLabel(TouchControlsMode m) {
    switch (m) {
    case TouchControlsMode::On:
        return "Touch controls: On";
    case TouchControlsMode::Off:
        return "Touch controls: Off";
    case TouchControlsMode::Auto:
        break;
    }
    return "Touch controls: Auto";
}

} // namespace

void SettingsScreen::edit(void (*change)(PlayerSettings&, float), float value) {
    if (refreshing_)
        return;
    PlayerSettingsStore& s = store(*this);
    PlayerSettings next = s.values();
    change(next, value);
    next.clampValues();
    if (next == s.values())
        return;
    // Applied at once (the listeners set the volumes), written when the screen closes.
    s.set(next, false);
    pendingSave_ = true;
}

void SettingsScreen::Refresh() {
    const PlayerSettings& v = store(*this).values();
    refreshing_ = true;
    if (Slider* m = musicSlider.get()) {
        m->setMinValue(0.0f);
        m->setMaxValue(1.0f);
        m->setValueWithoutNotify(v.musicVolume);
    }
    if (Slider* m = soundSlider.get()) {
        m->setMinValue(0.0f);
        m->setMaxValue(1.0f);
        m->setValueWithoutNotify(v.soundVolume);
    }
    if (Slider* m = sensitivitySlider.get()) {
        m->setMinValue(PlayerSettings::kMinSensitivity);
        m->setMaxValue(PlayerSettings::kMaxSensitivity);
        m->setValueWithoutNotify(v.lookSensitivity);
    }
    refreshing_ = false;
    showLabels();
}

void SettingsScreen::showLabels() {
    const PlayerSettings& v = store(*this).values();
    if (Text* t = fullscreenLabel.get())
        t->text = v.fullscreen ? "Fullscreen: On" : "Fullscreen: Off";
    if (Text* t = touchControlsLabel.get())
        t->text = touchLabel(v.touchControls);
}

void SettingsScreen::ToggleFullscreen() {
    PlayerSettingsStore& s = store(*this);
    PlayerSettings next = s.values();
    next.fullscreen = !next.fullscreen;
    s.set(next);
    showLabels();
}

void SettingsScreen::CycleTouchControls() {
    PlayerSettingsStore& s = store(*this);
    PlayerSettings next = s.values();
    switch (next.touchControls) {
    case TouchControlsMode::Auto:
        next.touchControls = TouchControlsMode::On;
        break;
    case TouchControlsMode::On:
        next.touchControls = TouchControlsMode::Off;
        break;
    case TouchControlsMode::Off:
        next.touchControls = TouchControlsMode::Auto;
        break;
    }
    s.set(next);
    showLabels();
}

void SettingsScreen::ResetToDefaults() {
    PlayerSettingsStore& s = store(*this);
    PlayerSettings next;
    // The window stays as it is: resetting the sound should not resize it.
    next.windowWidth = s.values().windowWidth;
    next.windowHeight = s.values().windowHeight;
    s.set(next);
    Refresh();
}

void SettingsScreen::onEnable() {
    unbind();
    if (Slider* m = musicSlider.get()) {
        boundMusic_ = m;
        musicListener_ = m->onValueChanged.addListener(
            [this](float v) { edit([](PlayerSettings& s, float x) { s.musicVolume = x; }, v); });
    }
    if (Slider* m = soundSlider.get()) {
        boundSound_ = m;
        soundListener_ = m->onValueChanged.addListener(
            [this](float v) { edit([](PlayerSettings& s, float x) { s.soundVolume = x; }, v); });
    }
    if (Slider* m = sensitivitySlider.get()) {
        boundSensitivity_ = m;
        sensitivityListener_ = m->onValueChanged.addListener(
            [this](float v) { edit([](PlayerSettings& s, float x) { s.lookSensitivity = x; }, v); });
    }
    if (Button* b = fullscreenButton.get()) {
        boundFullscreen_ = b;
        fullscreenListener_ = b->onClick.addListener([this] { ToggleFullscreen(); });
    }
    if (Button* b = touchControlsButton.get()) {
        boundTouch_ = b;
        touchListener_ = b->onClick.addListener([this] { CycleTouchControls(); });
    }
    Refresh();
}

void SettingsScreen::unbind() {
    if (Slider* m = boundMusic_.get())
        m->onValueChanged.removeListener(musicListener_);
    if (Slider* m = boundSound_.get())
        m->onValueChanged.removeListener(soundListener_);
    if (Slider* m = boundSensitivity_.get())
        m->onValueChanged.removeListener(sensitivityListener_);
    if (Button* b = boundFullscreen_.get())
        b->onClick.removeListener(fullscreenListener_);
    if (Button* b = boundTouch_.get())
        b->onClick.removeListener(touchListener_);
    boundMusic_ = boundSound_ = boundSensitivity_ = nullptr;
    boundFullscreen_ = boundTouch_ = nullptr;
}

void SettingsScreen::onDisable() {
    unbind();
    if (pendingSave_)
        store(*this).save();
    pendingSave_ = false;
}

KARVOSSA_REFLECT(SettingsScreen) {
    reflect::Class<SettingsScreen>("SettingsScreen")
        .base<Behaviour>()
        .field("musicSlider", &SettingsScreen::musicSlider)
        .field("soundSlider", &SettingsScreen::soundSlider)
        .field("sensitivitySlider", &SettingsScreen::sensitivitySlider)
        .field("fullscreenButton", &SettingsScreen::fullscreenButton)
        .field("fullscreenLabel", &SettingsScreen::fullscreenLabel)
        .field("touchControlsButton", &SettingsScreen::touchControlsButton)
        .field("touchControlsLabel", &SettingsScreen::touchControlsLabel)
        .op("ToggleFullscreen", &SettingsScreen::ToggleFullscreen)
        .op("CycleTouchControls", &SettingsScreen::CycleTouchControls)
        .op("ResetToDefaults", &SettingsScreen::ResetToDefaults)
        .op("Refresh", &SettingsScreen::Refresh);
}

} // namespace game
