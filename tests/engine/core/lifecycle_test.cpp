/*
 * Runs small worlds frame by frame and checks when the engine calls a behaviour, when destruction
 * takes effect, how time is cut into steps and how objects are parented and found. The order tests
 * attach Probe components that write each callback into the shared list g_calls, then compare that
 * list with an expected trace. Because the list outlives the worlds, a test that reads it has to
 * clear it first. Effects that are put off to the end of a frame show up after a call to step.
 */
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// Shared by all probes and kept outside any world, so callbacks made while a world is torn down
// can still be read after it is gone.
std::vector<std::string> g_calls;

struct Probe : Behaviour {
    explicit Probe(std::string t = "", bool off = false, bool spawn = false)
        : tag_(std::move(t)), offInAwake(off), spawnInAwake(spawn) {}
    std::string tag_;
    bool offInAwake = false;
    bool spawnInAwake = false;
    void awake() override {
        g_calls.push_back(tag_ + ".awake");
        // The child is built with its tag alone, so its own spawnInAwake is false and the spawning
        // stops after one level.
        if (spawnInAwake) {
            auto& child = gameObject().engine().createObject("spawned");
            child.addComponent<Probe>("spawned");
        }
        // Runs while the object is still being switched on, after the awake entry is logged.
        if (offInAwake)
            gameObject().setActive(false);
    }
    void onEnable() override { g_calls.push_back(tag_ + ".enable"); }
    void start() override { g_calls.push_back(tag_ + ".start"); }
    void update() override { g_calls.push_back(tag_ + ".update"); }
    void onDisable() override { g_calls.push_back(tag_ + ".disable"); }
    void onDestroy() override { g_calls.push_back(tag_ + ".destroy"); }
};

Probe& addProbe(GameObject& g, const std::string& tag, bool offInAwake = false, bool spawnInAwake = false) {
    return g.addComponent<Probe>(tag, offInAwake, spawnInAwake);
}

using Calls = std::vector<std::string>;

} // namespace

// Each case plays in a fresh world and yields one trace. The entry "--" is written by the case
// itself to show on which side of a step or switch a callback fell.
TEST(Lifecycle, CallsFollowTheEngineOrderThroughCreationActivationAndDestruction) {
    struct Case {
        const char* name;
        std::function<void(TestWorld&)> run;
        Calls expected;
    };
    const std::vector<Case> cases = {
        {"created active: awake and enable at once, start and update in the next frame",
         [](TestWorld& w) {
             addProbe(w.create("a"), "a");
             w.step();
         },
         {"a.awake", "a.enable", "a.start", "a.update"}},
        {"created inactive: nothing until switched on",
         [](TestWorld& w) {
             auto& g = w.create("a");
             // The object has to be off before the probe is added, since adding it to an active
             // object wakes it at once.
             g.setActive(false);
             addProbe(g, "a");
             w.step();
             // Marks that the frame above logged nothing. Without it, a probe that woke too early
             // would give the same trace as one that woke on time.
             g_calls.push_back("--");
             g.setActive(true);
             w.step();
         },
         {"--", "a.awake", "a.enable", "a.start", "a.update"}},
        {"switched off and on: disable and enable, no second awake or start",
         [](TestWorld& w) {
             auto& g = w.create("a");
             addProbe(g, "a");
             w.step();
             g.setActive(false);
             // A frame spent switched off adds no update, so the trace goes from disable straight
             // to enable.
             w.step();
             g.setActive(true);
             w.step();
         },
         {"a.awake", "a.enable", "a.start", "a.update", "a.disable", "a.enable", "a.update"}},
        {"destroyed: disable then destroy at the end of the frame",
         [](TestWorld& w) {
             auto& g = w.create("a");
             addProbe(g, "a");
             w.step();
             // The call only schedules the destruction: the next step still logs an update before
             // disable and destroy.
             w->destroy(&g);
             g_calls.push_back("--");
             w.step();
         },
         {"a.awake", "a.enable", "a.start", "a.update", "--", "a.update", "a.disable", "a.destroy"}},
        {"an awake that switches its own object off holds back enable and start",
         [](TestWorld& w) {
             auto& g = w.create("a");
             g.setActive(false);
             addProbe(g, "a", true);
             // Awake runs here and switches the object off again, so the step below logs nothing.
             // Switching it on a second time gives enable and start, but no second awake.
             g.setActive(true);
             w.step();
             g_calls.push_back("--");
             g.setActive(true);
             w.step();
         },
         {"a.awake", "--", "a.enable", "a.start", "a.update"}},
        {"an object created inside awake wakes at once",
         [](TestWorld& w) {
             // The child is awake and enabled before control returns to the awake of "a", so its
             // enable comes before that of "a". Start and update then keep the same order, child
             // first.
             addProbe(w.create("a"), "a", false, true);
             w.step();
         },
         {"a.awake", "spawned.awake", "spawned.enable", "a.enable", "spawned.start", "a.start",
          "spawned.update", "a.update"}},
        {"a child under an inactive parent wakes with the parent",
         [](TestWorld& w) {
             auto& p = w.create("p");
             p.setActive(false);
             // The child's own active flag stays on; the inactive parent alone holds it back.
             auto& c = w.create("c", &p);
             addProbe(c, "c");
             w.step();
             g_calls.push_back("--");
             p.setActive(true);
             w.step();
         },
         {"--", "c.awake", "c.enable", "c.start", "c.update"}},
        {"a disabled behaviour wakes but is not enabled or started",
         [](TestWorld& w) {
             auto& g = w.create("a");
             g.setActive(false);
             auto& p = addProbe(g, "a");
             // Waking depends on the object being active, while enable and start also need the
             // behaviour's own flag, so awake is logged before the mark and the rest after it.
             p.setEnabled(false);
             g.setActive(true);
             w.step();
             g_calls.push_back("--");
             p.setEnabled(true);
             w.step();
         },
         {"a.awake", "--", "a.enable", "a.start", "a.update"}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        {
            TestWorld w;
            c.run(w);
            // Written while the world is still alive, so whatever the teardown logs lands behind
            // it. The first case ends as a.update, end, a.disable, a.destroy, and the loop below
            // cuts the last two.
            g_calls.push_back("end");
        }
        // The table is const, so the mark is added to a copy. It stays in both lists, because the
        // trimming loop stops at it without removing it.
        Calls expected = c.expected;
        expected.push_back("end");
        // Unloading at the end of the run disables and destroys what is left.
        while (!g_calls.empty() && g_calls.back() != "end")
            g_calls.pop_back();
        EXPECT_EQ(g_calls, expected) << c.name;
    }
}

// The world is closed by the end of the inner block, and the trace is read after that. One of the
// two objects is persistent, to show that shutdown reaches those as well.
TEST(Lifecycle, ShutdownDisablesAndDestroysEveryObjectSoComponentsThatSaveOnDisableDo) {
    g_calls.clear();
    {
        TestWorld w;
        addProbe(w.create("a"), "a");
        auto& keep = w.create("keep");
        addProbe(keep, "keep");
        w->markPersistent(keep);
        w.step();
        // Drops awake, enable, start and update, leaving only what the teardown logs.
        g_calls.clear();
    }
    // One object is disabled and destroyed before the next is touched, with the persistent one
    // last. The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(g_calls, (Calls{"a.disable", "a.destroy", "keep.disable", "keep.destroy"}));
}

TEST(Lifecycle, RefReadsNullOnceItsTargetIsDestroyedAtTheEndOfTheFrame) {
    TestWorld w;
    auto& g = w.create("a");
    auto& p = g.addComponent<Probe>();
    Ref<GameObject> obj(&g);
    Ref<Probe> comp(&p);
    // A reference to the base type made from one to the derived type follows the same target and
    // must go null with it.
    Ref<Behaviour> base = comp;
    w->destroy(&g);
    EXPECT_TRUE(obj) << "destroy is carried out at the end of the frame";
    w.step();
    EXPECT_FALSE(obj);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(base);
    // A new object that reuses the slot is not mistaken for the old one.
    auto& other = w.create("b");
    EXPECT_FALSE(obj);
    // A fresh reference to the new object does resolve, so only the stale one reads null.
    EXPECT_EQ(Ref<GameObject>(&other).get(), &other);
}

TEST(Lifecycle, DelayedDestroyWaitsGameSeconds) {
    TestWorld w(0.1f);
    auto& g = w.create("a");
    Ref<GameObject> r(&g);
    w->destroy(&g, 0.5f);
    w.step(4);
    EXPECT_TRUE(r);
    w.step(2);
    EXPECT_FALSE(r);
}

TEST(Lifecycle, FixedStepsPerFrameFollowScaledGameTime) {
    struct Case {
        float frameTime;
        int frames;
        float timeScale;
        std::uint64_t steps;
    };
    // With a fixed step of 0.02 s, one second of game time makes 50 steps however it is divided
    // into frames. Half speed gives 25 and a scale of zero gives none. Three frames of 0.5 s count
    // as 3 * 1/3 = 1 s, so they also give 50.
    const Case cases[] = {
        {1.0f / 60.0f, 60, 1.0f, 50}, {1.0f / 30.0f, 30, 1.0f, 50}, {0.02f, 50, 1.0f, 50},
        {0.01f, 100, 1.0f, 50},       {1.0f / 60.0f, 60, 0.0f, 0},  {1.0f / 60.0f, 60, 0.5f, 25},
        {0.5f, 3, 1.0f, 50}, // frame deltas are capped at 1/3 s
    };
    for (const auto& c : cases) {
        TestWorld w(c.frameTime);
        w->time().timeScale = c.timeScale;
        w.step(c.frames);
        EXPECT_EQ(w->time().fixedStepCount, c.steps) << "frame time " << c.frameTime << " scale " << c.timeScale;
    }
}

// The same call, Time::deltaTime, answers with the fixed step or the frame's length depending on
// which callback asks.
TEST(Lifecycle, DeltaTimeInsideFixedUpdateIsTheFixedStep) {
    struct Stepper : Behaviour {
        std::vector<float> fixedDeltas, frameDeltas;
        void fixedUpdate() override { fixedDeltas.push_back(Time::deltaTime()); }
        void update() override { frameDeltas.push_back(Time::deltaTime()); }
    };
    TestWorld w(1.0f / 30.0f);
    auto& s = w.create("s").addComponent<Stepper>();
    w.step(3);
    // Three frames of 1/30 s cover 0.1 s, enough for several fixed steps. The loop below would
    // pass without checking anything if the list were empty.
    ASSERT_FALSE(s.fixedDeltas.empty());
    for (float d : s.fixedDeltas)
        EXPECT_FLOAT_EQ(d, 0.02f);
    for (float d : s.frameDeltas)
        EXPECT_FLOAT_EQ(d, 1.0f / 30.0f);
}

TEST(Lifecycle, HierarchyAndFindingObjects) {
    TestWorld w;
    auto& city = w.create("City");
    auto& supplier = w.create("Supplier", &city);
    supplier.tag = "Player";
    auto& hidden = w.create("Hidden", &city);
    hidden.setActive(false);
    // The one Probe in this world sits on an inactive object, so the type searches below find it
    // only when passed true, which includes inactive objects.
    hidden.addComponent<Probe>();
    EXPECT_EQ(supplier.path(), "City/Supplier");
    EXPECT_EQ(w->findByPath("City/Supplier"), &supplier);
    EXPECT_EQ(w->findByPath("City/Hidden"), &hidden) << "paths find inactive objects";
    EXPECT_EQ(w->find("Hidden"), nullptr) << "names find active objects only";
    EXPECT_EQ(w->findWithTag("Player"), &supplier);
    EXPECT_EQ(w->findObjectOfType<Probe>(), nullptr);
    EXPECT_NE(w->findObjectOfType<Probe>(true), nullptr);
    EXPECT_EQ(city.getComponentInChildren<Probe>(), nullptr);
    EXPECT_NE(city.getComponentInChildren<Probe>(true), nullptr);
}

// The second argument of setParent chooses what survives: true keeps the world pose and recomputes
// the local one, false keeps the local pose and lets the object move in the world.
TEST(Lifecycle, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    TestWorld w;
    auto& parent = w.create("parent");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(euler(0, 90, 0));
    auto& child = w.create("child");
    child.transform().setPosition({0, 0, 5});
    child.setParent(&parent, true);
    // The length of the difference checks all three axes at once; the tolerance takes up the
    // rounding of going through the parent's rotation.
    EXPECT_NEAR(glm::length(child.transform().position() - Vec3(0, 0, 5)), 0.0f, 1e-4f);
    auto& other = w.create("other");
    other.transform().setLocalPosition({0, 0, 1});
    other.setParent(&parent, false);
    // A yaw of 90 degrees turns forward into right.
    EXPECT_NEAR(glm::length(other.transform().position() - Vec3(11, 0, 0)), 0.0f, 1e-4f);
    // The local pose is unchanged, so the child follows: 20 + 1 = 21 on x.
    parent.transform().setPosition({20, 0, 0});
    EXPECT_NEAR(glm::length(other.transform().position() - Vec3(21, 0, 0)), 0.0f, 1e-4f);
}
