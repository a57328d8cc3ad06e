/*
 * Runs whole headless sessions driven by JSON scripts and checks their exit status, their error
 * lines and the times at which steps ran. Script::run() writes the script to a temporary folder,
 * starts runHeadless() on the fixture world and returns its status: 0 for success, 1 for a failed
 * step, 2 for a script or start scene that cannot be used. Step kinds registered here append to
 * g_marks, from which tests read order and timing. The later tests cover scene dumps, and the last
 * one runs the Sandbox scene without the fixture's content folder.
 */
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/script_ext.h"
#include "engine/scene/script_runner.h"
#include "tests/engine/scene/scene_fixture.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

using namespace engine;
using namespace scenetest;
using nlohmann::json;

namespace {

// One executed marker step. The two clocks are kept apart because run time goes on while the time
// scale is 0 and game time does not.
struct Mark {
    std::string label;
    double runTime;
    double gameTime;
};
// Global because the step handlers are registered once per process and outlive a single test. The
// Script constructor empties it.
std::vector<Mark> g_marks;

// Steps of a test module, registered the way other modules register theirs.
void registerTestSteps() {
    static const bool done = [] {
        script::registerStep("test.mark", [](script::Context& ctx, const Value& s) {
            // The key that names the step's kind also carries its argument, so the label is read
            // from "test.mark" itself.
            g_marks.push_back({s["test.mark"].asString(), ctx.runTime(), ctx.engine().time().time});
            return script::Outcome::success();
        });
        script::registerStep("test.log", [](script::Context&, const Value& s) {
            Log::info(s["test.log"].asString());
            return script::Outcome::success();
        });
        // A step that stays open: it returns an outcome with a done() test instead of plain
        // success, and following steps without "at" wait for it.
        script::registerStep("test.hold", [](script::Context& ctx, const Value& s) {
            script::Outcome out;
            const double until = ctx.runTime() + s["test.hold"].asNumber();
            // The end time is fixed when the step starts. The 1e-6 absorbs rounding in the summed
            // frame times, so a hold of 0.25 s ends on frame 15 at 60 frames a second and does not
            // slip to the next. ctx is captured by reference and must outlive the wait.
            out.done = [&ctx, until] { return ctx.runTime() + 1e-6 >= until; };
            return out;
        });
        // Takes "test.hold" as a key of its own, as the input module's "button" takes "hold".
        script::registerStep("test.press", [](script::Context& ctx, const Value& s) {
            g_marks.push_back({"press " + s["test.press"].asString() + " " + s["test.hold"].dump(),
                               ctx.runTime(), ctx.engine().time().time});
            return script::Outcome::success();
        });
        // Without this declaration a step holding both keys would be refused as naming two kinds,
        // because "test.hold" is also a registered kind.
        script::declareStepKeys("test.press", {"test.hold"});
        return true;
    }();
    (void)done;
}

class Script : public SceneTest {
protected:
    Script() {
        registerTestSteps();
        g_marks.clear();
    }
    // Plays a script on this test's world and returns the exit status. With no frame count the run
    // lasts until the script is over plus a closing second. It can be called repeatedly in one
    // test, as the start scene is loaded afresh while prefs and data files set by the test remain.
    int run(const std::string& text, std::optional<long long> frames = {},
            const std::string& scene = "Market") {
        const std::string path = dir.path() + "/script.json";
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(writeFileAtomic(path, text));
        HeadlessRun r;
        r.frames = frames;
        r.scene = scene;
        r.script = path;
        return runHeadless(world.engine(), r);
    }
    std::vector<std::string> marks() const {
        std::vector<std::string> out;
        for (const auto& m : g_marks)
            out.push_back(m.label);
        return out;
    }
    engine::testing::TempDir dir;
};

} // namespace

// The first step pauses the game, so the later ones can be reached only if "at" is measured in run
// time.
TEST_F(Script, StepsRunAtTheirRunTimeEvenWhileTheTimeScaleIsZero) {
    const int status = run(R"([
        {"call": "#Shop", "op": "Pause"},
        {"at": 0.5, "test.mark": "half"},
        {"at": 1.0, "test.mark": "one"},
        {"test.mark": "after one"},
        {"expect": {"timescale": 0}}
    ])");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(marks(), (std::vector<std::string>{"half", "one", "after one"}));
    EXPECT_NEAR(g_marks[0].runTime, 0.5, 1e-5);
    EXPECT_NEAR(g_marks[1].runTime, 1.0, 1e-5);
    EXPECT_NEAR(g_marks[2].runTime, 1.0, 1e-5) << "a step without \"at\" runs right after the one before it";
    // The limit leaves room for a single frame of 1/60 s, about 0.017, before the pause takes
    // hold.
    EXPECT_LT(g_marks[1].gameTime, 0.02) << "game time stood still";
    // One second up to the last step and one closing second, at 60 frames each, make 120.
    EXPECT_EQ(world->time().frameCount, 120u) << "the run ends one second after the last step";
}

// Each change is read back by the step after it. Plain "#Shop" means the supplier, the first
// match, and "#Shop[2]" means Row1's shop with its Cash of 9. Reaching that shop through Partner
// and paying 4 leaves 5, which is then confirmed by its path.
TEST_F(Script, AStepSeesTheEffectsOfTheStepsBeforeItInTheSameFrame) {
    const int status = run(R"([
        {"set": "#Shop", "field": "Cash", "value": 7},
        {"expect": {"field": "#Shop", "name": "Cash", "equals": 7}},
        {"set": "@City/Supplier#Shop", "field": "Orders[0].Quantity", "value": 9},
        {"expect": {"field": "#Shop", "name": "Orders[0].Quantity", "equals": 9}},
        {"set": "#Shop", "field": "Level", "value": 5},
        {"expect": {"field": "#Shop", "name": "Level", "equals": 5}},
        {"set": "#Shop", "field": "Partner", "value": "#Shop[2]"},
        {"expect": {"field": "#Shop", "name": "Partner.Cash", "equals": 9}},
        {"call": "#Shop.Partner", "op": "Pay", "arg": 4},
        {"expect": {"field": "@Row1#Shop", "name": "Cash", "equals": 5}},
        {"call": "@City/Door", "op": "SetActive", "arg": false},
        {"expect": {"active": "@City/Door", "equals": false}},
        {"call": "#Shop", "op": "Meet", "arg": "#BigShop"},
        {"expect": {"field": "#Shop", "name": "Current.Quantity", "equals": 7}},
        {"test.mark": "end"}
    ])");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(g_marks.size(), 1u);
    // Compared exactly, since a single frame in between would already make it more than zero.
    EXPECT_EQ(g_marks[0].runTime, 0.0) << "the whole chain ran in the first frame";
    EXPECT_EQ(component<Shop>("City/Supplier")->calls.back(), "Meet Rival");
}

TEST_F(Script, EveryExpectationKindPassesAndFails) {
    // An expectation, whether it should hold, and the text that describes what was found when it
    // does not.
    struct Case {
        json expect;
        bool holds;
        const char* found;
    };
    // Equality of numbers has a small tolerance: 0.50005 matches a stored 0.5, while 0.6 does not.
    // Enum fields match by name or by number, references match by the object they lead to, and log
    // text is case-sensitive.
    const std::vector<Case> cases = {
        {{{"pref", "cash"}, {"equals", 250}}, true, ""},
        {{{"pref", "cash"}, {"equals", 251}}, false, "pref \"cash\" is 250"},
        {{{"pref", "ratio"}, {"equals", 0.50005}}, true, ""},
        {{{"pref", "ratio"}, {"equals", 0.6}}, false, "pref \"ratio\" is 0.5"},
        {{{"pref", "name"}, {"equals", "Ann"}}, true, ""},
        {{{"pref", "name"}, {"equals", "Bob"}}, false, "pref \"name\" is \"Ann\""},
        {{{"pref", "missing"}, {"absent", true}}, true, ""},
        {{{"pref", "cash"}, {"absent", true}}, false, "pref \"cash\" is 250"},
        {{{"pref", "missing"}, {"equals", 1}}, false, "pref \"missing\" is absent"},
        {{{"log", "hello"}}, true, ""},
        {{{"log", "Hello"}}, false, "no line containing \"Hello\" was logged"},
        {{{"active", "@City/Door"}, {"equals", true}}, true, ""},
        {{{"active", "@Rival"}, {"equals", true}}, false, "@Rival is inactive in the hierarchy"},
        {{{"active", "@Nowhere"}, {"equals", true}}, false, "no object at @Nowhere"},
        {{{"field", "@City/Supplier#Shop"}, {"name", "Stock"}, {"equals", "Herion"}}, true, ""},
        {{{"field", "#Shop"}, {"name", "Stock"}, {"equals", 2}}, true, ""},
        {{{"field", "#Shop"}, {"name", "Partner"}, {"equals", "#BigShop"}}, true, ""},
        {{{"field", "#Shop"}, {"name", "Cash"}, {"equals", 49}}, false, "#Shop.Cash is 50"},
        {{{"position", "@City"}, {"near", {1, 2, 3}}, {"within", 0.001}}, true, ""},
        {{{"position", "@City"}, {"near", {0, 0, 0}}, {"within", 1}}, false, "@City is at [1"},
        {{{"scene", "Market"}}, true, ""},
        {{{"scene", "Other"}}, false, "scene \"Other\" is not loaded (loaded: Market)"},
        {{{"timescale", 1}}, true, ""},
        {{{"timescale", 0}}, false, "the time scale is 1"},
        {{{"file", "saved.bin"}, {"exists", true}}, true, ""},
        {{{"file", "saved.bin"}, {"exists", false}}, false, "saved.bin exists in the data directory"},
        {{{"file", "nothing.bin"}, {"exists", true}},
         false,
         "nothing.bin does not exist in the data directory"},
    };
    // Set once before the loop, since prefs and data files outlast the separate runs.
    world->prefs().setInt("cash", 250);
    world->prefs().setFloat("ratio", 0.5f);
    world->prefs().setString("name", "Ann");
    ASSERT_TRUE(writeFileAtomic(world.dataDir() + "/saved.bin", "x"));
    for (const auto& c : cases) {
        LogCapture log;
        // The logging step comes first so the log cases have a line to find. It also makes the
        // expectation step 1, the number the error line must show.
        const json script = json::array({{{"test.log", "hello there"}}, {{"expect", c.expect}}});
        EXPECT_EQ(run(script.dump()), c.holds ? 0 : 1) << c.expect;
        if (!c.holds) {
            // The script is written with dump(), which sorts object keys, so the step quoted in
            // the log matches the same dump here whatever order the case was typed in.
            const std::string line = "script step 1 {\"expect\":" + c.expect.dump() + "} failed: " + c.found;
            EXPECT_TRUE(log.contains(LogLevel::Error, line)) << "expected the line: " << line;
        }
    }
}

TEST_F(Script, ExitStatusesTellSuccessAFailedStepAndAMalformedScript) {
    // The frames value is needed only where a run has to stop before its script does. A line that
    // is given must appear in an error.
    struct Case {
        std::string script;
        std::optional<long long> frames;
        int status;
        const char* line;
    };
    // Status 1 is for a well-formed script whose step fails in the running world; status 2 is for
    // one that breaks the script format. An unknown type in "count" gives 1, as it needs the
    // registered types. With 60 frames the last begins at 59 / 60 = 0.983 s. In the nesting case
    // the text before the brackets fills 52 columns and two levels are already open, so the 255th
    // bracket, at column 307, is the first to pass 256.
    const std::vector<Case> cases = {
        {"[]", {}, 0, ""},
        {R"({"version": 1, "steps": [{"load": "Other"}, {"expect": {"scene": "Other"}}]})", {}, 0, ""},
        {R"([{"call": "#Shop", "op": "Sell"}])",
         {},
         1,
         R"(script step 0 {"call":"#Shop","op":"Sell"} failed: Shop has no operation "Sell")"},
        {R"([{"expect": {"scene": "Market"}}, {"call": "@Nowhere", "op": "Buy"}])",
         {},
         1,
         R"(script step 1 {"call":"@Nowhere","op":"Buy"} failed: no object at @Nowhere)"},
        {R"([{"set": "#Shop", "field": "Count", "value": 1}])", {}, 1, "#Shop.Count is read-only"},
        {R"([{"set": "#Shop", "field": "Cash", "value": "x"}])", {}, 1, "#Shop.Cash: expects a whole number"},
        {R"([{"load": "Nope"}])", {}, 1, "no scene \"Nope\""},
        {R"([{"at": 5, "expect": {"scene": "Market"}}])", 60, 1,
         "script step 0 {\"at\":5,\"expect\":{\"scene\":\"Market\"}} failed: not reached: the run ended at "
         "0.983 s"},
        {"not json", {}, 2, "not valid JSON"},
        {R"([{"at": 1e400, "expect": {"scene": "Market"}}])", {}, 2,
         "not valid JSON: at line 1, column 9: number overflow parsing '1e400'"},
        {R"([{"at": 0.5, "expect": {"scene": "Market"}, "note": )" + std::string(50000, '[') +
             std::string(50000, ']') + "}]",
         {}, 2, "not valid JSON: at line 1, column 307: nested deeper than 256 levels"},
        {R"({"steps": []})", {}, 2, "only version 1 scripts"},
        {R"([{"jump": 1}])", {}, 2, R"(step 0 {"jump":1}: unknown step kind)"},
        {R"([{"call": "#Shop", "test.mark": "x", "op": "Buy"}])", {}, 2, "names two kinds"},
        {R"([{"at": -1, "load": "Base"}])", {}, 2, "\"at\" is seconds of run time"},
        {R"([{"call": "Shop", "op": "Buy"}])", {}, 2, "\"call\" is a target"},
        {R"([{"expect": {"pref": "x"}}])", {}, 2, "needs either \"equals\" or \"absent\""},
        {R"([{"expect": {"colour": 1}}])", {}, 2, "unknown expectation"},
        {R"([{"dump": "../out.json"}])", {}, 2, "without \"..\""},
        {R"([{"dump": "/tmp/out.json"}])", {}, 2, "relative to the script's folder"},
        {R"([{"expect": {"file": "../prefs.json", "exists": true}}])",
         {},
         2,
         "relative to the data directory"},
        {R"([{"wait": 3}])", {}, 2, R"("wait" is an object)"},
        {R"([{"wait": {"colour": 1}}])", {}, 2, "unknown expectation"},
        {R"([{"wait": {"scene": "Market"}, "timeout": -1}])",
         {},
         2,
         R"("timeout" is seconds of run time, 0 or more)"},
        {R"([{"wait": {"scene": "Market"}, "for": 1}])", {}, 2, R"(unknown key "for")"},
        {R"([{"wait": {"pref": "x", "equals": 1, "below": "a"}}])", {}, 2, R"("below" is a number)"},
        {R"([{"expect": {"pref": "x", "absent": true, "below": 3}}])", {}, 2, "needs either"},
        {R"([{"expect": {"field": "#Shop", "name": "Cash", "above": true}}])",
         {},
         2,
         R"("above" is a number)"},
        {R"([{"expect": {"field": "#Shop", "name": "Cash"}}])", {}, 2, R"("field" needs "equals", "below")"},
        {R"([{"expect": {"count": "#Shop"}}])", {}, 2, R"("count" needs "equals")"},
        {R"([{"expect": {"count": "#Shop[1]", "equals": 1}}])", {}, 2, "names components by type"},
        {R"([{"expect": {"count": "@City/Supplier", "equals": 1}}])", {}, 2, "names components by type"},
        {R"([{"expect": {"count": "#Shop", "active": 1, "equals": 1}}])",
         {},
         2,
         R"("active" is true or false)"},
        {R"([{"expect": {"count": "#Shop", "equals": "three"}}])", {}, 2, R"("equals" is a number)"},
        {R"([{"expect": {"log": "x", "absent": 1}}])", {}, 2, R"("absent" is true or false)"},
        {R"([{"expect": {"count": "#Nothing", "equals": 0}}])", {}, 1, "unknown type"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // Keeps the case with 100,000 brackets from flooding the output of a failed check.
        const std::string shown = c.script.substr(0, 80);
        EXPECT_EQ(run(c.script, c.frames), c.status) << shown;
        if (*c.line) {
            EXPECT_TRUE(log.contains(LogLevel::Error, c.line)) << shown << " should log: " << c.line;
        }
    }
    // The start scene is checked as part of the setup, so a wrong one gives 2, while a "load" step
    // naming an unknown scene gives 1.
    HeadlessRun r;
    r.scene = "NoSuchScene";
    LogCapture log;
    EXPECT_EQ(runHeadless(world.engine(), r), 2) << "an unknown start scene";
    EXPECT_TRUE(log.contains("no scene \"NoSuchScene\""));
}

// Two queues are at work. Steps without "at" follow one another and wait for an open step, while a
// step with "at" runs at its own time, so "timed" comes first although it is written last.
TEST_F(Script, AStepWithADoneWaitHoldsTheStepsWithoutAtThatFollowIt) {
    const int status = run(R"([
        {"test.hold": 0.25},
        {"test.mark": "held"},
        {"load": "Other"},
        {"test.mark": "loaded"},
        {"expect": {"scene": "Other"}},
        {"at": 0.1, "test.mark": "timed"}
    ])");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(marks(), (std::vector<std::string>{"timed", "held", "loaded"}));
    EXPECT_NEAR(g_marks[0].runTime, 0.1, 1e-5);
    EXPECT_NEAR(g_marks[1].runTime, 0.25, 1e-5);
    // The load starts at 0.25 s when the hold ends, and its done() is seen one frame later.
    EXPECT_NEAR(g_marks[2].runTime, 0.25 + 1.0 / 60, 1e-5) << "a load switches in at the end of its frame";
}

TEST_F(Script, ComparisonsCountsAndAbsentLogLinesHoldAndFailNamingWhatWasFound) {
    struct Case {
        json expect;
        bool holds;
        const char* found;
    };
    // Bounds can be combined, and each one must hold. "below" and "above" are strict, while
    // "atLeast" and "atMost" include the limit and the tolerance. A count names a type, optionally
    // at one object: Market has three shops, on the supplier, on Rival and on Row1, and two are
    // active because Rival is not. A missing object is an error rather than a count of 0, and
    // "absent": false asks for the log line to be present.
    const std::vector<Case> cases = {
        {{{"pref", "cash"}, {"below", 300}}, true, ""},
        {{{"pref", "cash"}, {"below", 250}}, false, "pref \"cash\" is 250, not below 250"},
        {{{"pref", "cash"}, {"above", 249}}, true, ""},
        {{{"pref", "cash"}, {"atLeast", 250}, {"atMost", 250}}, true, ""},
        {{{"pref", "cash"}, {"atLeast", 200}, {"atMost", 249}},
         false,
         "pref \"cash\" is 250, not at most 249"},
        {{{"pref", "cash"}, {"equals", 250}, {"above", 250}}, false, "not above 250"},
        {{{"pref", "ratio"}, {"atLeast", 0.50005}}, true, ""}, // within 1e-4 counts as equal
        {{{"pref", "ratio"}, {"below", 0.5}}, false, "pref \"ratio\" is 0.5, not below 0.5"},
        {{{"pref", "ratio"}, {"above", 0.25}}, true, ""},
        {{{"pref", "name"}, {"above", 1}}, false, "pref \"name\" is \"Ann\", not a number"},
        {{{"pref", "missing"}, {"below", 1}}, false, "pref \"missing\" is absent"},
        {{{"field", "#Shop"}, {"name", "Cash"}, {"above", 49}, {"below", 51}}, true, ""},
        {{{"field", "#Shop"}, {"name", "Cash"}, {"below", 50}}, false, "#Shop.Cash is 50, not below 50"},
        {{{"field", "#Shop"}, {"name", "Price"}, {"atMost", 2.25}}, true, ""},
        {{{"field", "#Shop"}, {"name", "Price"}, {"atLeast", 3}},
         false,
         "#Shop.Price is 2.25, not at least 3"},
        {{{"field", "#Shop"}, {"name", "Cash"}, {"equals", 50}, {"atLeast", 10}}, true, ""},
        {{{"field", "#Shop"}, {"name", "Title"}, {"atLeast", 1}},
         false,
         "#Shop.Title is \"Corner\", not a number"},
        {{{"count", "#Shop"}, {"equals", 3}}, true, ""}, // subclasses and inactive objects count
        {{{"count", "#Shop"}, {"active", true}, {"equals", 2}}, true, ""},
        {{{"count", "#BigShop"}, {"active", true}, {"atLeast", 1}},
         false,
         "the count of active #BigShop is 0, not at least 1"},
        {{{"count", "#Shop"}, {"below", 3}}, false, "the count of #Shop is 3, not below 3"},
        {{{"count", "@City/Supplier#Shop"}, {"equals", 1}}, true, ""},
        {{{"count", "@City/Door#Shop"}, {"equals", 0}}, true, ""},
        {{{"count", "@Nowhere#Shop"}, {"equals", 0}}, false, "no object at @Nowhere"},
        {{{"count", "#Shop.Cash"}, {"equals", 1}}, false, "#Shop.Cash names no type of component"},
        {{{"log", "Hello"}, {"absent", true}}, true, ""},
        {{{"log", "hello"}, {"absent", false}}, true, ""},
        {{{"log", "hello"}, {"absent", true}},
         false,
         "a line containing \"hello\" was logged: \"hello there\""},
    };
    world->prefs().setInt("cash", 250);
    world->prefs().setFloat("ratio", 0.5f);
    world->prefs().setString("name", "Ann");
    for (const auto& c : cases) {
        LogCapture log;
        const json script = json::array({{{"test.log", "hello there"}}, {{"expect", c.expect}}});
        EXPECT_EQ(run(script.dump()), c.holds ? 0 : 1) << c.expect;
        if (!c.holds) {
            const std::string line = "script step 1 {\"expect\":" + c.expect.dump() + "} failed: ";
            // Step and finding are looked up separately because some findings, such as "not above
            // 250", are only the tail of the message.
            EXPECT_TRUE(log.contains(LogLevel::Error, line)) << c.expect;
            EXPECT_TRUE(log.contains(LogLevel::Error, c.found))
                << "expected " << c.found << " for " << c.expect;
        }
    }
}

// The second wait opens at time 0 and needs Cash below 10. The timed step at 0.5 s sets 7, but the
// wait has already been checked in that frame, so it passes one frame later. The step at 0.25 s is
// written after the one at 0.5 s and still runs first.
TEST_F(Script, AWaitHoldsTheStepsAfterItUntilItsExpectationHoldsAndCostsNoFrameWhenItHoldsAtOnce) {
    const int status = run(R"([
        {"wait": {"field": "#Shop", "name": "Cash", "equals": 50}, "timeout": 1},
        {"test.mark": "at once"},
        {"wait": {"field": "#Shop", "name": "Cash", "below": 10}, "timeout": 2},
        {"test.mark": "after"},
        {"at": 0.5, "set": "#Shop", "field": "Cash", "value": 7},
        {"at": 0.25, "test.mark": "timed"}
    ])");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(marks(), (std::vector<std::string>{"at once", "timed", "after"}));
    EXPECT_EQ(g_marks[0].runTime, 0.0) << "a wait that holds at once costs no frame";
    EXPECT_NEAR(g_marks[1].runTime, 0.25, 1e-5) << "steps with \"at\" keep their time";
    EXPECT_NEAR(g_marks[2].runTime, 0.5 + 1.0 / 60, 1e-5)
        << "the wait sees the change at the next frame's start";
}

TEST_F(Script, AWaitThatNeverHoldsFailsAtItsTimeoutNamingTheLastValueSeen) {
    world->prefs().setInt("cash", 250);
    {
        LogCapture log;
        // The timeout counts from the start of the wait, not of the run: 0.1 + 0.5 = 0.6 s. The
        // mark at 0.55 s falls before that and runs. The failure then ends the run, so the mark at
        // 0.7 s and the step queued behind the wait do not.
        EXPECT_EQ(run(R"([
            {"at": 0.1, "wait": {"pref": "cash", "atLeast": 300}, "timeout": 0.5},
            {"test.mark": "after"},
            {"at": 0.55, "test.mark": "while waiting"},
            {"at": 0.7, "test.mark": "too late"}
        ])"),
                  1);
        EXPECT_EQ(marks(), std::vector<std::string>{"while waiting"});
        EXPECT_TRUE(log.contains(LogLevel::Error,
                                 "script step 0 {\"at\":0.1,\"wait\":{\"pref\":\"cash\",\"atLeast\":300},"
                                 "\"timeout\":0.5} failed: did not hold within 0.5 s: pref \"cash\" "
                                 "is 250, not at least 300"));
        // The timeout can only be noticed on a frame, so up to one frame of lateness is allowed.
        EXPECT_NEAR(world->subsystem<ScriptRunner>().runTime(), 0.6, 1.0 / 60 + 1e-5);
    }
    {
        LogCapture log;
        // A value other than the 250 used above shows that the message reports what the wait saw
        // in this run.
        world->prefs().setInt("cash", 270);
        // Thirty frames end the run long before the 5 s timeout. The last one begins at 29 / 60 =
        // 0.483 s.
        EXPECT_EQ(run(R"([{"wait": {"pref": "cash", "atLeast": 300}, "timeout": 5}])", 30), 1);
        EXPECT_TRUE(log.contains(LogLevel::Error,
                                 "failed: not over: the run ended at 0.483 s of run time; still "
                                 "waiting: pref \"cash\" is 270, not at least 300"))
            << "a run given a length fails a wait it ends in the middle of";
    }
    {
        LogCapture log;
        // A timeout of 0 is valid and fails with the usual wording instead of being refused as
        // malformed.
        EXPECT_EQ(run(R"([{"wait": {"scene": "Other"}, "timeout": 0}])"), 1);
        EXPECT_TRUE(log.contains(LogLevel::Error, "did not hold within 0 s: scene \"Other\" is not loaded"));
    }
}

TEST_F(Script, AKeyAKindTakesAsItsOwnIsNotASecondKindInItsSteps) {
    EXPECT_EQ(run(R"([{"test.press": "a", "test.hold": 0.5}, {"test.mark": "next"}])"), 0);
    EXPECT_EQ(marks(), (std::vector<std::string>{"press a 0.5", "next"}));
    LogCapture log;
    // The same pair of keys is accepted in "test.press" above, so permission belongs to the kind
    // that declared the key and not to the key itself.
    EXPECT_EQ(run(R"([{"test.mark": "a", "test.hold": 0.5}])"), 2) << "test.mark takes no such key";
    EXPECT_TRUE(log.contains(LogLevel::Error, R"(the step names two kinds, "test.hold" and "test.mark")"));
}

// Writes the scene twice, from a dump step and at the end of the run, and checks the same layout
// in both files. The Pay step sits between the two, which is what lets Cash tell them apart.
TEST_F(Script, DumpsListTheLoadedScenesInTheDocumentedLayout) {
    HeadlessRun r;
    r.scene = "Market";
    r.script = dir.path() + "/script.json";
    r.dump = dir.path() + "/end.json";
    // The step's path is relative to the script's folder. The test does not create "out", so the
    // dump has to.
    ASSERT_TRUE(writeFileAtomic(r.script,
                                R"([{"dump": "out/tree.json"}, {"call": "#Shop", "op": "Pay", "arg": 5}])"));
    ASSERT_EQ(runHeadless(world.engine(), r), 0);
    for (const char* file : {"/out/tree.json", "/end.json"}) {
        auto text = readTextFile(dir.path() + file);
        ASSERT_TRUE(text) << file;
        const json tree = json::parse(*text);
        ASSERT_EQ(tree["scenes"].size(), 1u) << file;
        const json& scene = tree["scenes"][0];
        EXPECT_EQ(scene["name"], "Market");
        EXPECT_EQ(scene["buildIndex"], 1);
        const json& city = scene["objects"][0];
        EXPECT_EQ(city["name"], "City");
        EXPECT_EQ(city["path"], "City");
        EXPECT_EQ(city["tag"], "Respawn");
        EXPECT_EQ(city["layer"], world->settings().layerIndex("Ground"));
        EXPECT_EQ(city["activeSelf"], true);
        // The file holds 1.0, 2.0, 3.0. The JSON library compares integers and floating-point
        // numbers by value, so integers are enough here.
        EXPECT_EQ(city["position"], json({1, 2, 3}));
        EXPECT_EQ(city["rotation"], json({0, 90, 0}));
        const json& supplier = city["children"][0];
        EXPECT_EQ(supplier["path"], "City/Supplier");
        const json& shop = supplier["components"][1];
        EXPECT_EQ(shop["type"], "Shop");
        EXPECT_EQ(shop["enabled"], true);
        EXPECT_EQ(shop["fields"]["Stock"], "Herion");
        // References are written in the target form that scripts accept, with the component's
        // actual type: BigShop, although the field is declared for Shop.
        EXPECT_EQ(shop["fields"]["Partner"], "@Rival#BigShop");
        EXPECT_EQ(shop["fields"]["Point"], "@City/Door#Transform");
        EXPECT_EQ(shop["fields"]["RowTemplate"], "template:market/row");
        EXPECT_EQ(shop["fields"]["Probe"], "asset:probe");
        EXPECT_EQ(shop["fields"]["OnBuy"][0],
                  json({{"target", "@City/Supplier#Shop"}, {"op", "Pay"}, {"arg", 5}}));
        const json& rival = scene["objects"][1];
        EXPECT_EQ(rival["activeInHierarchy"], false);
        EXPECT_EQ(rival["components"][1]["enabled"], false);
    }
    // The supplier starts with 50 and the script pays 5, so 45 appears only in a dump made after
    // that step.
    const json end = json::parse(*readTextFile(dir.path() + "/end.json"));
    EXPECT_EQ(end["scenes"][0]["objects"][0]["children"][0]["components"][1]["fields"]["Cash"], 45)
        << "--dump is written at the end of the run";
}

TEST_F(Script, ADumpKeepsShortNumberArraysOnOneLineAndListsOneItemPerLine) {
    ASSERT_NE(loadNow("Market"), nullptr);
    // Four numbers, as in the colour, stay on one line and five do not, so the list is lengthened
    // to reach the other layout.
    component<Shop>("City/Supplier")->Counts = {1, 2, 3, 4, 5};
    const std::string text = dumpScenes(world.engine());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // "starts with" check.
    EXPECT_EQ(text.rfind("{\n  \"scenes\": [\n    {\n      \"name\": \"Market\",\n", 0), 0u)
        << "two spaces a level\n"
        << text.substr(0, 200);
    // Patterns for the raw text, because parsing would hide line breaks and indentation. The
    // digits after 0.50 are left open, as the alpha of 128 / 255 has no short decimal form.
    const std::pair<const char*, const char*> layouts[] = {
        {"world position", R"("position": \[1\.0, 2\.0, 3\.0\],)"},
        {"Euler angles", R"("rotation": \[0\.0, 90\.0, 0\.0\],)"},
        {"a vector field", R"("Spot": \[1\.0, 0\.0, -1\.0\],)"},
        {"a rotation field", R"("Facing": \[0\.0, 45\.0, 0\.0\],)"},
        {"a colour", R"("Tint": \[1\.0, 0\.0, 0\.0, 0\.50[0-9]*\],)"},
        {"an empty list", R"("children": \[\])"},
        {"a list of records", R"("Orders": \[\n +\{\n +"Quantity": 4,)"},
        {"a list of five numbers", R"("Counts": \[\n +1,\n +2,\n +3,\n +4,\n +5\n +\],)"},
    };
    for (const auto& [what, pattern] : layouts)
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << what;
    // No other number stands on a line of its own.
    std::istringstream lines(text);
    // Counts lines that hold nothing but a number. The five entries of Counts should be the whole
    // total, so a position or colour broken over several lines would raise it.
    int alone = 0;
    for (std::string line; std::getline(lines, line);)
        alone += std::regex_match(line, std::regex(R"( *-?[0-9][0-9.e+-]*,?)"));
    EXPECT_EQ(alone, 5);
    // Parses the text as well, so that the line layout is known to leave valid JSON with the same
    // values.
    const json tree = json::parse(text);
    EXPECT_EQ(tree["scenes"][0]["objects"][0]["children"][0]["components"][1]["fields"]["Counts"],
              json({1, 2, 3, 4, 5}));
}

// Uses a plain TestWorld, so neither the test types nor the fixture folder is set up and Sandbox
// comes from the world's default content.
TEST(ContentSandbox, TheSandboxSceneRunsHeadlessAndAFailingExpectationExitsOneNamingTheStep) {
    engine::testing::TestWorld world;
    engine::testing::TempDir dir;
    HeadlessRun r;
    r.scene = "Sandbox";
    r.script = dir.path() + "/script.json";
    ASSERT_TRUE(writeFileAtomic(r.script, R"([
        {"expect": {"scene": "Sandbox"}},
        {"expect": {"active": "@Beacon/Lamp", "equals": false}},
        {"at": 0.5, "expect": {"position": "@Spawn/Marker", "near": [0, 1, 5], "within": 0.001}}
    ])"));
    EXPECT_EQ(runHeadless(world.engine(), r), 0);

    // Overwrites the same file and asks for the opposite of what the first run confirmed about the
    // lamp, so the failure must come from the expectation and not from a missing object.
    ASSERT_TRUE(writeFileAtomic(r.script, R"([{"expect": {"active": "@Beacon/Lamp", "equals": true}}])"));
    LogCapture log;
    EXPECT_EQ(runHeadless(world.engine(), r), 1);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "script step 0 {\"expect\":{\"active\":\"@Beacon/Lamp\",\"equals\":true}} "
                             "failed: @Beacon/Lamp is inactive in the hierarchy"));
}
