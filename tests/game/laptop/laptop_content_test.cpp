// The laptop orders' content, loaded for real from the LaptopShop stage: the templates load
// whole, the laptop opens from the desk through the HUD's action button and lies inside the
// screen, and the two customers take turns, so that serving Dex never takes goods Mara's order
// was taken on. The approach volumes' events stand in for the player walking up.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/framework/ui_manager.h"
#include "game/framework/volume_relays.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace {

using engine::GameObject;
using engine::Prefs;

// The trailing slash lets a child's path be appended directly. The bare object needs it cut off
// again, as the first test does with substr.
const std::string kMain = "Laptop/Screen/Main/";
const std::string kList = kMain + "CustomerPanel/List/";

// Each test loads the stage afresh in its own world. The helpers act through the interface where
// they can, so a control that is hidden or covered fails the test instead of being pressed anyway.
class LaptopContent : public ::testing::Test {
protected:
    engine::testing::TestWorld w;

    void SetUp() override {
        // Stands before the load so that errors logged while the stage comes in are among the
        // lines checked below.
        engine::LogCapture log;
        auto op = engine::SceneManager::of(w.engine()).loadScene("LaptopShop");
        ASSERT_FALSE(op->failed()) << op->error();
        w.stepSeconds(3.0f); // the controller scene comes in, the screen fades in and the activity starts
        for (const auto& line : log.lines())
            EXPECT_NE(line.level, engine::LogLevel::Error) << line.message;
        ASSERT_TRUE(at("Activities/Activity3").activeInHierarchy());
    }

    // A missing path is reported as a failure, and a newly made object is returned in its place,
    // so the caller holds a valid reference and the test can run on.
    GameObject& at(const std::string& path) {
        GameObject* g = w.engine().findByPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g ? *g : w.engine().createObject("missing " + path);
    }
    // Presses as a finger would, at the element's centre and through the UI's own raycast. A
    // failed ASSERT leaves this helper but not the calling test, so later failures can follow from
    // the first one.
    void click(const std::string& path) {
        GameObject& g = at(path);
        ASSERT_TRUE(g.activeInHierarchy()) << path;
        auto& ui = w.engine().subsystem<engine::UiSystem>();
        const engine::Vec2 c = g.getComponent<engine::RectTransform>()->screenCenter();
        const auto hit = ui.raycast(c);
        // The ray may land on a part of the button, such as its label, so the click targets are
        // compared and not the objects themselves.
        ASSERT_TRUE(hit &&
                    engine::UiSystem::clickTargetOf(hit->object) == engine::UiSystem::clickTargetOf(&g))
            << path << " is covered by " << (hit ? hit->object->path() : std::string("nothing"));
        // Down and up share one pointer id and one point, which makes them a single press. The
        // step then gives the press a frame to take effect.
        ui.pointerDown(900, c);
        ui.pointerUp(900, c);
        w.step();
    }
    // Both centres are read once, before the pointer moves, so both elements must already be laid
    // out and in place.
    void drag(const std::string& from, const std::string& to) {
        auto& ui = w.engine().subsystem<engine::UiSystem>();
        const int id =
            ui.startScriptedDrag(at(from).getComponent<engine::RectTransform>()->screenCenter(),
                                 at(to).getComponent<engine::RectTransform>()->screenCenter(), 0.25f);
        // The cap of 300 steps keeps a drag that never finishes from hanging the test.
        for (int i = 0; i < 300 && !ui.scriptedDragDone(id); ++i)
            w.step();
        w.stepSeconds(0.6f);
    }
    void approach(const std::string& path) {
        at(path).getComponent<game::TriggerEvents>()->OnTriggerEnterEvent.invoke();
    }
    // Looks at the entry's own switch, not the hierarchy's, so it answers correctly while the
    // laptop is shut or another tab is open.
    bool offered(const std::string& customer) { return at(kList + customer).activeSelf(); }

    // The approach has to come first: it switches the action button on, and click refuses an
    // inactive button.
    void openLaptop() {
        approach("Laptop/Approach");
        click("HUD/Controls/ActionButton");
        w.stepSeconds(0.7f);
    }
    // Needs the laptop open. Plus is pressed once per gram, so buy(2) orders the 2 that the stall
    // later hands over.
    void buy(int grams) {
        click(kMain + "TopBar/SuppliersTab");
        // click has already stepped one frame. This gives the newly shown panel one more before
        // its buttons are hit.
        w.step();
        for (int i = 0; i < grams; ++i)
            click(kMain + "SupplierPanel/Catalogue/Row/Plus");
        click(kMain + "SupplierPanel/Catalogue/Row/Buy");
        click(kMain + "ConfirmPanel/Card/Ok");
    }
    // Goods must have been bought first: with too few, GotIt shows NotEnoughItemPanel and the
    // order is not taken.
    void accept(const std::string& customer) {
        click(kMain + "TopBar/CustomersTab");
        w.step();
        click(kList + customer);
        click(kMain + "CustomerPanel/Detail/GotIt");
    }
};

// Every element drawn on the open laptop lies inside the 1280×720 screen.
void expectOnScreen(GameObject& root) {
    root.visit(false, [](const GameObject& g) {
        // Hidden panels are passed over, so a call vouches just for what is showing at that
        // moment.
        if (const auto* graphic = g.getComponent<engine::Graphic>(); graphic && g.activeInHierarchy()) {
            const engine::Rect r = graphic->screenRect();
            // The edges themselves count as inside: an element ending at x 1280 passes, one ending
            // at 1281 fails.
            EXPECT_GE(r.min.x, 0.0f) << g.path();
            EXPECT_GE(r.min.y, 0.0f) << g.path();
            EXPECT_LE(r.max.x, 1280.0f) << g.path();
            EXPECT_LE(r.max.y, 720.0f) << g.path();
        }
        return true;
    });
}

TEST_F(LaptopContent, TheDeskArmsTheActionButtonWhichOpensTheLaptopInsideTheScreen) {
    EXPECT_FALSE(at("HUD/Controls/ActionButton").activeSelf());
    approach("Laptop/Approach");
    EXPECT_TRUE(at("HUD/Controls/ActionButton").activeSelf());
    click("HUD/Controls/ActionButton");
    EXPECT_FALSE(at("HUD/Controls/ActionButton").activeSelf()) << "one press per arming";
    w.stepSeconds(0.7f);
    ASSERT_TRUE(at(kMain.substr(0, kMain.size() - 1)).activeInHierarchy());
    expectOnScreen(at("Laptop/Screen"));
    click(kMain + "TopBar/CustomersTab");
    w.step();
    click(kList + "Dex");
    // Checked again because the customers tab with an order chosen shows other elements than the
    // first pass saw.
    expectOnScreen(at("Laptop/Screen"));

    // Closing at the desk arms the button again.
    click(kMain + "TopBar/Close");
    // The approach event is not raised a second time, so it is the closing that arms the button.
    EXPECT_TRUE(at("HUD/Controls/ActionButton").activeSelf());
}

TEST_F(LaptopContent, MarasOrderIsOfferedOnlyOnceDexHasHisGoods) {
    openLaptop();
    EXPECT_TRUE(offered("Dex"));
    EXPECT_FALSE(offered("Mara"));
    buy(2);
    accept("Dex");
    EXPECT_FALSE(offered("Dex")) << "taken";
    EXPECT_TRUE(at("Dex").activeSelf());
    EXPECT_FALSE(at("Mara").activeSelf());

    // The goods go into the bag at the stall, whose hand-over lies inside the screen.
    w.stepSeconds(2.2f);
    approach("Supplier/Approach");
    w.stepSeconds(0.5f);
    expectOnScreen(at("Supplier/HandOver/Panel"));
    // One drag moves the whole purchase: the bag row stands for both grams, and 2 are carried
    // afterwards.
    drag("Supplier/HandOver/Panel/Card/Rows/BagRow", "Supplier/HandOver/Panel/Card/Slots/BagSlot");
    w.stepSeconds(3.0f);
    EXPECT_EQ(Prefs::getInt("MarijuanaUserOwnedItemQuantity"), 2);
    EXPECT_FALSE(offered("Mara")) << "Dex's order is still open";

    approach("Dex/Approach");
    w.stepSeconds(0.5f);
    expectOnScreen(at("Dex/HandOver/Panel"));
    // A customer takes one gram per drag. After this one Dex is already happy, but his order of 2
    // is still open, so Mara stays hidden until the second drag.
    drag("Dex/HandOver/Panel/Card/Rows/BagRow", "Dex/HandOver/Panel/Card/Zone");
    EXPECT_EQ(at("Dex").getComponent<engine::Animator>()->currentStateName(), "Happy");
    EXPECT_FALSE(offered("Mara"));
    drag("Dex/HandOver/Panel/Card/Rows/BagRow", "Dex/HandOver/Panel/Card/Zone");
    EXPECT_TRUE(offered("Mara"));
    EXPECT_FALSE(at("Mara").activeSelf()) << "she waits for her order to be taken";
    EXPECT_EQ(Prefs::getInt("MarijuanaUserOwnedItemQuantity"), 0);

    // The activity completes; the player plays on here to see Mara's order.
    w.stepSeconds(2.5f);
    EXPECT_TRUE(at("HUD/MissionCompletePanel").activeSelf());
    // The completion panel, the time scale and the HUD's focus are put back by hand, so the laptop
    // can be opened and stepped again.
    at("HUD/MissionCompletePanel").setActive(false);
    engine::Time::setTimeScale(1.0f);
    game::UIManager::Instance()->Focus(false);
    openLaptop();
    click(kMain + "TopBar/CustomersTab");
    w.step();
    click(kList + "Mara");
    EXPECT_EQ(at(kMain + "CustomerPanel/Detail/Stock").getComponent<engine::Text>()->text,
              "You have 0 Marijuana");
    click(kMain + "CustomerPanel/Detail/GotIt");
    EXPECT_TRUE(at(kMain + "NotEnoughItemPanel").activeSelf()) << "Dex's goods went to Dex";
    EXPECT_FALSE(at("Mara").activeSelf());
    click(kMain + "NotEnoughItemPanel/Card/Ok");
    // Nothing is collected at the stall before Mara's order is taken, so goods that are bought but
    // not yet picked up count towards accepting it.
    buy(2);
    accept("Mara");
    EXPECT_TRUE(at("Mara").activeSelf());
}

} // namespace
