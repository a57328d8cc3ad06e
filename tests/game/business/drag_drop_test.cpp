// Bag rows dragged by a scripted pointer onto drop zones: pairing slots, plain zones, releases
// outside every zone, rows whose drag is still off, and the hover logger.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/business/bag_items.h"
#include "game/business/collect_drug_item.h"
#include "game/business/dropper.h"
#include "game/business/idrag.h"
#include "game/business/ipointer_enter.h"
#include "game/business/ui_drag.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace game;

// Fixture with one canvas on which the tests lay out rows and zones. Rows start on the left and
// zones sit on the right, far enough apart that they meet through a drag alone, except where a
// test places a shape inside a zone on purpose.
class DragDropTest : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    GameObject* canvas = nullptr;

    void SetUp() override {
        canvas = &w.create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
    }

    // Adds a child of the canvas with the given size and position. The components that make it a
    // row or a zone are added by the callers.
    GameObject& element(const std::string& name, Vec2 anchored, Vec2 size) {
        GameObject& g = w.create(name, canvas);
        auto& rt = g.addComponent<RectTransform>();
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(anchored);
        return g;
    }

    // A row whose drag starts disabled, as in the row templates, and is switched on here.
    UIDrag& row(const std::string& name, Vec2 anchored, bool enable = true) {
        GameObject& g = element(name, anchored, {160, 40});
        g.addComponent<Image>();
        g.addComponent<BoxCollider2D>();
        g.addComponent<bagItems>();
        auto& drag = g.addComponent<UIDrag>();
        // Switched off first in both cases, so a row asked for with enable = false stays
        // undraggable.
        drag.setEnabled(false);
        if (enable)
            drag.setEnabled(true);
        return drag;
    }

    // Works for the zone types with an OnDrop event, here CollectDrugItem and Dropper. The counter
    // is held by pointer, so it must live as long as drops can arrive, and two zones may share
    // one.
    template <class Zone> Zone& zone(const std::string& name, Vec2 anchored, int* drops) {
        GameObject& g = element(name, anchored, {180, 60});
        g.addComponent<BoxCollider2D>().isTrigger = true;
        auto& z = g.addComponent<Zone>();
        z.OnDrop.addListener([drops] { ++*drops; });
        return z;
    }

    // Screen position, which the pointer calls expect. at() gives the transform's position
    // instead, which the tests use to compare places, so the two are not interchangeable.
    static Vec2 centre(Component& c) { return c.gameObject().getComponent<RectTransform>()->screenCenter(); }
    static Vec2 at(const Component& c) {
        const Vec3 p = c.transform().position();
        return {p.x, p.y};
    }

    // Drags with the scripted pointer and returns soon after the release. Settling or gliding home
    // is still under way then, so the tests step further before they check the final place.
    void drag(Vec2 from, Vec2 to, float seconds = 0.2f) {
        UiSystem& ui = w->subsystem<UiSystem>();
        const int id = ui.startScriptedDrag(from, to, seconds);
        // The limit of 300 steps keeps a drag that never finishes from hanging the test.
        for (int i = 0; i < 300 && !ui.scriptedDragDone(id); ++i)
            w.step();
        // Fixed steps after the release give the zones a chance to notice the row lying on them.
        w.stepFixed(2);
    }
};

TEST_F(DragDropTest, DroppingOntoItsOwnSlotSettlesTheRowThereAndRaisesTheDropOnce) {
    UIDrag& r = row("Row", {-300, 0});
    int drops = 0;
    auto& slot = zone<CollectDrugItem>("Slot", {300, 0}, &drops);
    // Pairs the row with this slot. A CollectDrugItem takes the row whose dropper points to it and
    // turns others away.
    r.dropper = &slot;
    w.step();
    drag(centre(r), centre(slot));
    w.stepSeconds(0.4f);
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(r.IsReached);
    EXPECT_EQ(slot.DragItem.get(), &r);
    EXPECT_NEAR(at(r).x, at(slot).x, 0.5f);
    EXPECT_NEAR(at(r).y, at(slot).y, 0.5f);
    // Taken for good: it cannot be dragged away again.
    drag(centre(r), {100, 100});
    w.stepSeconds(0.6f);
    EXPECT_NEAR(at(r).x, at(slot).x, 0.5f);
    EXPECT_EQ(drops, 1);
}

TEST_F(DragDropTest, DroppingOntoAForeignSlotSendsTheRowHome) {
    UIDrag& r = row("Row", {-300, 0});
    UIDrag& other = row("Other", {-300, -200});
    int ownDrops = 0;
    int foreignDrops = 0;
    auto& own = zone<CollectDrugItem>("OwnSlot", {300, -200}, &ownDrops);
    auto& foreign = zone<CollectDrugItem>("ForeignSlot", {300, 0}, &foreignDrops);
    r.dropper = &own;
    other.dropper = &foreign;
    w.step();
    // Taken after a first step and before the drag, as the place the row has to come back to.
    const Vec2 home = at(r);
    drag(centre(r), centre(foreign));
    EXPECT_FALSE(r.IsReached);
    // The slot must not remember the row it refused, or it would count as occupied when its own
    // row comes.
    EXPECT_FALSE(foreign.DragItem);
    w.stepSeconds(0.6f);
    EXPECT_NEAR(at(r).x, home.x, 0.5f);
    EXPECT_NEAR(at(r).y, home.y, 0.5f);
    EXPECT_EQ(foreignDrops, 0);
    EXPECT_EQ(ownDrops, 0);
    // The slot still takes its own row afterwards.
    drag(centre(other), centre(foreign));
    w.stepSeconds(0.4f);
    EXPECT_EQ(foreignDrops, 1);
}

TEST_F(DragDropTest, ARowGlidingHomePastItsOwnSlotIsNotTaken) {
    // Rows on the left, slots on the right at the rows' heights: the way home from the second
    // slot passes the first one.
    UIDrag& r = row("Row", {-300, 30});
    // Has no dropper and is never dragged. It fills the place beside the second slot.
    row("Other", {-300, -30});
    int drops = 0;
    // Both slots count into the same variable, so a zero at the end covers a drop on either.
    auto& own = zone<CollectDrugItem>("OwnSlot", {300, 30}, &drops);
    auto& foreign = zone<CollectDrugItem>("ForeignSlot", {300, -30}, &drops);
    r.dropper = &own;
    w.step();
    const Vec2 home = at(r);
    // Round below the slots onto the foreign one, as a finger may; the way home is straight.
    const Vec2 path[] = {centre(r), centre(r) + Vec2(0, -200), centre(foreign) + Vec2(0, -200),
                         centre(foreign)};
    UiSystem& ui = w->subsystem<UiSystem>();
    // The pointer number must be the same for down, move and up, as they form one drag.
    ui.pointerDown(100, path[0]);
    w.step();
    for (int leg = 0; leg < 3; ++leg)
        for (int i = 1; i <= 10; ++i) {
            // Ten moves for each leg: i = 5 is halfway and i = 10 lands exactly on the next
            // corner, where the following leg begins.
            ui.pointerMove(100, path[leg] + (path[leg + 1] - path[leg]) * (static_cast<float>(i) / 10.0f));
            w.step();
        }
    ui.pointerUp(100, path[3]);
    // Longer than the half second of the glide. On the way the row rises from -30 to 30, and about
    // a sixth of the way its upper edge reaches the own slot's lower edge at 0, so the two do
    // overlap.
    w.stepSeconds(0.7f);
    EXPECT_EQ(drops, 0);
    EXPECT_FALSE(r.IsReached);
    EXPECT_NEAR(at(r).x, home.x, 0.5f);
    EXPECT_NEAR(at(r).y, home.y, 0.5f);
}

// A plain Dropper needs no pairing, since neither row names it, but once it holds an element it
// refuses the next.
TEST_F(DragDropTest, APlainZoneTakesOneElementInItsLifetime) {
    UIDrag& first = row("First", {-300, 100});
    UIDrag& second = row("Second", {-300, -100});
    int drops = 0;
    auto& z = zone<Dropper>("Zone", {300, 0}, &drops);
    w.step();
    const Vec2 secondHome = at(second);
    drag(centre(first), centre(z));
    w.stepSeconds(0.4f);
    // Aimed 20 above the middle, still inside the 60 high zone where the first row now lies.
    drag(centre(second), centre(z) + Vec2(0, 20));
    w.stepSeconds(0.6f);
    EXPECT_EQ(drops, 1);
    // The second row must not replace the first as the zone's item.
    EXPECT_EQ(z.DragItem.get(), &first);
    EXPECT_FALSE(second.IsReached);
    EXPECT_NEAR(at(second).x, secondHome.x, 0.5f);
    EXPECT_NEAR(at(second).y, secondHome.y, 0.5f);
}

TEST_F(DragDropTest, ReleasingOutsideEveryZoneGlidesHomeInHalfASecond) {
    UIDrag& r = row("Row", {-300, 0});
    w.step();
    const Vec2 home = at(r);
    drag(centre(r), {900, 600});
    const Vec2 released = at(r);
    EXPECT_GT(glm::distance(released, home), 300.0f);
    // Half of the glide time. The bounds are loose, between 50 from home and the release distance,
    // so they do not depend on how the speed changes along the way.
    w.stepSeconds(0.25f);
    const Vec2 halfway = at(r);
    EXPECT_GT(glm::distance(halfway, home), 50.0f);
    EXPECT_LT(glm::distance(halfway, home), glm::distance(released, home));
    // 0.25 + 0.3 = 0.55 s, just past the half second.
    w.stepSeconds(0.3f);
    EXPECT_NEAR(at(r).x, home.x, 0.5f);
    EXPECT_NEAR(at(r).y, home.y, 0.5f);
}

TEST_F(DragDropTest, ARowWhoseDragIsStillOffCannotBeDragged) {
    UIDrag& r = row("Row", {-300, 0}, false);
    int drops = 0;
    auto& z = zone<Dropper>("Zone", {300, 0}, &drops);
    w.step();
    const Vec2 home = at(r);
    drag(centre(r), centre(z));
    w.stepSeconds(0.4f);
    EXPECT_NEAR(at(r).x, home.x, 0.5f);
    EXPECT_EQ(drops, 0);
}

TEST_F(DragDropTest, ZonesIgnoreShapesWithoutADragComponent) {
    // Placed in the middle of the zone from the start, with a collider but no drag component, so
    // the overlap alone must not count as a drop.
    GameObject& plain = element("Plain", {300, 0}, {100, 40});
    plain.addComponent<BoxCollider2D>();
    int drops = 0;
    auto& z = zone<Dropper>("Zone", {300, 0}, &drops);
    w.stepFixed(3);
    w.stepSeconds(0.4f);
    EXPECT_FALSE(z.DragItem);
    EXPECT_EQ(drops, 0);
}

// The plain Idrag answers with a zero position and no zone, while UIDrag answers with its own
// fields.
TEST_F(DragDropTest, TheBaseDragHasNoHomeAndNoZone) {
    GameObject& g = element("Base", {0, 0}, {50, 50});
    auto& base = g.addComponent<Idrag>();
    auto& ui = g.addComponent<UIDrag>();
    EXPECT_EQ(base.ReturnDefaultPosition(), Vec3(0.0f));
    EXPECT_EQ(base.ReturnDropper(), nullptr);
    int drops = 0;
    auto& z = zone<Dropper>("Zone", {300, 0}, &drops);
    ui.dropper = &z;
    ui.DefaultPos = Vec3(1, 2, 0);
    // Asked through the base reference, the calls must still reach UIDrag's versions, as code that
    // knows just an Idrag depends on that.
    Idrag& asBase = ui;
    EXPECT_EQ(asBase.ReturnDropper(), &z);
    EXPECT_EQ(asBase.ReturnDefaultPosition(), Vec3(1, 2, 0));
}

TEST_F(DragDropTest, ThePointerEnteringAnElementLogsItsName) {
    GameObject& g = element("Hoverable", {0, 0}, {200, 200});
    g.addComponent<Image>();
    g.addComponent<IpointerEnter>();
    w.step();
    // Starts after the first step, so the name must come from the pointer move below.
    LogCapture log;
    UiSystem& ui = w->subsystem<UiSystem>();
    ui.pointerMove(-1, {640, 360});
    w.step();
    EXPECT_TRUE(log.contains("Hoverable"));
}

} // namespace
