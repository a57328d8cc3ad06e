/*
 * Connects the settings controls to the engine's settings store. Opening the screen binds the
 * listeners and shows the stored values; a moved slider goes through edit(), while a button copies
 * the settings, changes one field and stores the copy. After each change the labels are drawn
 * again from the store, so they show what was stored rather than what was asked for. Slider
 * changes are applied at once but only marked for saving, and onDisable() writes them.
 */
#include "game/menus/settings_screen.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/player_settings.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace game {

using namespace engine;

namespace {

// The store is an engine subsystem reached through the component's object, so this screen keeps no
// copy of the settings between calls.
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
    // Auto leaves the switch and ends here, as would a value outside the three enumerators, so the
    // function returns a label in every case.
    return "Touch controls: Auto";
}

// "80%" for a volume, "1.5x" for the look sensitivity.
std::string percent(float v) {
    // Rounds to the nearest whole percent instead of cutting off: 0.796 gives 79.6 and shows
    // "80%", where a plain cast would show 79.
    return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%";
}
std::string times(float v) {
    char buf[16];
    // One decimal is kept, so 1.46 shows as "1.5x". snprintf never writes past the buffer and ends
    // the text with a null.
    std::snprintf(buf, sizeof buf, "%.1fx", static_cast<double>(v));
    return buf;
}

} // namespace

// Common path of the three sliders. The change is a plain function pointer, so the lambdas passed
// in must capture nothing; the slider's value travels separately as the second argument.
void SettingsScreen::edit(void (*change)(PlayerSettings&, float), float value) {
    // Refresh() is setting up the sliders: an event raised by that is not a choice of the player
    // and must not be stored.
    if (refreshing_)
        return;
    PlayerSettingsStore& s = store(*this);
    PlayerSettings next = s.values();
    change(next, value);
    next.clampValues();
    // Compared after clamping, so a value that clamps back to the stored one causes neither a
    // store nor a later save.
    if (next == s.values())
        return;
    // Applied at once (the listeners set the volumes), written when the screen closes.
    s.set(next, false);
    // Remembered for onDisable(), which does the one write for however many slider steps came
    // before it.
    pendingSave_ = true;
    showLabels();
}

void SettingsScreen::Refresh() {
    const PlayerSettings& v = store(*this).values();
    // Makes edit() ignore change events while ranges and values are set. Without it, a new range
    // that moved a slider's old value could overwrite the setting that is about to be shown.
    refreshing_ = true;
    if (Slider* m = musicSlider.get()) {
        // The range is set before the value, so that the stored value is placed within the range
        // it belongs to.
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

// Rewrites all the value labels from the store. Each label is optional: an empty reference is
// skipped and the others are still updated.
void SettingsScreen::showLabels() {
    const PlayerSettings& v = store(*this).values();
    if (Text* t = fullscreenLabel.get())
        t->text = v.fullscreen ? "Fullscreen: On" : "Fullscreen: Off";
    if (Text* t = touchControlsLabel.get())
        t->text = touchLabel(v.touchControls);
    if (Text* t = mouseLookLabel.get())
        t->text = v.captureMouse ? "Mouse look: always (Alt frees the pointer)" : "Mouse look: right button held";
    if (Text* t = musicValue.get())
        t->text = percent(v.musicVolume);
    if (Text* t = soundValue.get())
        t->text = percent(v.soundVolume);
    if (Text* t = sensitivityValue.get())
        t->text = times(v.lookSensitivity);
}

void SettingsScreen::ToggleMouseLook() {
    PlayerSettingsStore& s = store(*this);
    PlayerSettings next = s.values();
    next.captureMouse = !next.captureMouse;
    s.set(next);
    showLabels();
    // The controls page describes the look differently when the button must be held, so its rows
    // are rebuilt along with the label.
    showControls();
}

void SettingsScreen::ShowControls() {
    if (GameObject* p = controlsPage.get())
        p->setActive(true);
    showControls();
}

void SettingsScreen::HideControls() {
    if (GameObject* p = controlsPage.get())
        p->setActive(false);
}

void SettingsScreen::NextControls() {
    // May step past the last context; showControls() brings the index back into range.
    ++controlsIndex_;
    showControls();
}

void SettingsScreen::PreviousControls() {
    // May become -1 here, which showControls() turns into the last context.
    --controlsIndex_;
    showControls();
}

// One context of the controls table: its name, then a line per action with the keyboard and
// mouse inputs and the gamepad's.
void SettingsScreen::showControls() {
    const ControlsTable& table = gameObject().engine().subsystem<InputSystem>().controls();
    const auto& contexts = table.contexts();
    // Besides leaving nothing to show, an empty table would make the modulo below divide by zero.
    if (contexts.empty())
        return;
    const int n = static_cast<int>(contexts.size());
    // Wraps in both directions, since % keeps the sign in C++. With n = 4, index -1 gives -1, then
    // 3, and stays 3; index 4 gives 0, then 4, and the second modulo makes it 0.
    controlsIndex_ = ((controlsIndex_ % n) + n) % n;
    const ControlContext& c = contexts[static_cast<std::size_t>(controlsIndex_)];
    // Without a captured pointer the look works only with the right button held, and the table's
    // lines depend on that.
    const bool held = !store(*this).values().captureMouse;
    std::string actions, keyboard, pad;
    for (const ControlLine& l : table.lines(c, held)) {
        actions += l.action + "\n";
        // An empty input becomes "-", so each action adds one row to all three texts and the
        // columns stay level with each other.
        keyboard += (l.keyboard.empty() ? "-" : l.keyboard) + "\n";
        pad += (l.gamepad.empty() ? "-" : l.gamepad) + "\n";
    }
    if (Text* t = controlsTitle.get())
        t->text = c.label + "  (" + std::to_string(controlsIndex_ + 1) + "/" + std::to_string(n) + ")";
    if (Text* t = controlsActions.get())
        t->text = actions;
    if (Text* t = controlsKeyboard.get())
        t->text = keyboard;
    if (Text* t = controlsGamepad.get())
        t->text = pad;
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
    // The order is Auto, On, Off and back to Auto, so three presses return to the starting choice.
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
    // Starts from a default-constructed value instead of the stored one, so whatever is not copied
    // over below returns to its default.
    PlayerSettings next;
    // The window stays as it is: resetting the sound should not resize it.
    next.windowWidth = s.values().windowWidth;
    next.windowHeight = s.values().windowHeight;
    s.set(next);
    // Comes after the store is updated, because Refresh() reads from it; the sliders have to be
    // moved here as the player did not move them.
    Refresh();
}

void SettingsScreen::onEnable() {
    // Removes earlier listeners first, so that enabling twice cannot leave a control with two
    // listeners. With two, one click would toggle a setting and toggle it straight back.
    unbind();
    if (Slider* m = musicSlider.get()) {
        // The bound control is remembered apart from the public reference: if that is pointed at
        // another slider later, the listener is still removed from the one that has it.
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
    if (Button* b = mouseLookButton.get()) {
        boundMouseLook_ = b;
        mouseLookListener_ = b->onClick.addListener([this] { ToggleMouseLook(); });
    }
    Refresh();
    showControls();
}

// Removes each listener from the control it was added to, using the stored id. Controls that were
// never bound or no longer exist give null and are skipped.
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
    if (Button* b = boundMouseLook_.get())
        b->onClick.removeListener(mouseLookListener_);
    // Clearing the references makes a second call do nothing, which onEnable() relies on when it
    // follows onDisable().
    boundMusic_ = boundSound_ = boundSensitivity_ = nullptr;
    boundFullscreen_ = boundTouch_ = boundMouseLook_ = nullptr;
}

void SettingsScreen::onDisable() {
    // The listeners capture this screen's pointer, so they are taken off as soon as it is switched
    // off.
    unbind();
    if (pendingSave_)
        store(*this).save();
    pendingSave_ = false;
}

KARVOSSA_REFLECT(SettingsScreen) {
    // The strings are the names by which reflection finds these members; renaming a C++ member
    // does not change them. Slider and button events are bound in onEnable() instead.
    reflect::Class<SettingsScreen>("SettingsScreen")
        .base<Behaviour>()
        .field("musicSlider", &SettingsScreen::musicSlider)
        .field("soundSlider", &SettingsScreen::soundSlider)
        .field("sensitivitySlider", &SettingsScreen::sensitivitySlider)
        .field("fullscreenButton", &SettingsScreen::fullscreenButton)
        .field("fullscreenLabel", &SettingsScreen::fullscreenLabel)
        .field("touchControlsButton", &SettingsScreen::touchControlsButton)
        .field("touchControlsLabel", &SettingsScreen::touchControlsLabel)
        .field("mouseLookButton", &SettingsScreen::mouseLookButton)
        .field("mouseLookLabel", &SettingsScreen::mouseLookLabel)
        .field("musicValue", &SettingsScreen::musicValue)
        .field("soundValue", &SettingsScreen::soundValue)
        .field("sensitivityValue", &SettingsScreen::sensitivityValue)
        .field("controlsPage", &SettingsScreen::controlsPage)
        .field("controlsTitle", &SettingsScreen::controlsTitle)
        .field("controlsActions", &SettingsScreen::controlsActions)
        .field("controlsKeyboard", &SettingsScreen::controlsKeyboard)
        .field("controlsGamepad", &SettingsScreen::controlsGamepad)
        .op("ToggleFullscreen", &SettingsScreen::ToggleFullscreen)
        .op("CycleTouchControls", &SettingsScreen::CycleTouchControls)
        .op("ToggleMouseLook", &SettingsScreen::ToggleMouseLook)
        .op("ShowControls", &SettingsScreen::ShowControls)
        .op("HideControls", &SettingsScreen::HideControls)
        .op("NextControls", &SettingsScreen::NextControls)
        .op("PreviousControls", &SettingsScreen::PreviousControls)
        .op("ResetToDefaults", &SettingsScreen::ResetToDefaults)
        .op("Refresh", &SettingsScreen::Refresh);
}

} // namespace game
