#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/scene/script_ext.h"
#include "engine/scene/script_runner.h"
#include "tests/engine/scene/scene_fixture.h"

#include <cmath>
#include <nlohmann/json.hpp>

using namespace engine;
using namespace scenetest;
using nlohmann::json;

namespace {

struct Mark {
    std::string label;
    double runTime;
    double gameTime;
};
std::vector<Mark> g_marks;

// Steps of a test module, registered the way other modules register theirs.
void registerTestSteps() {
    static const bool done = [] {
        script::registerStep("test.mark", [](script::Context& ctx, const json& s) {
            g_marks.push_back({s["test.mark"].get<std::string>(), ctx.runTime(), ctx.engine().time().time});
            return script::Outcome::success();
        });
        script::registerStep("test.log", [](script::Context&, const json& s) {
            Log::info(s["test.log"].get<std::string>());
            return script::Outcome::success();
        });
        script::registerStep("test.hold", [](script::Context& ctx, const json& s) {
            script::Outcome out;
            const double until = ctx.runTime() + s["test.hold"].get<double>();
            out.done = [&ctx, until] { return ctx.runTime() + 1e-6 >= until; };
            return out;
        });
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
    int run(const std::string& text, std::optional<long long> frames = {},
            const std::string& scene = "Market") {
        const std::string path = dir.path() + "/script.json";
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
    EXPECT_LT(g_marks[1].gameTime, 0.02) << "game time stood still";
    EXPECT_EQ(world->time().frameCount, 120u) << "the run ends one second after the last step";
}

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
    EXPECT_EQ(g_marks[0].runTime, 0.0) << "the whole chain ran in the first frame";
    EXPECT_EQ(component<Shop>("City/Supplier")->calls.back(), "Meet Rival");
}

TEST_F(Script, EveryExpectationKindPassesAndFails) {
    struct Case {
        json expect;
        bool holds;
        const char* found;
    };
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
    world->prefs().setInt("cash", 250);
    world->prefs().setFloat("ratio", 0.5f);
    world->prefs().setString("name", "Ann");
    ASSERT_TRUE(writeFileAtomic(world.dataDir() + "/saved.bin", "x"));
    for (const auto& c : cases) {
        LogCapture log;
        const json script = json::array({{{"test.log", "hello there"}}, {{"expect", c.expect}}});
        EXPECT_EQ(run(script.dump()), c.holds ? 0 : 1) << c.expect;
        if (!c.holds) {
            const std::string line = "script step 1 {\"expect\":" + c.expect.dump() + "} failed: " + c.found;
            EXPECT_TRUE(log.contains(LogLevel::Error, line)) << "expected the line: " << line;
        }
    }
}

TEST_F(Script, ExitStatusesTellSuccessAFailedStepAndAMalformedScript) {
    struct Case {
        const char* script;
        std::optional<long long> frames;
        int status;
        const char* line;
    };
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
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(run(c.script, c.frames), c.status) << c.script;
        if (*c.line) {
            EXPECT_TRUE(log.contains(LogLevel::Error, c.line)) << c.script << " should log: " << c.line;
        }
    }
    HeadlessRun r;
    r.scene = "NoSuchScene";
    LogCapture log;
    EXPECT_EQ(runHeadless(world.engine(), r), 2) << "an unknown start scene";
    EXPECT_TRUE(log.contains("no scene \"NoSuchScene\""));
}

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
    EXPECT_NEAR(g_marks[2].runTime, 0.25 + 1.0 / 60, 1e-5) << "a load switches in at the end of its frame";
}

TEST_F(Script, DumpsListTheLoadedScenesInTheDocumentedLayout) {
    HeadlessRun r;
    r.scene = "Market";
    r.script = dir.path() + "/script.json";
    r.dump = dir.path() + "/end.json";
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
        EXPECT_EQ(city["position"], json({1, 2, 3}));
        EXPECT_EQ(city["rotation"], json({0, 90, 0}));
        const json& supplier = city["children"][0];
        EXPECT_EQ(supplier["path"], "City/Supplier");
        const json& shop = supplier["components"][1];
        EXPECT_EQ(shop["type"], "Shop");
        EXPECT_EQ(shop["enabled"], true);
        EXPECT_EQ(shop["fields"]["Stock"], "Herion");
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
    const json end = json::parse(*readTextFile(dir.path() + "/end.json"));
    EXPECT_EQ(end["scenes"][0]["objects"][0]["children"][0]["components"][1]["fields"]["Cash"], 45)
        << "--dump is written at the end of the run";
}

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

    ASSERT_TRUE(writeFileAtomic(r.script, R"([{"expect": {"active": "@Beacon/Lamp", "equals": true}}])"));
    LogCapture log;
    EXPECT_EQ(runHeadless(world.engine(), r), 1);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "script step 0 {\"expect\":{\"active\":\"@Beacon/Lamp\",\"equals\":true}} "
                             "failed: @Beacon/Lamp is inactive in the hierarchy"));
}
