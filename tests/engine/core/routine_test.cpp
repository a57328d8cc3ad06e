/*
 * Checks coroutines that a behaviour starts and the world's scheduler resumes as frames pass.
 * Starting one runs it up to its first wait inside the call; later parts run during steps of the
 * world. The routines write to their owner's log or counter, which the tests read between steps,
 * and the scheduler's live count shows whether ended routines are really gone.
 */
#include "engine/core/routine_scheduler.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// Holds the sample routines and the log they write to. They are member functions, so a suspended
// routine still uses its owner when it resumes.
struct Runner : Behaviour {
    std::vector<std::string> log;
    int ticks = 0;

    // The text is taken by value so that it lives in the coroutine's own frame; a reference could
    // outlast the caller's temporary once the routine waits.
    Routine waitThenMark(float seconds, std::string mark) {
        log.push_back("begin " + mark);
        co_await waitSeconds(seconds);
        log.push_back(mark);
    }
    Routine countFrames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counts before waiting, so the first tick falls in the start call and n ticks need n
            // - 1 resumptions.
            ++ticks;
            co_await nextFrame();
        }
    }
    Routine child() {
        log.push_back("child begin");
        co_await waitSeconds(0.5f);
        log.push_back("child end");
    }
    Routine instantChild() {
        log.push_back("instant");
        // Makes this a coroutine although it has nothing to wait for, so it ends without
        // suspending.
        co_return;
    }
    Routine parent() {
        co_await child();
        log.push_back("parent after child");
        co_await instantChild();
        log.push_back("parent after instant");
    }
    // Takes the address of the handle because its value is not known until the start call returns,
    // by which time the first part of this routine has already run.
    Routine stopsItself(RoutineHandle* self) {
        log.push_back("before");
        co_await nextFrame();
        // The routine is running at this point, so it carries on to the next wait and ends there;
        // the last entry is not written.
        self->stop();
        co_await nextFrame();
        log.push_back("after");
    }
};

} // namespace

TEST(Routines, StartAtOnceAndResumeAfterGameSeconds) {
    TestWorld w(0.1f);
    auto& r = w.create("r").addComponent<Runner>();
    r.startRoutine(r.waitThenMark(1.0f, "done"));
    EXPECT_EQ(r.log, std::vector<std::string>{"begin done"}) << "runs up to its first wait inside the start call";
    // Nine frames make 0.9 s, one short of the wait; the tenth completes it.
    w.step(9);
    EXPECT_EQ(r.log.size(), 1u);
    w.step(1);
    EXPECT_EQ(r.log.back(), "done");
}

TEST(Routines, TimeScaleZeroFreezesTimedWaitsButNotFrameWaits) {
    TestWorld w(0.1f);
    auto& r = w.create("r").addComponent<Runner>();
    r.startRoutine(r.waitThenMark(0.3f, "timed"));
    r.startRoutine(r.countFrames(5));
    // Set after both routines have started waiting. Frames still pass during the 20 steps, but no
    // game time does.
    w->time().timeScale = 0.0f;
    w.step(20);
    EXPECT_EQ(r.log.back(), "begin timed");
    EXPECT_EQ(r.ticks, 5);
    w->time().timeScale = 1.0f;
    // Game time starts to count only now: three frames of 0.1 s fill the whole wait of 0.3 s.
    w.step(3);
    EXPECT_EQ(r.log.back(), "timed");
}

TEST(Routines, AWaitOfZeroSecondsResumesInTheNextFrameNeverTheSame) {
    TestWorld w;
    auto& r = w.create("r").addComponent<Runner>();
    // A negative wait is treated like zero.
    for (float s : {0.0f, -1.0f}) {
        r.log.clear();
        r.startRoutine(r.waitThenMark(s, "resumed"));
        EXPECT_EQ(r.log.size(), 1u);
        w.step();
        EXPECT_EQ(r.log.back(), "resumed") << s;
    }
}

TEST(Routines, ChildRoutinesResumeTheirParentWhenTheyEnd) {
    TestWorld w(0.1f);
    auto& r = w.create("r").addComponent<Runner>();
    r.startRoutine(r.parent());
    EXPECT_EQ(r.log, std::vector<std::string>{"child begin"});
    // Five frames end the child's 0.5 s. The parent then goes on through the instant child to its
    // own end within the same frame, so no further step is needed.
    w.step(5);
    EXPECT_EQ(r.log, (std::vector<std::string>{"child begin", "child end", "parent after child", "instant",
                                               "parent after instant"}));
    EXPECT_EQ(w->routines().liveCount(), 0u);
}

TEST(Routines, StopEndsARoutineAndSwitchingTheObjectOffEndsAllOfThem) {
    TestWorld w(0.1f);
    auto& g = w.create("r");
    auto& r = g.addComponent<Runner>();
    RoutineHandle h = r.startRoutine(r.waitThenMark(0.2f, "a"));
    r.startRoutine(r.waitThenMark(0.2f, "b"));
    EXPECT_TRUE(h.running());
    h.stop();
    EXPECT_FALSE(h.running());
    w.step(3);
    // The stopped routine keeps its first entry, written at the start, but lacks its second. The
    // other routine is not affected.
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin a", "begin b", "b"}));

    r.startRoutine(r.parent());
    r.setEnabled(false);
    w.step(10);
    EXPECT_EQ(r.log.back(), "parent after instant") << "disabling only the behaviour keeps its routines";

    r.setEnabled(true);
    r.startRoutine(r.waitThenMark(0.2f, "c"));
    g.setActive(false);
    // Read before any step: switching off the object ends the routines at once, unlike disabling
    // the behaviour above.
    EXPECT_EQ(r.routineCount(), 0);
    w.step(5);
    EXPECT_EQ(r.log.back(), "begin c");
}

TEST(Routines, ARoutineThatStopsItselfEndsWhenItSuspends) {
    TestWorld w;
    auto& r = w.create("r").addComponent<Runner>();
    RoutineHandle h;
    // The handle is filled in on return from the start call, before the first step resumes the
    // routine that reads it.
    h = r.startRoutine(r.stopsItself(&h));
    w.step(2);
    EXPECT_EQ(r.log, std::vector<std::string>{"before"});
    EXPECT_EQ(w->routines().liveCount(), 0u);
}

TEST(Routines, DestroyingTheOwnerEndsItsRoutines) {
    TestWorld w(0.1f);
    auto& g = w.create("r");
    auto& r = g.addComponent<Runner>();
    // One routine waits for a frame and the other for a child, so destruction is tested against
    // both kinds of wait.
    r.startRoutine(r.countFrames(100));
    r.startRoutine(r.parent());
    w->destroy(&g);
    w.step(3);
    EXPECT_EQ(w->routines().liveCount(), 0u);
}

TEST(Routines, WaitUntilChecksOncePerFrame) {
    struct Waiter : Behaviour {
        bool flag = false;
        int done = 0;
        Routine run() {
            co_await waitUntil([this] { return flag; });
            ++done;
        }
    };
    TestWorld w;
    auto& r = w.create("r").addComponent<Waiter>();
    // The flag is false here, so the routine has to suspend and ask again in later frames.
    r.startRoutine(r.run());
    w.step(3);
    EXPECT_EQ(r.done, 0);
    r.flag = true;
    w.step();
    EXPECT_EQ(r.done, 1);
}
