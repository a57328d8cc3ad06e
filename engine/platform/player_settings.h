// The player's own settings of the desktop front end: music and sound volume, look
// sensitivity, how the mouse looks (while the right button is held, or always with the
// pointer captured), fullscreen and the window size, and whether the on-screen touch
// controls are shown. They live in settings.json in the config directory, written through writeFileAtomic,
// and never in the game's preference store (which belongs to the game's own keys).
// The game's stored sound switch (the listener volume) multiplies with both volumes.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class TouchControlsMode { Auto, On, Off };

const char* touchControlsModeName(TouchControlsMode mode);

struct PlayerSettings {
    static constexpr const char* kFileName = "settings.json";
    static constexpr float kMinSensitivity = 0.1f;
    static constexpr float kMaxSensitivity = 3.0f;

    float musicVolume = 1.0f;     // 0..1
    float soundVolume = 1.0f;     // 0..1
    float lookSensitivity = 1.0f; // multiplies the mouse and look-pad motion
    bool captureMouse = false;    // false: look while the right button is held
    bool fullscreen = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    TouchControlsMode touchControls = TouchControlsMode::Auto;

    // Values outside their range are brought into it.
    void clampValues();
    std::string toJson() const;
    // Reads what it can: a malformed file or value is logged (naming the file and the key)
    // and the default kept. False when the text is not a JSON object.
    static bool fromJson(const std::string& text, const std::string& source, PlayerSettings& out);

    // configDir/settings.json; the defaults when the file is missing or unreadable.
    static PlayerSettings load(const std::string& configDir);
    bool save(const std::string& configDir, std::string* error = nullptr) const;

    friend bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

// The settings of the running engine, loaded on first use from the config directory. Changes
// go through set(), which tells the listeners (the platform applies them) and saves the file.
class PlayerSettingsStore final : public Subsystem {
public:
    explicit PlayerSettingsStore(Engine& engine);

    const PlayerSettings& values() const { return values_; }
    // Applies (and saves, unless told not to); nothing happens when the values are the same.
    void set(PlayerSettings next, bool persist = true);
    bool save();
    const std::string& filePath() const { return path_; }

    // Whether the touch controls are drawn: On, Off, or Auto once a touch device was seen.
    bool touchControlsShown() const;
    void noteTouchSeen();
    bool touchSeen() const { return touchSeen_; }

    using Listener = std::function<void(const PlayerSettings&)>;
    std::uint64_t addListener(Listener fn);
    void removeListener(std::uint64_t id);

private:
    void notify();

    std::string dir_;
    std::string path_;
    PlayerSettings values_;
    bool touchSeen_ = false;
    std::vector<std::pair<std::uint64_t, Listener>> listeners_;
    std::uint64_t nextListener_ = 0;
};

} // namespace engine
