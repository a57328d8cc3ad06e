/*
 * Checks the UI from layout to input with positions worked out in screen pixels. Most tests build
 * a canvas and a few elements in a test world, change one thing, and read back a rectangle, a hit
 * or a list of recorded calls. The test world's screen centre is 640, 360 at scale 1, so an
 * element's centre there is that point plus its offsets; tests that need another screen size build
 * their own Engine. Pointer events go through UiSystem, while trigger reports are read after fixed
 * steps.
 */
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/reflect/type_of.h"
#include "engine/ui/canvas.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_system.h"
#include "tests/support/ui_support.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::makeCanvas;
using engine::testing::makeElement;
using engine::testing::TestWorld;

namespace {

void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

// Counts the three drag events and keeps the element at the pointer, so that its collider travels
// with the drag and can meet other shapes.
struct DragProbe : Behaviour, BeginDragHandler, DragHandler, EndDragHandler {
    int begins = 0, drags = 0, ends = 0;
    void onBeginDrag(const PointerEventData& e) override {
        ++begins;
        transform().setPosition({e.position.x, e.position.y, 0.0f});
    }
    void onDrag(const PointerEventData& e) override {
        ++drags;
        transform().setPosition({e.position.x, e.position.y, 0.0f});
    }
    void onEndDrag(const PointerEventData&) override { ++ends; }
};

// Keeps every report in order with the other object's name, so comparing the whole list also
// catches a repeated or unexpected one.
struct TriggerProbe : Behaviour {
    std::vector<std::string> log;
    void onTriggerEnter2D(Collider2D& other) override { log.push_back("enter " + other.gameObject().name); }
    void onTriggerExit2D(Collider2D& other) override { log.push_back("exit " + other.gameObject().name); }
};

} // namespace

TEST(Canvas, ScalesTheReferenceSizeToTheScreenByHeightAndPlacesElementsInScreenPixels) {
    engine::testing::TempDir dir;
    EngineConfig cfg;
    cfg.paths = Paths::resolve(dir.path(), {});
    cfg.screenWidth = 1920;
    cfg.screenHeight = 1080;
    Engine e(cfg);
    GameObject& canvasObj = e.createObject("Canvas");
    canvasObj.addComponent<RectTransform>();
    Canvas& canvas = canvasObj.addComponent<Canvas>();
    // The reference size is 1280 × 720, so the height gives 1080 / 720 = 1.5 pixels to a unit.
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1.5f);
    expectNear(canvasObj.getComponent<RectTransform>()->size(), {1280.0f, 720.0f});

    GameObject& icon = e.createObject("Icon", &canvasObj);
    auto& rt = icon.addComponent<RectTransform>();
    rt.setSizeDelta({100, 40});
    rt.setAnchoredPosition({100, 50});
    const Vec3 p = icon.transform().position();
    // The screen centre plus the offset times 1.5: 960 + 100 × 1.5 = 1110 across and 540 + 50 ×
    // 1.5 = 615 up.
    expectNear({p.x, p.y}, {960.0f + 150.0f, 540.0f + 75.0f});
    expectNear(rt.screenRect().size(), {150.0f, 60.0f});

    GameObject& panel = e.createObject("Panel", &canvasObj);
    auto& stretched = panel.addComponent<RectTransform>();
    stretched.setAnchors({0, 0}, {1, 1});
    // With the anchors on opposite corners the size is relative to the parent: −20 takes 10 units
    // off each side, which is 15 pixels at this scale.
    stretched.setSizeDelta({-20, -20});
    const Rect r = stretched.screenRect();
    expectNear(r.min, {15.0f, 15.0f});
    expectNear(r.max, {1905.0f, 1065.0f});
}

TEST(Canvas, AScreenCanvasUnderATurnedWorldObjectStaysOnTheScreenAndFollowsNoMove) {
    TestWorld w;
    // A supplier standing turned round, scaled, away from the origin, with its hand-over
    // panel as a canvas beneath it.
    GameObject& supplier = w.create("Supplier");
    supplier.transform().setPosition({4, 0, 20});
    supplier.transform().setEulerAngles({0, 180, 0});
    supplier.transform().setLocalScale({2, 2, 2});
    GameObject& canvas = w.create("HandOver", &supplier);
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    GameObject& panel = makeElement(w, canvas, "Panel", {-400, 0}, {200, 100});
    // The panel's centre is 640 − 400 = 240 across and 360 up, giving 140 to 340 by 310 to 410.
    // Had the supplier's half turn and scale of 2 reached it, it would be mirrored and twice as
    // large.
    auto expectPanelOnScreen = [&] {
        const Rect r = panel.getComponent<RectTransform>()->screenRect();
        expectNear(r.min, {640 - 400 - 100, 360 - 50});
        expectNear(r.max, {640 - 400 + 100, 360 + 50});
    };
    expectPanelOnScreen();
    // The supplier walks and turns: the panel stays where the layout put it.
    supplier.transform().setPosition({-30, 1, 5});
    supplier.transform().setEulerAngles({0, 73, 0});
    // The layout is brought up to date by a step after the parent moves; the rectangle is not read
    // before that.
    w.step();
    expectPanelOnScreen();
    // Hit tests see it there too.
    panel.addComponent<Image>();
    auto hit = w->subsystem<UiSystem>().raycast({640 - 400, 360});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, &panel);

    // A panel in the world (no overlay) keeps its parents' transform.
    GameObject& sign = w.create("Sign", &supplier);
    sign.addComponent<RectTransform>();
    Canvas& c = sign.addComponent<Canvas>();
    c.overlay = false;
    // The canvas was added as an overlay, the default, so its place is reset once the flag is
    // cleared. At zero offset the parent's turn and scale add nothing, and the sign must stand at
    // the supplier's own x and z.
    sign.transform().setLocalPosition({0, 0, 0});
    w.step();
    const Vec3 p = sign.transform().position();
    EXPECT_NEAR(p.x, -30.0f, 1e-3f);
    EXPECT_NEAR(p.z, 5.0f, 1e-3f);
}

TEST(Canvas, ExpandFitsTheWholeReferenceRectOnScreensOfEveryShape) {
    struct Case {
        int w, h;
        float scale;
    };
    // Expected scales are the smaller of width / 1280 and height / 720. For 1024 × 768 that is the
    // smaller of 0.8 and 1.067, so 0.8, and the canvas measures 1280 × 960 units; for 2560 × 1080
    // the height decides, with 1.5 against 2.
    for (const Case& k : {Case{1280, 720, 1.0f}, Case{1024, 768, 0.8f}, Case{2560, 1080, 1.5f},
                          Case{1280, 800, 1.0f}, Case{640, 480, 0.5f}}) {
        engine::testing::TempDir dir;
        EngineConfig cfg;
        cfg.paths = Paths::resolve(dir.path(), {});
        cfg.screenWidth = k.w;
        cfg.screenHeight = k.h;
        Engine e(cfg);
        GameObject& obj = e.createObject("Canvas");
        obj.addComponent<RectTransform>();
        Canvas& canvas = obj.addComponent<Canvas>();
        canvas.scaleMode = CanvasScaleMode::Expand;
        // The mode changes after the canvas was added and no step follows, so the new scale has to
        // be asked for.
        canvas.refresh();
        EXPECT_FLOAT_EQ(canvas.scaleFactor(), k.scale) << k.w << "x" << k.h;
        const Vec2 size = obj.getComponent<RectTransform>()->size();
        // The slack is for rounding: an axis that fits exactly may come out a hair under the
        // reference size.
        EXPECT_GE(size.x + 1e-3f, 1280.0f) << k.w << "x" << k.h;
        EXPECT_GE(size.y + 1e-3f, 720.0f) << k.w << "x" << k.h;
    }
}

TEST(Canvas, AnOverlayUnderATurnedObjectOfTheWorldStillLiesOverTheScreen) {
    TestWorld w;
    GameObject& stall = w.create("Stall");
    stall.transform().setPosition({30, 5, 12});
    stall.transform().setEulerAngles({0, 180, 0});
    stall.transform().setLocalScale({2, 2, 2});
    GameObject& canvas = w.create("HandOver", &stall);
    // Built while switched off, with the overlay flag set before it wakes. The layout must be
    // right as soon as it is switched on, since no step comes before the checks.
    canvas.setActive(false);
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>().overlay = true;
    canvas.setActive(true);
    GameObject& row = makeElement(w, canvas, "Row", {100, 50}, {200, 40});
    // 640 + 100 and 360 + 50: the offset counts in screen pixels, untouched by the stall's scale
    // or half turn.
    expectNear(Vec2(row.transform().position()), {740, 410});
    const Rect r = row.getComponent<RectTransform>()->screenRect();
    expectNear(r.min, {640, 390});
    expectNear(r.max, {840, 430});
}

TEST(RectTransform, AnchoredPositionFollowsTheTransformWhenSomethingElseMovesTheElement) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& parent = makeElement(w, canvas, "Parent", {0, 0}, {400, 200});
    GameObject& child = makeElement(w, parent, "Child", {0, 0}, {50, 50});
    auto& rt = *child.getComponent<RectTransform>();
    rt.setAnchors({1, 1}, {1, 1}); // hangs from the parent's top-right corner
    rt.setAnchoredPosition({-25, -25});
    // The parent's top-right corner is at 640 + 200 = 840 and 360 + 100 = 460, so 25 units inwards
    // is 815, 435.
    expectNear(Vec2(child.transform().position()), {640 + 200 - 25, 360 + 100 - 25});

    // A drag puts the element at the pointer in screen pixels.
    child.transform().setPosition({700, 400, 0});
    // The offset is recomputed from the same corner at 840, 460: 700 − 840 = −140 and 400 − 460 =
    // −60.
    expectNear(rt.anchoredPosition(), {700 - 840, 400 - 460});

    // Resizing the parent keeps the child's offset from its anchor.
    parent.getComponent<RectTransform>()->setSizeDelta({600, 200});
    // Widening by 200 moves the right edge by 100, to 940, while the top stays at 460. The kept
    // offset of −140, −60 puts the child at 800, 400.
    expectNear(Vec2(child.transform().position()), {640 + 300 - 140, 360 + 100 - 60});
}

TEST(UiSystem, HitTestingFindsTheTopmostElementThatBlocksTouches) {
    struct Case {
        const char* name;
        void (*setup)(GameObject& front);
        const char* expected;
    };
    // Each entry changes just the front element, and the expected name tells whether the touch
    // still stops there. The last one shows that invisible is not the same as untouchable: alpha 0
    // alone lets nothing through.
    const Case cases[] = {
        {"front on top", [](GameObject&) {}, "Front"},
        {"front lets touches through",
         [](GameObject& f) { f.addComponent<FadeGroup>().blocksRaycasts = false; }, "Back"},
        {"front takes no touches", [](GameObject& f) { f.getComponent<Image>()->raycastTarget = false; },
         "Back"},
        {"front switched off", [](GameObject& f) { f.setActive(false); }, "Back"},
        {"front disabled", [](GameObject& f) { f.getComponent<Image>()->setEnabled(false); }, "Back"},
        {"front faded but blocking", [](GameObject& f) { f.addComponent<FadeGroup>().alpha = 0; }, "Front"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        GameObject& canvas = makeCanvas(w);
        makeElement(w, canvas, "Back", {0, 0}, {400, 400}).addComponent<Image>();
        GameObject& front = makeElement(w, canvas, "Front", {0, 0}, {100, 100});
        front.addComponent<Image>();
        // Runs after the Image is added, because several entries fetch that component to change
        // it.
        c.setup(front);
        auto hit = w->subsystem<UiSystem>().raycast({640, 360});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object->name, c.expected);
        // The larger element covers 440 to 840 by 160 to 560, so this point lies on the bare
        // canvas, which takes no touches itself.
        EXPECT_FALSE(w->subsystem<UiSystem>().raycast({10, 10}));
    }
}

TEST(Canvas, ACanvasUnderATurnedWorldObjectLiesOverTheScreenAsAnyOther) {
    TestWorld w;
    GameObject& stall = w.create("Stall");
    stall.transform().setPositionAndRotation({0, 0, 20}, euler(0, 180, 0));
    stall.transform().setLocalScale({2, 2, 2});
    stall.setActive(false);
    GameObject& canvasObj = w.create("HandOver", &stall);
    canvasObj.addComponent<RectTransform>();
    canvasObj.addComponent<Canvas>();
    GameObject& exit = makeElement(w, canvasObj, "Exit", {0, -300}, {200, 60});
    exit.addComponent<Image>();
    stall.setActive(true);
    // The centre is 640, 360 − 300 = 60, so 200 × 60 gives 540 to 740 by 30 to 90.
    const Rect r = exit.getComponent<RectTransform>()->screenRect();
    expectNear(r.min, {540, 30});
    expectNear(r.max, {740, 90});
    auto hit = w->subsystem<UiSystem>().raycast({640, 60});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &exit);

    // Moved and turned while switched off, it is laid over the screen again when it comes back.
    stall.setActive(false);
    // A move made while the stall is off must not be lost or leak into the layout: the same corner
    // is expected right after waking, without a step.
    stall.transform().setPositionAndRotation({50, 3, -7}, euler(0, 90, 0));
    stall.setActive(true);
    expectNear(exit.getComponent<RectTransform>()->screenRect().min, {540, 30});
}

TEST(UiSystem, ACanvasWithAHigherSortingOrderIsOnTopWhateverItsAge) {
    TestWorld w;
    GameObject& hud = makeCanvas(w, "Hud");
    // The other canvas is made later and covers the same spot, so sorting order alone can put this
    // one in front.
    hud.getComponent<Canvas>()->sortingOrder = 10;
    makeElement(w, hud, "HudButton", {0, 0}, {100, 100}).addComponent<Image>();
    GameObject& world = makeCanvas(w, "World");
    makeElement(w, world, "WorldMarker", {0, 0}, {100, 100}).addComponent<Image>();
    auto hit = w->subsystem<UiSystem>().raycast({640, 360});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name, "HudButton");
}

TEST(Button, RunsConfiguredCallsFirstThenListenersInOrderAndRemoveAllKeepsTheConfiguredOnes) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& obj = makeElement(w, canvas, "Play", {0, 0}, {100, 40});
    obj.addComponent<Image>();
    Button& b = obj.addComponent<Button>();
    std::vector<std::string> calls;
    b.onClick.addPersistentCall({"@Menu", "Play", ""}, nullptr, [&] { calls.push_back("configured"); });
    b.onClick.addListener([&] { calls.push_back("first"); });
    b.onClick.addListener([&] { calls.push_back("second"); });
    b.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"configured", "first", "second"}));

    calls.clear();
    // Drops the two listeners added in code; the configured call lives apart from them and must
    // still run.
    b.onClick.removeAllListeners();
    b.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"configured"}));

    calls.clear();
    // The group sits on the canvas, above the button, and locks it from there. A locked button
    // runs nothing at all, not even its configured call.
    canvas.addComponent<FadeGroup>().interactable = false;
    b.press();
    EXPECT_TRUE(calls.empty());
}

TEST(UiSystem, APressAndReleaseOverAButtonClicksItOnceEvenThroughItsLabel) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& obj = makeElement(w, canvas, "Play", {0, 0}, {200, 80});
    obj.addComponent<Image>();
    Button& b = obj.addComponent<Button>();
    makeElement(w, obj, "Label", {0, 0}, {180, 60}).addComponent<Text>().text = "Play";
    int clicks = 0;
    b.onClick.addListener([&] { ++clicks; });
    UiSystem& ui = w->subsystem<UiSystem>();

    // The label is the topmost element here, so the click has to find its way up to the button.
    // The release is 10 pixels across and 5 up from the press, still inside the button, which
    // spans 540 to 740 by 320 to 400.
    ui.pointerDown(0, {640, 360});
    ui.pointerUp(0, {650, 365});
    w.step();
    EXPECT_EQ(clicks, 1);

    // Released off the button: no click.
    ui.pointerDown(0, {640, 360});
    ui.pointerUp(0, {100, 100});
    w.step();
    EXPECT_EQ(clicks, 1);

    // Not interactable: no click either.
    b.interactable = false;
    ui.pointerDown(0, {640, 360});
    ui.pointerUp(0, {640, 360});
    w.step();
    EXPECT_EQ(clicks, 1);
}

TEST(UiSystem, ADragThatEntersAndLeavesATriggerShapeIsReportedToBothSidesOnce) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& zone = makeElement(w, canvas, "Zone", {300, 0}, {120, 120});
    zone.addComponent<BoxCollider2D>().isTrigger = true;
    auto& zoneProbe = zone.addComponent<TriggerProbe>();
    GameObject& row = makeElement(w, canvas, "Row", {-300, 0}, {100, 40});
    row.addComponent<Image>();
    row.addComponent<BoxCollider2D>();
    auto& drag = row.addComponent<DragProbe>();
    auto& rowProbe = row.addComponent<TriggerProbe>();
    UiSystem& ui = w->subsystem<UiSystem>();

    // The drag starts on the row's centre, 640 − 300 = 340, where its Image can take the press,
    // and ends on the zone's centre at 940.
    const int in = ui.startScriptedDrag({340, 360}, {940, 360}, 0.3f);
    // The cap of 60 steps keeps a drag that never finishes from hanging the test; the counts below
    // would then fail.
    for (int i = 0; i < 60 && !ui.scriptedDragDone(in); ++i)
        w.step();
    // Fixed steps let the final overlap be seen. The row stays inside the zone over both, yet one
    // "enter" is all that each side may log.
    w.stepFixed(2);
    EXPECT_EQ(drag.begins, 1);
    EXPECT_GT(drag.drags, 5);
    EXPECT_EQ(drag.ends, 1);
    EXPECT_EQ(zoneProbe.log, (std::vector<std::string>{"enter Row"}));
    EXPECT_EQ(rowProbe.log, (std::vector<std::string>{"enter Zone"}));

    // Let go at 640, 100 the row spans 590 to 690 by 80 to 120, well clear of the zone, which
    // begins at 880 across and 300 up.
    const int out = ui.startScriptedDrag({940, 360}, {640, 100}, 0.2f);
    for (int i = 0; i < 60 && !ui.scriptedDragDone(out); ++i)
        w.step();
    w.stepFixed(2);
    EXPECT_EQ(zoneProbe.log, (std::vector<std::string>{"enter Row", "exit Row"}));
    EXPECT_EQ(rowProbe.log, (std::vector<std::string>{"enter Zone", "exit Zone"}));
}

TEST(UiSystem, TwoShapesThatAreNotTriggersNeverReport) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& a = makeElement(w, canvas, "A", {0, 0}, {100, 100});
    a.addComponent<BoxCollider2D>();
    auto& probe = a.addComponent<TriggerProbe>();
    makeElement(w, canvas, "B", {10, 0}, {100, 100}).addComponent<BoxCollider2D>();
    // The two boxes overlap by 90 pixels, from 600 to 690, so the empty log is due to the missing
    // trigger flag and not to distance.
    w.stepFixed(3);
    EXPECT_TRUE(probe.log.empty());
}

TEST(Slider, ClampsRoundsAndTellsListenersOnlyOfRealChanges) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& obj = makeElement(w, canvas, "Slider", {0, 0}, {200, 20});
    Slider& s = obj.addComponent<Slider>();
    GameObject& fill = makeElement(w, obj, "Fill", {0, 0}, {0, 0});
    s.fillRect = fill.getComponent<RectTransform>();
    s.setMaxValue(10);
    s.setWholeNumbers(true);
    std::vector<float> seen;
    s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
    s.setValue(3.4f);
    s.setValue(3.2f);
    s.setValue(25.0f);
    s.setValue(-1.0f);
    // 3.4 rounds to 3 and is told; 3.2 also rounds to 3, which is no change, so listeners hear
    // nothing. 25 is clamped to 10 and −1 to 0.
    EXPECT_EQ(seen, (std::vector<float>{3.0f, 10.0f, 0.0f}));
    s.setValue(5.0f);
    // The fill follows the value through its anchor: 5 of 10 stretches it over half of the
    // slider's width.
    EXPECT_FLOAT_EQ(fill.getComponent<RectTransform>()->anchorMax().x, 0.5f);
}

TEST(Slider, AValueAuthoredBeforeItsBoundsSurvivesUntilTheElementWakes) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& holder = w.create("Holder", &canvas);
    holder.setActive(false);
    GameObject& obj = w.create("Loading", &holder);
    Slider& s = obj.addComponent<Slider>();
    // Set before the upper bound that makes room for it. Clamping has to wait until the holder is
    // switched on, by which time the maximum is 100 and 50 fits.
    s.setValue(50);
    s.setMaxValue(100);
    holder.setActive(true);
    EXPECT_FLOAT_EQ(s.value(), 50.0f);
}

TEST(FadeGroup, NestedGroupsMultiplyTheirAlphaAndAnyLockedGroupLocksTheControlsBelow) {
    TestWorld w;
    GameObject& outer = w.create("Outer");
    GameObject& inner = w.create("Inner", &outer);
    GameObject& leaf = w.create("Leaf", &inner);
    auto& a = outer.addComponent<FadeGroup>();
    auto& b = inner.addComponent<FadeGroup>();
    a.alpha = 0.5f;
    b.alpha = 0.5f;
    auto& button = leaf.addComponent<Button>();
    // 0.5 × 0.5 = 0.25. No step is made between the changes in this test, so alpha and lock must
    // be worked out from the parents at the time of asking.
    EXPECT_FLOAT_EQ(FadeGroup::alphaAt(leaf), 0.25f);
    EXPECT_TRUE(button.isInteractable());
    a.interactable = false;
    EXPECT_FALSE(button.isInteractable());
    // Cuts the leaf off from the outer group altogether: its lock no longer counts, and neither
    // does its alpha, leaving the inner 0.5.
    b.ignoreParentGroups = true;
    EXPECT_TRUE(button.isInteractable());
    EXPECT_FLOAT_EQ(FadeGroup::alphaAt(leaf), 0.5f);
}

TEST(RichText, CutsKeepTagsWholeAndCloseWhatIsOpen) {
    struct Case {
        const char* text;
        std::size_t visible;
        const char* expected;
    };
    // The count covers visible characters and never tags. Cutting "Hello" at 3 adds the missing
    // closing tag, while at 5 the text's own tag is used once. "é" takes two bytes in UTF-8 but
    // counts as one character, so a cut cannot split it.
    const Case cases[] = {
        {"<b>Hello</b> world", 3, "<b>Hel</b>"},
        {"<b>Hello</b> world", 5, "<b>Hello</b>"},
        {"<color=#ff0000>ab</color>cd", 3, "<color=#ff0000>ab</color>c"},
        {"<size=20><i>x</i>y</size>", 1, "<size=20><i>x</i></size>"},
        {"a<x>b", 3, "a<x"}, // not a tag of the subset: plain text
        {"héllo", 2, "hé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        visiblePrefix(c.text, c.visible, true, out);
        EXPECT_EQ(out, c.expected);
    }
    // "You have 3" without its tags: 3 + 1 + 4 + 1 + 1 = 10.
    EXPECT_EQ(visibleLength("<b>You</b> have <color=#00ff00>3</color>", true), 10u);
    EXPECT_EQ(stripRichText("<b>You</b> have <color=#00ff00>3</color>"), "You have 3");
    const auto runs = parseRichText("a<color=#00ff00><b>b</b></color>", Color::white(), 14);
    // One run for the plain "a" and one for "b", which carries both the colour and the bold of the
    // nested tags. Asserted, since the lines below index the second run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].color, Color(0, 1, 0, 1));
}

TEST(VerticalLayoutGroup, StacksRowsFromTheTopInSiblingOrderAndFollowsAMoveToTheTop) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& list = makeElement(w, canvas, "List", {0, 0}, {300, 400});
    auto& layout = list.addComponent<VerticalLayoutGroup>();
    layout.spacing = 10;
    // The 20 is left free above the first row, and the two fives come off the width: 300 − 5 − 5 =
    // 290 in place of the rows' own 100.
    layout.padding = {5, 5, 20, 0};
    std::vector<GameObject*> rows;
    for (const char* n : {"A", "B", "C"})
        rows.push_back(&makeElement(w, list, n, {0, 0}, {100, 50}));
    w.step();
    auto top = [](GameObject* g) { return g->getComponent<RectTransform>()->screenRect().max.y; };
    const float listTop = 360 + 200;
    EXPECT_NEAR(top(rows[0]), listTop - 20, 1e-3f);
    // Rows lie 50 + 10 = 60 apart, so the tops are 20, 80 and 140 below the list's top at 560.
    EXPECT_NEAR(top(rows[1]), listTop - 80, 1e-3f);
    EXPECT_NEAR(top(rows[2]), listTop - 140, 1e-3f);
    EXPECT_NEAR(rows[0]->getComponent<RectTransform>()->size().x, 290, 1e-3f);

    rows[2]->transform().setAsFirstSibling();
    w.step();
    EXPECT_NEAR(top(rows[2]), listTop - 20, 1e-3f);
    EXPECT_NEAR(top(rows[0]), listTop - 80, 1e-3f);

    // A row dragged away stays where the drag put it while the rows do not change.
    rows[1]->transform().setPosition({100, 100, 0});
    // Three steps without a change to the rows must not run the layout again, or it would pull the
    // row out from under the pointer.
    w.step(3);
    EXPECT_NEAR(rows[1]->transform().position().x, 100, 1e-3f);
}

TEST(Reflection, AWidgetReferenceFieldRefusesAWidgetOfAnotherKind) {
    TestWorld w;
    GameObject& g = w.create("Label");
    Image& image = g.addComponent<Image>();
    Text& text = g.addComponent<Text>();
    Ref<Text> field;
    const reflect::TypeInfo* t = reflect::typeOf<Ref<Text>>();
    // The field is passed as a bare address, so the compiler cannot check the kind; refSet has to
    // do it at run time and report the refusal.
    EXPECT_FALSE(t->refSet(&field, &image));
    EXPECT_TRUE(t->refSet(&field, &text));
    EXPECT_EQ(field.get(), &text);
    ASSERT_NE(reflect::Registry::instance().find("Slider"), nullptr);
    EXPECT_NE(reflect::Registry::instance().find("Slider")->findField("wholeNumbers"), nullptr);
}
