// The words the game shows in cut-scenes and dialogues stay readable: every dialogue line of
// the city's characters fits the dialogue box's text area at its font size, wrapped onto at most
// three lines, and every cut-scene subtitle fits its bar on at most two. Read from the content
// files, laid out with the game's own font and text layout.
#include "engine/core/paths.h"
#include "engine/render/atlas.h"
#include "engine/render/font.h"
#include "engine/render/glyph_cache.h"
#include "engine/render/text_layout.h"
#include "engine/ui/rich_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using nlohmann::json;

namespace {

// Reads scene and timeline JSON from the content directory, looks up a text element's size by its
// path of names, and lays out each line to count the rows it takes. elementOf() supplies the area,
// eachObject() and component() find the dialogue triggers, and linesIn() measures. A file that is
// absent or malformed comes back as a discarded value, not an exception, so callers check
// is_discarded() before they index it. Comments inside the JSON are accepted.
json readContent(const std::string& relative) {
    std::ifstream in(defaultContentDir() + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false, true);
}

// Every object of a scene, depth first.
void eachObject(const json& objects, const std::function<void(const json&)>& f) {
    for (const json& o : objects) {
        f(o);
        if (o.contains("children"))
            eachObject(o["children"], f);
    }
}

// Returns the first component of that type, or null. The pointer leads into the object passed in,
// so that JSON must outlive it.
const json* component(const json& object, const std::string& type) {
    if (object.contains("components"))
        for (const json& c : object["components"])
            if (c.value("type", "") == type)
                return &c;
    return nullptr;
}

struct Area {
    Vec2 size{0.0f};
    int fontSize = 0;
};

// The size and font size of the element at this path of the controller scene's HUD.
Area elementOf(const json& scene, const std::vector<std::string>& path) {
    const json* list = &scene["objects"];
    const json* found = nullptr;
    for (const std::string& name : path) {
        // Cleared at each level, so a name that is not found cannot pass off the parent's match as
        // the result.
        found = nullptr;
        for (const json& o : *list)
            if (o.value("name", "") == name)
                found = &o;
        // A missing name leaves found null, while an element without children, as a path's last
        // one may be, ends the walk with found set.
        if (!found || !found->contains("children"))
            break;
        list = &(*found)["children"];
    }
    // Stays all zero when the path leads nowhere, which the tests catch by asking for a width
    // above 0.
    Area a;
    if (!found)
        return a;
    if (const json* rect = component(*found, "RectTransform"))
        a.size = {(*rect)["fields"]["sizeDelta"][0].get<float>(),
                  (*rect)["fields"]["sizeDelta"][1].get<float>()};
    if (const json* text = component(*found, "Text"))
        a.fontSize = (*text)["fields"].value("fontSize", 14);
    return a;
}

class Subtitles : public ::testing::Test {
protected:
    // The number of lines the text takes in the area, or -1 when it does not fit.
    int linesIn(const std::string& rich, const Area& area) {
        runs = parseRichText(rich, Color::white(), area.fontSize);
        TextLayoutInput in;
        in.runs = &runs;
        in.rect = {{0.0f, 0.0f}, area.size};
        in.anchor = TextAnchor::UpperLeft;
        TextLayoutResult out;
        layoutText(in, fonts, cache, out);
        // Rows run down from the top while y grows upwards, so text that is too tall shows as a
        // negative bounds.min.y. Each side has half a unit of slack: an area 100 wide accepts
        // 100.5.
        const bool fits = out.bounds.min.y >= -0.5f && out.bounds.max.x <= area.size.x + 0.5f;
        return fits ? out.lines : -1;
    }
    // Declared before the cache, which is built from it; members are initialised in this order.
    Atlas atlas{2048, 2048};
    GlyphCache cache{atlas};
    FontSet fonts = FontSet::loadDefault();
    std::vector<TextRun> runs;
};

} // namespace

TEST_F(Subtitles, EveryDialogueLineFitsTheBoxOnAtMostThreeLines) {
    const json controller = readContent("scenes/Controller.scene.json");
    const json city = readContent("scenes/Karvossa.scene.json");
    ASSERT_FALSE(controller.is_discarded());
    ASSERT_FALSE(city.is_discarded());
    const Area box = elementOf(controller, {"HUD", "DialogueBox", "Line"});
    ASSERT_GT(box.size.x, 0.0f);
    ASSERT_GE(box.fontSize, 24) << "the box's text is at least the HUD's button size";
    int lines = 0;
    eachObject(city["objects"], [&](const json& o) {
        if (const json* trigger = component(o, "DialogueTrigger"))
            for (const json& line : (*trigger)["fields"]["dialogues"]["dialogue"]) {
                const std::string text = line.value("sentences", "");
                SCOPED_TRACE(text);
                const int n = linesIn(text, box);
                // Text that overflows gives -1 and fails here, so the upper limit below only
                // judges text that fits.
                EXPECT_GE(n, 1);
                EXPECT_LE(n, 3);
                ++lines;
            }
    });
    // Without a minimum, a scene in which no trigger was found would pass with nothing measured.
    EXPECT_GE(lines, 6) << "the contact's two dialogues";
}

TEST_F(Subtitles, EveryCutSceneSubtitleFitsItsBarOnAtMostTwoLines) {
    const json city = readContent("scenes/Karvossa.scene.json");
    ASSERT_FALSE(city.is_discarded());
    struct Cutscene {
        const char* timeline;
        std::vector<std::string> subtitle;
    } cutscenes[] = {
        {"timelines/intro.json", {"Activities", "Activity0", "Intro", "Overlay", "Subtitle"}},
        {"timelines/activity2_end.json", {"Activities", "Activity2", "Outro", "Overlay", "Subtitle"}}};
    int subtitles = 0;
    for (const Cutscene& c : cutscenes) {
        const char* name = c.timeline;
        Area bar = elementOf(city, c.subtitle);
        ASSERT_GT(bar.size.x, 0.0f) << name;
        const json timeline = readContent(name);
        ASSERT_FALSE(timeline.is_discarded()) << name;
        for (const json& track : timeline["tracks"])
            if (track.value("type", "") == "textSwitcher" && track.value("name", "") == "Subtitle")
                for (const json& clip : track["clips"]) {
                    const std::string text = clip.value("text", "");
                    SCOPED_TRACE(text);
                    // Each clip brings its own font size, which replaces the one read from the
                    // scene. A clip that names none counts as 14 and fails the check for 24.
                    bar.fontSize = clip.value("fontSize", 14);
                    EXPECT_GE(bar.fontSize, 24);
                    const int n = linesIn(text, bar);
                    EXPECT_GE(n, 1);
                    EXPECT_LE(n, 2);
                    ++subtitles;
                }
    }
    // Counted over both timelines, so a renamed track cannot quietly empty the test.
    EXPECT_GE(subtitles, 5);
}
