// The windowed front end: a window with its OpenGL context, the renderer, the SDL sound
// device and the event pump around the same Engine::frame(dt) loop the headless runner uses.
//
// A windowed run in app/run.cpp is one call:
//     return engine::runWindowed(engine, windowOptions, [&] { return script.keepRunning(); });
// keepRunning is asked before every frame (return false to end the run, as a finished script
// does); it may be empty.
#pragma once

#include "engine/core/engine.h"
#include "engine/platform/event_pump.h"
#include "engine/platform/window.h"
#include "engine/platform/window_options.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Renderer;
class SdlAudioDevice;

class Platform {
public:
    // Opens the window, the renderer and the sound device for the engine. Null, with a status
    // and a one-line message, when there is no display or no OpenGL 3.3 core. A missing sound
    // device is only a warning: the game then runs silent on the null device.
    static std::unique_ptr<Platform> open(Engine& engine, const WindowOptions& options, WindowStatus& status,
                                          std::string& message);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Takes the waiting events; false once the window was closed.
    bool pumpEvents();
    // Draws the engine's state, shows it and serves screenshot requests.
    void draw();

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    EventPump& events() { return *events_; }
    bool hasSound() const { return audio_ != nullptr; }

private:
    explicit Platform(Engine& engine);
    void apply(bool firstTime);

    Engine& engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<EventPump> events_;
    SdlAudioDevice* audio_ = nullptr; // owned by the mixer
    std::uint64_t settingsListener_ = 0;
    bool sizeChanged_ = false;
    bool controllers_ = false;
};

// Runs the game in a window until it quits, the window closes, keepRunning says stop, the
// run length passes, or the asked screenshot is written. Scenes are unloaded on the way out
// (Engine::shutdown). Returns the exit status: 0, 1 when the screenshot failed, 2 when there
// is no display or no OpenGL 3.3 core (one line on stderr says which).
int runWindowed(Engine& engine, const WindowOptions& options, const std::function<bool()>& keepRunning);

} // namespace engine
