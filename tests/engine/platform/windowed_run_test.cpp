// Whole windowed runs in a hidden window (Xvfb is started when there is no display): the
// run's end, the screenshot at a run time, closing the window, F11 and the faults a player
// can meet (no display).
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/player_settings.h"
#include "engine/platform/windowed_run.h"
#include "engine/scene/script_runner.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_world.h"
#include "tests/support/virtual_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace engine::testing {
namespace {

// Counts how often the component is disabled. The count lives outside the component so that it can
// be read after the scene is unloaded, and the pointer must be set before the first disable.
struct Lifecycle : Behaviour {
    int* disabled = nullptr;
    void onDisable() override { ++*disabled; }
};

// Sets an environment variable for the length of a scope, or removes it when the value is null,
// and puts the earlier state back at the end. Only the pointer to the name is kept, so the name
// must outlive the object, as a string literal does.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, since the text getenv returns may not survive
        // a later setenv.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        // A variable that was absent before is removed again, which is different from setting it
        // to an empty string.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(NoDisplay, TheRunEndsWithOneClearLineAndStatusTwo) {
    // The X11 driver is forced and Wayland is taken away, so SDL has no other display to fall back
    // on. The variables must be set before the run starts.
    EnvVar display("DISPLAY", ":987654");
    EnvVar wayland("WAYLAND_DISPLAY", nullptr);
    EnvVar driver("SDL_VIDEODRIVER", "x11");
    TestWorld world;
    ::testing::internal::CaptureStderr();
    const int status = runWindowed(world.engine(), WindowOptions{}, nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    // The whole of stderr is compared, so one extra line from any part of the start makes this
    // fail.
    EXPECT_EQ(err, "karvossa: no display found: run with --headless, or under xvfb-run\n");
    EXPECT_EQ(world->time().frameCount, 0u);
}

// SDL can start these two drivers without a display, so its video start alone does not reveal the
// problem. The run has to refuse them itself, with the same message and status as above and before
// the first frame.
TEST(NoDisplay, AVideoDriverThatShowsNoWindowCountsAsNoDisplay) {
    for (const char* name : {"offscreen", "dummy"}) {
        EnvVar display("DISPLAY", nullptr);
        EnvVar wayland("WAYLAND_DISPLAY", nullptr);
        EnvVar driver("SDL_VIDEODRIVER", name);
        TestWorld world;
        ::testing::internal::CaptureStderr();
        const int status = runWindowed(world.engine(), WindowOptions{}, nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << name;
        EXPECT_EQ(err, "karvossa: no display found: run with --headless, or under xvfb-run\n") << name;
        EXPECT_EQ(world->time().frameCount, 0u) << name;
    }
}

// Gives each test a hidden window on a world with one green panel in a canvas. Tests change the
// options before they start the run, and the count of disables tells them whether the scene was
// unloaded. When no display can be started, the tests are skipped and not failed.
class Windowed : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!ensureDisplay(why))
            GTEST_SKIP() << "no X server can start: " << why;
        options.hidden = true;
        options.sound = false;
        options.vsync = false;
        // Each frame advances the run by 0.1 seconds whatever the real time, which is what makes
        // the exact frame counts below possible.
        options.fixedFrameTime = 0.1f;
        options.width = 1280;
        options.height = 720;
        GameObject& canvas = world.create("Canvas");
        canvas.addComponent<RectTransform>();
        canvas.addComponent<Canvas>();
        GameObject& panel = world.create("Panel", &canvas);
        panel.addComponent<RectTransform>().setSizeDelta({400.0f, 200.0f});
        panel.addComponent<Image>().color = Color(0.0f, 1.0f, 0.0f, 1.0f);
        Lifecycle& l = panel.addComponent<Lifecycle>();
        l.disabled = &disabled;
    }
    TestWorld world;
    WindowOptions options;
    int disabled = 0;
};

TEST_F(Windowed, AScreenshotRunWritesTheFrameAtItsRunTimeAndEnds) {
    TempDir dir;
    options.screenshot = dir.path() + "/shot.png";
    options.screenshotAt = 0.5;
    EXPECT_EQ(runWindowed(world.engine(), options, nullptr), 0);
    // Frames at 0, 0.1 ... 0.5: the sixth is drawn into the file, then the run stops.
    EXPECT_EQ(world->time().frameCount, 6u);
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels fixes the layout at four bytes a pixel, whatever the file stores, and
    // the offset below relies on that.
    unsigned char* px = stbi_load(options.screenshot.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Row 360, column 640 is the middle of the picture: 360 * 1280 + 640 = 461440 pixels, times 4
    // bytes. The panel covers it, so green is 255 and red is 0.
    const unsigned char* centre = px + (360 * 1280 + 640) * 4;
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[0], 0);
    stbi_image_free(px);
    EXPECT_EQ(disabled, 1); // the scenes were unloaded on the way out
}

TEST_F(Windowed, TheScreenshotScriptStepWritesTheFrameAndTheScriptGoesOn) {
    TempDir dir;
    ScriptRunner& script = world->subsystem<ScriptRunner>();
    std::string error;
    ASSERT_TRUE(script.loadText(R"([{"at": 0.2, "screenshot": "mid.png"}, {"screenshot": "next.png"}])",
                                dir.path(), error))
        << error;
    // The run goes on until the script completes or fails. Without the check for failure, a failed
    // step would leave the run with nothing to end it.
    const int status =
        runWindowed(world.engine(), options, [&] { return !script.complete() && !script.failed(); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(script.complete()) << script.failure();
    // The second step waited for the first one's file, then took the next frame.
    for (const char* name : {"/mid.png", "/next.png"}) {
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load((dir.path() + name).c_str(), &w, &h, &n, 4);
        ASSERT_TRUE(px) << name;
        stbi_image_free(px);
    }
}

// The two faults appear at different times. A file name that is not a string is refused while
// loading, whereas a correct step loads and fails only when it is reached in a world without a
// window. No display is needed here, so the fixture is not used.
TEST(ScreenshotStep, AHeadlessScriptFailsAtTheStepSayingWhyAndABadStepIsMalformed) {
    TestWorld world;
    ScriptRunner& script = world->subsystem<ScriptRunner>();
    std::string error;
    EXPECT_FALSE(script.loadText(R"([{"screenshot": 3}])", ".", error));
    EXPECT_NE(error.find("screenshot"), std::string::npos);
    ASSERT_TRUE(script.loadText(R"([{"screenshot": "x.png"}])", ".", error)) << error;
    world.step(2);
    EXPECT_TRUE(script.failed());
    EXPECT_NE(script.failure().find("headless"), std::string::npos);
}

TEST_F(Windowed, TheRunLengthAndKeepRunningEndTheRun) {
    // Frames run at 0, 0.1 and 0.2, and the run ends before one at 0.3. A screenshot time differs,
    // as the frame at that time is still drawn.
    options.seconds = 0.3;
    EXPECT_EQ(runWindowed(world.engine(), options, nullptr), 0);
    EXPECT_EQ(world->time().frameCount, 3u);

    TestWorld second;
    int asked = 0;
    WindowOptions o = options;
    // The copied length of 0.3 seconds would end this run after 3 frames, before the callback
    // could.
    o.seconds.reset();
    // The callback is asked before each frame: calls 1 to 4 allow one frame each, and the fifth
    // refuses.
    EXPECT_EQ(runWindowed(second.engine(), o, [&] { return ++asked <= 4; }), 0);
    EXPECT_EQ(second->time().frameCount, 4u);
}

TEST_F(Windowed, ClosingTheWindowEndsTheRunCleanly) {
    int frames = 0;
    const int status = runWindowed(world.engine(), options, [&] {
        if (++frames == 3) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        // The limit of 100 only ends the test if the close request is ignored, and the frame count
        // below would then be wrong.
        return frames < 100;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(world->time().frameCount, 3u);
    EXPECT_EQ(disabled, 1);
}

TEST_F(Windowed, WithoutASoundDeviceTheGameRunsSilentWithAWarning) {
    // SDL cannot open a driver by this name, so the sound start fails even on a machine that has a
    // sound device.
    EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    options.sound = true;
    options.frames = 2;
    LogCapture log;
    EXPECT_EQ(runWindowed(world.engine(), options, nullptr), 0);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no sound device"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "the game runs silent"));
    EXPECT_EQ(world->time().frameCount, 2u);
}

TEST_F(Windowed, F11TogglesFullscreenAndTheChoiceIsRemembered) {
    int frames = 0;
    bool urlHook = false;
    runWindowed(world.engine(), options, [&] {
        // The key is sent during the run, leaving later frames to handle it. The hook for opening
        // links is sampled here too, because it is gone once the run returns.
        if (++frames == 2) {
            SDL_Event f11{};
            f11.type = SDL_KEYDOWN;
            f11.key.keysym.sym = SDLK_F11;
            SDL_PushEvent(&f11);
            urlHook = static_cast<bool>(world->application().openUrl);
        }
        return frames < 5;
    });
    EXPECT_TRUE(urlHook);
    EXPECT_FALSE(world->application().openUrl); // taken back with the window
    EXPECT_TRUE(world->subsystem<PlayerSettingsStore>().values().fullscreen);
    EXPECT_TRUE(PlayerSettings::load(world->paths().configDir).fullscreen);

    // The second world uses the same data directory and so starts with fullscreen remembered.
    // Asking for a window in the options must win over that and be saved in its place.
    TestWorld again(world.dataDir(), 0.1f);
    WindowOptions windowed = options;
    windowed.mode = WindowMode::Windowed;
    windowed.frames = 1;
    runWindowed(again.engine(), windowed, nullptr);
    EXPECT_FALSE(PlayerSettings::load(again->paths().configDir).fullscreen);
}

} // namespace
} // namespace engine::testing
