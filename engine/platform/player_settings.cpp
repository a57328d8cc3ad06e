#include "engine/platform/player_settings.h"

#include "engine/core/files.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

using json = nlohmann::json;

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
    return j.dump(4) + "\n";
}

bool PlayerSettings::fromJson(const std::string& text, const std::string& source, PlayerSettings& out) {
    const json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::warning(source + ": not a JSON object; using the default settings");
        return false;
    }
    auto bad = [&](const char* key, const char* wanted) {
        Log::warning(source + ": \"" + key + "\" " + wanted + ", found " + doc[key].dump() +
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
    s.clampValues();
    out = s;
    return true;
}

PlayerSettings PlayerSettings::load(const std::string& configDir) {
    PlayerSettings s;
    const std::string path = configDir + "/" + kFileName;
    if (!fileExists(path))
        return s;
    auto text = readTextFile(path);
    if (!text) {
        Log::warning(path + " cannot be read; using the default settings");
        return s;
    }
    fromJson(*text, path, s);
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

PlayerSettingsStore::PlayerSettingsStore(Engine& engine)
    : dir_(engine.paths().configDir), path_(dir_ + "/" + PlayerSettings::kFileName),
      values_(PlayerSettings::load(dir_)) {}

void PlayerSettingsStore::set(PlayerSettings next, bool persist) {
    next.clampValues();
    if (next == values_)
        return;
    values_ = next;
    if (persist)
        save();
    notify();
}

bool PlayerSettingsStore::save() {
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

void PlayerSettingsStore::noteTouchSeen() {
    if (touchSeen_)
        return;
    touchSeen_ = true;
    notify();
}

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
    const auto copy = listeners_;
    for (const auto& l : copy)
        l.second(values_);
}

} // namespace engine
