/*
 * Holds the player's settings, stores them as JSON in the configuration directory and tells
 * listeners when they change. Loading starts from the defaults and takes over each usable entry,
 * so one bad entry costs just its own setting; a file with problems is copied aside.
 * PlayerSettingsStore loads the values once when constructed, and its set() clamps, compares,
 * saves if asked and then notifies. Whether the touch controls show in the auto mode depends on a
 * touch having been noted, which is kept apart from the saved values.
 */
#include "engine/platform/player_settings.h"

#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine {

using json = nlohmann::json;

// These names are what readSettings() accepts for "touchControls", so the two must change
// together. A value outside the enum also gives "auto".
const char* touchControlsModeName(TouchControlsMode mode) {
    switch (mode) {
    case TouchControlsMode::On:
        return "on";
    case TouchControlsMode::Off:
        return "off";
    case TouchControlsMode::Auto:
        break;
    }
    return "auto";
}

void PlayerSettings::clampValues() {
    auto unit = [](float v, float fallback) {
        // std::clamp would let NaN through, as its comparisons with NaN are false, so values that
        // are not finite are replaced first. A volume of 1.7 becomes 1.
        return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
    };
    musicVolume = unit(musicVolume, 1.0f);
    soundVolume = unit(soundVolume, 1.0f);
    lookSensitivity =
        std::isfinite(lookSensitivity) ? std::clamp(lookSensitivity, kMinSensitivity, kMaxSensitivity) : 1.0f;
    windowWidth = std::clamp(windowWidth, 320, 16384);
    windowHeight = std::clamp(windowHeight, 240, 16384);
}

std::string PlayerSettings::toJson() const {
    json j;
    j["musicVolume"] = musicVolume;
    j["soundVolume"] = soundVolume;
    j["lookSensitivity"] = lookSensitivity;
    j["mouseLook"] = captureMouse ? "captured" : "hold";
    j["fullscreen"] = fullscreen;
    j["windowWidth"] = windowWidth;
    j["windowHeight"] = windowHeight;
    j["touchControls"] = touchControlsModeName(touchControls);
    // Keys and value names must match those in readSettings(), or a saved setting would come back
    // as its default.
    return j.dump(4) + "\n";
}

namespace {

// Reads what it can into out; problems tells whether anything in the text was not taken.
bool readSettings(const std::string& text, const std::string& source, PlayerSettings& out, bool& problems) {
    problems = false;
    json doc;
    std::string why;
    // On failure `out` is not touched, so the caller keeps what it passed in.
    if (!json_util::parseText(text, doc, why) || !doc.is_object()) {
        problems = true;
        Log::warning(source + ": " + (why.empty() ? std::string("not a JSON object") : "not a JSON object: " + why) +
                     "; using the default settings");
        return false;
    }
    // Call this for keys that are present only: doc[key] on a missing key would add a null entry
    // to the document.
    auto bad = [&](const char* key, const char* wanted) {
        problems = true;
        Log::warning(source + ": \"" + key + "\" " + wanted + ", found " + json_util::shortText(doc[key]) +
                     "; kept the default");
    };
    auto number = [&](const char* key, float& v) {
        if (!doc.contains(key))
            return;
        if (doc[key].is_number() && std::isfinite(doc[key].get<double>()))
            v = doc[key].get<float>();
        else
            bad(key, "needs a number");
    };
    auto integer = [&](const char* key, int& v) {
        if (!doc.contains(key))
            return;
        // The bound of 1048576 just rules out nonsense and keeps the value within an int. A width
        // of 20000 passes and is clamped to 16384 below without counting as a problem; -5 counts
        // as one and leaves the default.
        if (doc[key].is_number_integer() && doc[key].get<long long>() >= 0 &&
            doc[key].get<long long>() <= 1 << 20)
            v = doc[key].get<int>();
        else
            bad(key, "needs a whole number of pixels");
    };
    PlayerSettings s;
    number("musicVolume", s.musicVolume);
    number("soundVolume", s.soundVolume);
    number("lookSensitivity", s.lookSensitivity);
    integer("windowWidth", s.windowWidth);
    integer("windowHeight", s.windowHeight);
    if (doc.contains("fullscreen")) {
        if (doc["fullscreen"].is_boolean())
            s.fullscreen = doc["fullscreen"].get<bool>();
        else
            bad("fullscreen", "needs true or false");
    }
    if (doc.contains("mouseLook")) {
        const json& m = doc["mouseLook"];
        // A value that is not a string reads as empty, matches neither name and ends up in bad().
        const std::string v = m.is_string() ? m.get<std::string>() : std::string();
        if (v == "hold" || v == "captured")
            s.captureMouse = v == "captured";
        else
            bad("mouseLook", "needs \"hold\" or \"captured\"");
    }
    if (doc.contains("touchControls")) {
        const json& t = doc["touchControls"];
        const std::string v = t.is_string() ? t.get<std::string>() : std::string();
        if (v == "auto")
            s.touchControls = TouchControlsMode::Auto;
        else if (v == "on")
            s.touchControls = TouchControlsMode::On;
        else if (v == "off")
            s.touchControls = TouchControlsMode::Off;
        else
            bad("touchControls", "needs \"auto\", \"on\" or \"off\"");
    }
    // Settings are gathered in `s` and handed over once clamped, so `out` does not see a half-read
    // or out-of-range state.
    s.clampValues();
    out = s;
    return true;
}

} // namespace

bool PlayerSettings::fromJson(const std::string& text, const std::string& source, PlayerSettings& out) {
    bool problems = false;
    return readSettings(text, source, out, problems);
}

PlayerSettings PlayerSettings::load(const std::string& configDir) {
    PlayerSettings s;
    const std::string path = configDir + "/" + kFileName;
    // No file yet is the normal first start, so the defaults are used without a warning.
    if (!std::filesystem::exists(path))
        return s;
    auto text = fileExists(path) ? readTextFile(path) : std::nullopt;
    if (!text) {
        Log::warning(path + " cannot be read; using the default settings");
        return s;
    }
    bool problems = false;
    // The result can be ignored: if the text is refused, `s` still holds the defaults and
    // `problems` is set.
    readSettings(*text, path, s, problems);
    // The next change of a setting rewrites the file; what it could not take is kept aside
    // first, so that a hand edit gone wrong is not lost.
    if (problems) {
        std::string aside, error;
        if (keepCopyAside(path, &aside, &error))
            Log::warning(path + ": the file as it was is kept as " + aside);
        else
            Log::warning(path + ": the file as it was could not be kept aside: " + error);
    }
    return s;
}

bool PlayerSettings::save(const std::string& configDir, std::string* error) const {
    std::string why;
    const std::string path = configDir + "/" + kFileName;
    if (!writeFileAtomic(path, toJson(), &why)) {
        Log::warning("settings " + path + " cannot be written: " + why);
        if (error)
            *error = why;
        return false;
    }
    return true;
}

// path_ and values_ are made from dir_, and members are initialised in the order of their
// declaration, so dir_ must stay declared before both.
PlayerSettingsStore::PlayerSettingsStore(Engine& engine)
    : dir_(engine.paths().configDir), path_(dir_ + "/" + PlayerSettings::kFileName),
      values_(PlayerSettings::load(dir_)) {}

void PlayerSettingsStore::set(PlayerSettings next, bool persist) {
    // Clamping comes before the comparison, so a request that ends at the current values is no
    // change: a volume of 1.5 when it is already 1 neither saves nor notifies.
    next.clampValues();
    if (next == values_)
        return;
    values_ = next;
    // Without persist, the change lives in memory until save() or a later persisted change writes
    // it. A failed write does not undo it, and listeners are told all the same.
    if (persist)
        save();
    notify();
}

bool PlayerSettingsStore::save() {
    // With an empty directory the path would begin at "/", so nothing is written.
    if (dir_.empty())
        return false;
    return values_.save(dir_);
}

bool PlayerSettingsStore::touchControlsShown() const {
    switch (values_.touchControls) {
    case TouchControlsMode::On:
        return true;
    case TouchControlsMode::Off:
        return false;
    case TouchControlsMode::Auto:
        break;
    }
    return touchSeen_;
}

// Only the first touch notifies. The settings passed to the listeners are unchanged by it, so they
// have to ask touchControlsShown() for the effect.
void PlayerSettingsStore::noteTouchSeen() {
    if (touchSeen_)
        return;
    touchSeen_ = true;
    notify();
}

// The listener is not called on being added, only at the next notify(). The id returned is what
// removeListener() takes; an unknown id removes nothing.
std::uint64_t PlayerSettingsStore::addListener(Listener fn) {
    listeners_.emplace_back(++nextListener_, std::move(fn));
    return nextListener_;
}

void PlayerSettingsStore::removeListener(std::uint64_t id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; }),
        listeners_.end());
}

void PlayerSettingsStore::notify() {
    // Listeners may add or remove listeners while being called, which would invalidate a loop over
    // listeners_ itself. One removed during the round is still called in it, and one added waits
    // for the next.
    const auto copy = listeners_;
    for (const auto& l : copy)
        l.second(values_);
}

} // namespace engine
