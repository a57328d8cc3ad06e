/*
 * Runs the game in a window: Platform ties the window, renderer, event pump and sound device to
 * the engine, and runWindowed drives them frame by frame. Each turn polls events, advances the
 * engine, draws, and then works out the next time step. Settings changes travel through
 * PlayerSettingsStore, whose listener calls Platform::apply to pass them on to the parts. The
 * engine must outlive the Platform, whose destructor still uses its subsystems.
 */
#include "engine/platform/windowed_run.h"

#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/platform/player_settings.h"
#include "engine/platform/sdl_audio_device.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace engine {

std::unique_ptr<Platform> Platform::open(Engine& engine, const WindowOptions& options, WindowStatus& status,
                                         std::string& message) {
    PlayerSettingsStore& store = engine.subsystem<PlayerSettingsStore>();
    PlayerSettings settings = store.values();
    // A mode given on the command line is stored, so later runs remember it. A given width or
    // height only goes into the window's configuration below, not into the store.
    if (options.mode != WindowMode::Remembered) {
        settings.fullscreen = options.mode == WindowMode::Fullscreen;
        store.set(settings);
    }

    WindowConfig wc;
    wc.title = options.title;
    wc.width = options.width.value_or(settings.windowWidth);
    wc.height = options.height.value_or(settings.windowHeight);
    wc.fullscreen = settings.fullscreen;
    wc.vsync = options.vsync;
    wc.hidden = options.hidden;

    std::unique_ptr<Platform> p(new Platform(engine));
    p->window_ = Window::open(wc, status, message);
    // From here on, an early return destroys p, so ~Platform also runs with some parts never
    // created.
    if (!p->window_)
        return nullptr;
    std::string error;
    p->renderer_ = Renderer::create(&Window::glProcAddress, error);
    if (!p->renderer_) {
        status = WindowStatus::NoOpenGl;
        message = error;
        return nullptr;
    }
    Log::info("renderer: " + p->renderer_->description());

    // Remembered so that the destructor quits this subsystem only if it started. Missing gamepads,
    // like missing sound below, cost a warning and not the run.
    p->controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!p->controllers_)
        Log::warning(std::string("gamepads are not available: ") + SDL_GetError());

    if (options.sound) {
        AudioMixer& mixer = engine.subsystem<AudioMixer>();
        if (auto device = SdlAudioDevice::open(error)) {
            // The mixer takes ownership of the device; audio_ is only a borrowed pointer for
            // setting volumes.
            p->audio_ = device.get();
            mixer.setDevice(std::move(device));
        } else {
            Log::warning(error + "; the game runs silent");
        }
    }

    engine.application().openUrl = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };

    p->events_ = std::make_unique<EventPump>(engine);
    int w = 0, h = 0;
    // The size is read back because the window may not have the requested one, for instance in
    // fullscreen.
    p->window_->size(w, h);
    p->events_->setWindowSize(w, h);
    Platform* raw = p.get();
    // The listener comes after the window, renderer and event pump because apply uses all three
    // unchecked. The raw pointer stays valid as the destructor removes the listener.
    p->settingsListener_ = store.addListener([raw](const PlayerSettings&) { raw->apply(false); });
    p->apply(true);
    engine.subsystem<ScreenshotRequests>().setServed(true);
    status = WindowStatus::Ok;
    return p;
}

Platform::Platform(Engine& engine) : engine_(engine) {}

Platform::~Platform() {
    PlayerSettingsStore& store = engine_.subsystem<PlayerSettingsStore>();
    // Removed first, so that no settings change can reach apply while the parts are being taken
    // down.
    store.removeListener(settingsListener_);
    // Window sizes were stored without saving during the run; this writes the last one.
    if (sizeChanged_)
        store.save();
    if (auto* shots = engine_.findSubsystem<ScreenshotRequests>())
        shots->setServed(false);
    engine_.application().openUrl = nullptr;
    // The device must go before SDL_Quit, since its destructor calls SDL. The address check leaves
    // a device alone that someone else has put into the mixer.
    if (auto* mixer = engine_.findSubsystem<AudioMixer>(); mixer && audio_ && &mixer->device() == audio_)
        mixer->setDevice(nullptr);
    audio_ = nullptr;
    events_.reset();
    renderer_.reset(); // before its context goes
    window_.reset();
    if (controllers_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_Quit();
}

void Platform::apply(bool firstTime) {
    PlayerSettingsStore& store = engine_.subsystem<PlayerSettingsStore>();
    const PlayerSettings& s = store.values();
    // On the first call the window was just opened in the stored mode.
    if (!firstTime)
        window_->setFullscreen(s.fullscreen);
    if (auto* mixer = engine_.findSubsystem<AudioMixer>(); mixer && audio_ && &mixer->device() == audio_)
        audio_->setVolumes(s.musicVolume, s.soundVolume);
    events_->lookSensitivity = s.lookSensitivity;
    events_->lookMode = s.captureMouse ? EventPump::LookMode::Captured : EventPump::LookMode::Hold;
    renderer_->setShowTouchControls(store.touchControlsShown());
}

bool Platform::pumpEvents() {
    const PumpResult r = events_->pollAll();
    PlayerSettingsStore& store = engine_.subsystem<PlayerSettingsStore>();
    if (r.touchSeen)
        store.noteTouchSeen();
    if (r.toggleOverlay)
        renderer_->setOverlayVisible(!renderer_->overlayVisible());
    if (r.toggleFullscreen) {
        PlayerSettings next = store.values();
        next.fullscreen = !next.fullscreen;
        // The window is not switched here: the store's listener runs apply, which does it.
        store.set(next);
    }
    // Sizes seen in fullscreen are ignored, so the remembered size stays that of the windowed
    // mode.
    if (r.resized && !window_->fullscreen()) {
        int w = 0, h = 0;
        window_->size(w, h);
        PlayerSettings next = store.values();
        next.windowWidth = w;
        next.windowHeight = h;
        // Written when the window closes: a drag resizes many times.
        store.set(next, false);
        sizeChanged_ = true;
    }
    return !r.quit;
}

void Platform::draw() {
    int w = 0, h = 0;
    // Presenting needs real pixels, which on a high-DPI display can outnumber the window
    // coordinates that size gives.
    window_->drawableSize(w, h);
    renderer_->render(engine_);
    renderer_->present(w, h);
    window_->swap();
}

int runWindowed(Engine& engine, const WindowOptions& options, const std::function<bool()>& keepRunning) {
    WindowStatus status = WindowStatus::Failed;
    std::string message;
    auto platform = Platform::open(engine, options, status, message);
    if (!platform) {
        // The detailed message goes to the log and a short one to stderr. The exit code is 2 for a
        // missing display or OpenGL, 1 for other failures.
        if (status == WindowStatus::NoDisplay) {
            Log::info(message);
            message = "no display found: run with --headless, or under xvfb-run";
        }
        std::fprintf(stderr, "karvossa: %s\n", message.c_str());
        return status == WindowStatus::Failed ? 1 : 2;
    }

    using Clock = std::chrono::steady_clock;
    const bool fixed = options.fixedFrameTime > 0.0f;
    std::optional<long long> frameLimit = options.frames;
    // With fixed steps the length becomes a frame count, free of summing errors. It is rounded
    // because 1 second over a float 1/60 gives about 59.999997, which truncation would turn into
    // 59.
    if (!frameLimit && options.seconds && fixed)
        frameLimit = std::llround(*options.seconds / options.fixedFrameTime);

    ScreenshotRequests& shots = engine.subsystem<ScreenshotRequests>();
    int shotId = 0;
    int exitCode = 0;
    double runTime = 0.0;
    long long frame = 0;
    auto last = Clock::now();
    // No frame has been measured yet, so the first one assumes 1/60 second.
    float dt = fixed ? options.fixedFrameTime : 1.0f / 60.0f;
    while (platform->pumpEvents() && !engine.quitRequested()) {
        if (frameLimit && frame >= *frameLimit)
            break;
        if (!frameLimit && options.seconds && runTime >= *options.seconds)
            break;
        if (keepRunning && !keepRunning())
            break;
        engine.frame(dt);
        // runTime is the time before this frame's step: with steps of 0.25 and --at 0.5, the third
        // frame is taken. The request precedes draw so that this frame can serve it, and the small
        // tolerance absorbs rounding.
        if (!options.screenshot.empty() && shotId == 0 && runTime + 1e-9 >= options.screenshotAt)
            shotId = shots.request(options.screenshot);
        platform->draw();
        if (shotId != 0) {
            const auto* shot = shots.find(shotId);
            // A pending shot lets the loop go on; once it is finished, failed or no longer found,
            // the run ends.
            if (!shot || shot->state != ScreenshotRequests::State::Pending) {
                if (!shot || shot->state == ScreenshotRequests::State::Failed) {
                    std::fprintf(stderr, "karvossa: %s\n",
                                 shot ? shot->error.c_str() : "the screenshot was lost");
                    exitCode = 1;
                }
                break;
            }
        }
        runTime += dt;
        ++frame;

        // Fixed steps ignore the clock, so these runs go as fast as drawing allows.
        if (fixed)
            continue;
        // Vsync paces the loop where the display has it; the game's target frame rate caps it
        // everywhere else (a virtual display swaps at once).
        const int target =
            engine.application().targetFrameRate > 0 ? engine.application().targetFrameRate : 240;
        const auto budget = std::chrono::duration<double>(1.0 / target);
        auto now = Clock::now();
        // The time since last covers the whole turn. At a target of 60 the budget is about 16.7
        // ms, so a turn of 5 ms sleeps for about 11.7 ms.
        if (now - last < budget) {
            std::this_thread::sleep_for(budget - (now - last));
            now = Clock::now();
        }
        // A stall (a debugger, a dragged window) must not become one huge step.
        dt = static_cast<float>(std::min(std::chrono::duration<double>(now - last).count(), 0.25));
        last = now;
    }
    // The engine shuts down while the window, its context and the sound device still exist; the
    // platform goes after it.
    engine.shutdown();
    platform.reset();
    return exitCode;
}

} // namespace engine
