/*
 * Checks which graphs the parser refuses and with what message, and how the fields of state
 * callbacks are filled from JSON. Many of the broken graphs are a small valid one with a single
 * faulty fragment pasted in. For accepted graphs, a callback with many kinds of field enters
 * itself in a static map under its animator when its state begins, so a test steps the world once
 * and then reads the fields from there. The asset loader is a global setting, and the test that
 * replaces it leaves it cleared.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/reflect/reflect.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace anim_test;

namespace {

enum class Mood { Calm, Angry };

// The defaults show what a graph left out: after {"max": 4}, min must still be 0.
struct Window {
    float min = 0;
    float max = 1;
};

struct Sound {
    std::string clip;
};

// Has one field for each kind of value the tests fill from JSON: asset, string, number, enum,
// nested record, shared record, list and vector.
struct RichCallback : StateMachineBehaviour {
    AssetRef<Sound> sound;
    std::string text;
    float amount = 0;
    Mood mood = Mood::Calm;
    Window range;
    std::shared_ptr<Window> shared;
    std::vector<int> counts;
    Vec3 direction{0.0f};
    // The map stores a plain pointer and nothing removes it, so it may be followed only while the
    // animator that entered the state is alive.
    void onStateEnter(Animator& a, const AnimatorStateInfo&, int) override { entered()[&a] = this; }
    static std::map<const Animator*, RichCallback*>& entered() {
        static std::map<const Animator*, RichCallback*> m;
        return m;
    }
};

KARVOSSA_REFLECT(AnimLoadingTestTypes) {
    // The numbers must equal the enumerators' own values, or a name in the graph would set the
    // wrong mood.
    reflect::Enum<Mood>("TestMood", {{"Calm", 0}, {"Angry", 1}});
    reflect::Record<Window>("TestWindow").field("min", &Window::min).field("max", &Window::max);
    reflect::Class<RichCallback>("TestRichCallback")
        .base<StateMachineBehaviour>()
        .field("text", &RichCallback::text)
        .field("amount", &RichCallback::amount)
        .field("mood", &RichCallback::mood)
        .field("range", &RichCallback::range)
        .field("shared", &RichCallback::shared)
        .field("counts", &RichCallback::counts)
        .field("direction", &RichCallback::direction)
        .field("sound", &RichCallback::sound);
}

// A valid graph with one placeholder replaced, so each case shows only what is broken.
std::string variant(const std::string& layerExtra, const std::string& stateExtra = "",
                    const std::string& clipExtra = "", const std::string& rootExtra = "") {
    // Each extra is pasted as it is into the object it extends, so it must begin with a comma:
    // clipExtra into the clip Run, stateExtra into the state Run, layerExtra after the layer's
    // states and rootExtra into the outermost object. With all of them empty the text is a graph
    // with the states Run and Stop, of which Stop has no clip.
    return R"({"parameters": [{"name": "Speed", "type": "float"}, {"name": "Ground", "type": "bool"}],
               "clips": {"Run": {"length": 1, "loop": true)" +
           clipExtra + R"(}},
               "layers": [{"name": "Base", "states": [{"name": "Run", "clip": "Run")" +
           stateExtra + R"(}, {"name": "Stop"}])" + layerExtra + "}]" + rootExtra + "}";
}

// Uses a non-fatal check because gtest's fatal ones cannot stand in a function that returns a
// value. A graph that parses by mistake is printed, and the caller still gets a string to search.
std::string parseError(const std::string& json) {
    std::string error;
    auto g = parseAnimatorController(json, "broken", "animators/broken.json", error);
    EXPECT_EQ(g, nullptr) << json;
    return error;
}

} // namespace

TEST(GraphLoading, ABrokenGraphIsRefusedWithTheFileAndTheName) {
    struct Case {
        std::string json;
        std::string message;
    };
    // A message is matched as a part of the error, so a case gives only the words that identify
    // its fault. Everything else in a fragment must be valid: the transition to 'Jmp' has an exit
    // time, or the rule about missing conditions could answer instead. Two whole graphs have an
    // empty layer list but expect the error about a clip or a clip library, so those have to be
    // checked before the layers.
    const Case cases[] = {
        {variant(R"(, "transitions": [{"from": "Run", "to": "Jmp", "exitTime": 1}])"), "no state 'Jmp'"},
        {variant(
             R"(, "transitions": [{"from": "Run", "to": "Stop", "conditions": [{"parameter": "Grounded", "mode": "if"}]}])"),
         "no parameter 'Grounded'"},
        {variant(
             R"(, "transitions": [{"from": "Run", "to": "Stop", "conditions": [{"parameter": "Ground", "mode": "greater"}]}])"),
         "mode 'greater' does not apply to parameter 'Ground'"},
        {variant(R"(, "transitions": [{"from": "Run", "to": "Stop"}])"),
         "neither conditions nor an exit time"},
        {variant("", "", R"(, "bones": {"LeftFot": {"rotation": [[0, 1, 2, 3]]}})"),
         "'LeftFot' is not a bone"},
        {variant("", "", R"(, "bones": {"Head": {"rotation": [[0.5, 1, 2, 3], [0.2, 0, 0, 0]]}})"),
         "key times must ascend"},
        {variant("", "", R"(, "events": [{"time": 3, "function": "Ping"}])"),
         "event 'Ping' lies outside the clip"},
        {variant("", R"(, "behaviours": [{"type": "NoSuchCallback"}])"),
         "no state callback type 'NoSuchCallback'"},
        {variant("", R"(, "behaviours": [{"type": "Animator"}])"), "'Animator' is not a state callback type"},
        {variant("", R"(, "behaviours": [{"type": "TestStateRecorder", "fields": {"lable": "x"}}])"),
         "TestStateRecorder has no field 'lable'"},
        {variant("", R"(, "behaviours": [{"type": "TestStateRecorder", "fields": {"label": 3}}])"),
         "label: expected a string"},
        {variant("", R"(, "behaviours": [{"type": "TestRichCallback", "fields": {"mood": "Sleepy"}}])"),
         "TestMood has no value 'Sleepy'"},
        {variant(R"(, "defaultState": "Idel")"), "default state 'Idel'"},
        {variant(R"(, "mask": ["Tail"])"), "mask bone 'Tail'"},
        {variant(R"(, "stats": [])"), "unknown key 'stats'"},
        {R"({"clips": {}, "layers": [{"name": "Base", "states": [{"name": "Run", "clip": "Rnu"}]}]})",
         "no clip 'Rnu'"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "A"}]}]})",
         "state 'A' of layer 'Base' is defined twice"},
        {R"({"clips": {"Run": {"length": 1}}, "layers": [{"name": "Base", "states": [{"name": "M",
            "blend": {"type": "1D", "parameter": "Speed", "children": [{"clip": "Run", "threshold": 0}]}}]}]})",
         "no parameter 'Speed'"},
        {R"({"parameters": [{"name": "Fast", "type": "bool"}], "clips": {"Run": {"length": 1}},
            "layers": [{"name": "Base", "states": [{"name": "M",
            "blend": {"type": "1D", "parameter": "Fast", "children": [{"clip": "Run", "threshold": 0}]}}]}]})",
         "blend parameter 'Fast' is not a float"},
        {R"({"clips": {"Run": {"length": 0}}, "layers": []})", "clip 'Run': length must be above 0"},
        {R"({"layers": []})", "non-empty list of 'layers'"},
        {R"({"clipLibraries": ["people"], "layers": []})", "clip library 'people'"},
        {R"({"layers": [ {"name": "Base", "states": [)", "not valid JSON"},
    };
    for (const Case& k : cases) {
        const std::string error = parseError(k.json);
        EXPECT_NE(error.find("animators/broken.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(k.message), std::string::npos)
            << "expected \"" << k.message << "\" in: " << error;
    }
}

TEST(GraphLoading, GraphNamesAreRestrictedToSafeRelativePaths) {
    World world;
    // Covers a parent folder at the start and in the middle, an absolute path, a backslash, an
    // empty name, an extension and an empty path segment. The extension is refused because a name
    // stands for animators/<name>.json, as the last check of this test shows.
    for (const char* name : {"../secrets", "/etc/passwd", "a/../b", "a\\b", "", "humanoid.json", "x//y"}) {
        std::string error;
        EXPECT_EQ(loadAnimatorController(name, error), nullptr) << name;
        EXPECT_NE(error.find("not a valid graph name"), std::string::npos) << error;
    }
    std::string error;
    // A well-formed name with no file behind it gets past the name check, so the error must give
    // the path that was tried instead.
    EXPECT_EQ(loadAnimatorController("nothing_here", error), nullptr);
    EXPECT_NE(error.find("animators/nothing_here.json"), std::string::npos) << error;
}

TEST(GraphLoading, CallbackFieldsComeFromTheGraphAndEveryAnimatorHasItsOwnRecords) {
    const std::string json = variant("", R"(, "behaviours": [{"type": "TestRichCallback", "fields": {
        "text": "Attack1", "amount": 2.5, "mood": "Angry", "range": {"min": 0.3, "max": 0.7},
        "shared": {"max": 4}, "counts": [1, 2, 3], "direction": [0, 1, 2]}}])");
    World world;
    // Both animators get the same graph object, so separate callbacks can only come from a copy
    // made for each animator.
    auto g = graph(json);
    auto first = makeCharacter(world, g, "First");
    auto second = makeCharacter(world, g, "Second");
    world.step();
    // For an animator that never entered its state, the lookup inserts and returns null, which the
    // assertions below catch before anything is dereferenced.
    RichCallback* a = RichCallback::entered()[first.animator];
    RichCallback* b = RichCallback::entered()[second.animator];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->text, "Attack1");
    EXPECT_FLOAT_EQ(a->amount, 2.5f);
    EXPECT_EQ(a->mood, Mood::Angry);
    EXPECT_FLOAT_EQ(a->range.min, 0.3f);
    EXPECT_FLOAT_EQ(a->range.max, 0.7f);
    ASSERT_TRUE(a->shared && b->shared);
    EXPECT_FLOAT_EQ(a->shared->max, 4.0f);
    EXPECT_FLOAT_EQ(a->shared->min, 0.0f);
    EXPECT_NE(a->shared.get(), b->shared.get()) << "a record a callback writes to is its own";
    EXPECT_EQ(a->counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a->direction, Vec3(0, 1, 2));
}

TEST(GraphLoading, AssetFieldsAreLoadedThroughTheAssetLoader) {
    setGraphAssetLoader(nullptr); // whatever the program installed at start-up
    const auto withSound = [](const std::string& name) {
        return variant("", R"(, "behaviours": [{"type": "TestRichCallback", "fields": {"sound": ")" + name +
                               R"("}}])");
    };
    EXPECT_NE(parseError(withSound("asset:swing")).find("asset 'swing' cannot be loaded here"),
              std::string::npos)
        << "without a loader the graph is refused";

    // The loader hands back a shared_ptr<void>, so the type check matters: the object must really
    // be of the type the field asks for, here Sound. The name arrives without its "asset:" prefix,
    // and the text put in error follows the asset's name in the parser's message.
    setGraphAssetLoader(
        [](std::type_index type, const std::string& name, std::string& error) -> std::shared_ptr<void> {
            if (type != std::type_index(typeid(Sound)) || name != "swing") {
                error = "no such sound";
                return nullptr;
            }
            return std::make_shared<Sound>(Sound{"swing.wav"});
        });
    EXPECT_NE(parseError(withSound("asset:whoosh")).find("asset 'whoosh': no such sound"), std::string::npos);

    World world;
    auto c = makeCharacter(world, graph(withSound("asset:swing")));
    world.step();
    RichCallback* cb = RichCallback::entered()[c.animator];
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and would
    // keep this loader in place for later tests. The sound already loaded must stay usable through
    // the callback's reference.
    setGraphAssetLoader(nullptr);
    ASSERT_NE(cb, nullptr);
    ASSERT_TRUE(cb->sound);
    EXPECT_EQ(cb->sound.path, "swing");
    EXPECT_EQ(cb->sound->clip, "swing.wav");
}
