// The laptop's screens opening and closing around the HUD, the supplier and customer panels, and
// taking a customer's order: the goods for it must cover the wanted quantity, the order goes to
// the ordered goods once per type, and Not Right Now changes nothing.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/framework/ui_manager.h"
#include "game/laptop/customer_handler.h"
#include "game/laptop/customer_manager.h"
#include "game/laptop/item_data.h"
#include "game/laptop/laptop_order_manager.h"
#include "game/laptop/supplier_data_handler.h"
#include "game/laptop/supplier_manager.h"
#include "tests/game/laptop/laptop_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using engine::LogCapture;
using engine::Prefs;
using laptop_test::LaptopRig;

// Base fixture with a world and a laptop rig activated before each test. The rig is built on the
// world, so the world must be declared first: members are constructed in that order and destroyed
// in reverse.
class Laptop : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    LaptopRig rig{w};

    void SetUp() override { rig.activate(); }

    // These read the active switch and not the alpha, so a screen that is still fading counts as
    // shown.
    bool splashShown() const { return rig.splash->gameObject().activeSelf(); }
    bool mainShown() const { return rig.mainScreen->gameObject().activeSelf(); }
};

TEST_F(Laptop, OpeningFadesTheStartScreenInThenShowsTheMainScreenWithTheHudSteppedBack) {
    rig.laptop->openLaptop();
    EXPECT_TRUE(splashShown());
    EXPECT_TRUE(rig.hud->isFocus);
    EXPECT_TRUE(rig.laptop->isOpen());
    w.stepSeconds(0.3f);
    EXPECT_NEAR(rig.splash->alpha, 0.5f, 0.05f) << "a linear fade over 0.6 s";
    EXPECT_FALSE(mainShown());
    // The total is now 0.65 seconds, past the 0.6 of the fade, and only then does the main screen
    // appear.
    w.stepSeconds(0.35f);
    EXPECT_FLOAT_EQ(rig.splash->alpha, 1.0f);
    EXPECT_TRUE(mainShown());
}

TEST_F(Laptop, ClosingGivesControlBackAtOnceAndSwitchesTheScreensOffTwoSecondsLater) {
    rig.openLaptop();
    rig.laptop->CloseLaptop();
    // Checked with no step in between: the HUD is released by CloseLaptop itself, while the
    // screens are still up.
    EXPECT_FALSE(rig.hud->isFocus);
    EXPECT_FALSE(rig.mainScreen->interactable) << "a closing laptop takes no more presses";
    w.stepSeconds(1.9f);
    EXPECT_TRUE(splashShown());
    EXPECT_TRUE(mainShown());
    // 1.9 seconds was just short of the two-second close and 2.1 is just past it, which pins the
    // moment from both sides.
    w.stepSeconds(0.2f);
    EXPECT_FALSE(splashShown());
    EXPECT_FALSE(mainShown());
}

TEST_F(Laptop, OpeningAgainWhileItClosesKeepsItOpenAndItsMainScreenVisible) {
    rig.openLaptop();
    rig.laptop->CloseLaptop();
    w.stepSeconds(1.5f); // halfway through the fade out
    rig.openLaptop();
    // Well over 2 seconds have now passed since the close, so a switch-off left pending from it
    // would have hidden the screens by this point. Reopening has to cancel it and bring both
    // alphas back to 1.
    w.stepSeconds(1.5f);
    EXPECT_TRUE(splashShown());
    EXPECT_TRUE(mainShown());
    EXPECT_FLOAT_EQ(rig.splash->alpha, 1.0f);
    EXPECT_FLOAT_EQ(rig.mainScreen->alpha, 1.0f);
    EXPECT_TRUE(rig.mainScreen->interactable);

    // And after a close that ran its course, the main screen comes back at full alpha.
    rig.laptop->CloseLaptop();
    w.stepSeconds(2.2f);
    rig.openLaptop();
    EXPECT_TRUE(mainShown());
    EXPECT_FLOAT_EQ(rig.mainScreen->alpha, 1.0f);
}

TEST_F(Laptop, ThePanelsShowOneAtATimeAndASupplierButtonShowsItsSupplier) {
    rig.openLaptop();
    rig.laptop->OpenCustomerPanel();
    EXPECT_TRUE(rig.customerPanel->activeSelf());
    EXPECT_FALSE(rig.supplierPanel->activeSelf());
    rig.laptop->OpenSupplierPanel();
    EXPECT_TRUE(rig.supplierPanel->activeSelf());
    EXPECT_FALSE(rig.customerPanel->activeSelf());
    rig.press(rig.supplierButton->gameObject().getComponent<engine::Button>());
    EXPECT_EQ(rig.supplierProfile->UI.supplierNameTxt->text, "Verdant Row");
    EXPECT_EQ(rig.supplierProfile->UI.supplierDetail->text, "Greenhouse growers");
    EXPECT_EQ(rig.supplierProfile->UI.supplierImage->sprite, "Ring");
}

// Adds an open laptop to the base fixture. The base SetUp has to run first, because it activates
// the rig that openLaptop works on.
class Orders : public Laptop {
protected:
    void SetUp() override {
        Laptop::SetUp();
        rig.openLaptop();
    }
    // Buys from the second row, which costs 40 a gram. A new game has 200 in cash and a purchase
    // needs strictly more than its total, so a test can buy 4 grams (160) but not 5 (200). The
    // supplier panel is opened first because choosing a customer may have left the other one
    // showing.
    void buy(int grams) {
        rig.laptop->OpenSupplierPanel();
        w.step();
        rig.plus(*rig.rows[1], grams);
        rig.buy();
    }
};

TEST_F(Orders, ChoosingACustomerShowsTheRequestAndTheGoodsForIt) {
    buy(1);
    rig.choose(0);
    EXPECT_EQ(rig.customerView->data.get(), rig.customerButtons[0]);
    EXPECT_EQ(rig.requestText->text, "Dex wants 2 of Marijuana");
    EXPECT_EQ(rig.stockText->text, "You have 1 Marijuana");
}

TEST_F(Orders, AnOrderIsTakenOnlyOnceTheGoodsCoverTheWantedQuantity) {
    // Raises the wanted quantity to 3, so the 2 grams bought next fall one short.
    rig.goods->QuantityOfItemCustomerWants = 3;
    buy(2);
    rig.choose(0);
    LogCapture log;
    rig.gotIt();
    EXPECT_TRUE(log.contains("YOu Dont Have The Required Quantity of Item Buy it from Supplier "));
    EXPECT_TRUE(rig.notEnoughItemPanel->activeSelf());
    EXPECT_TRUE(rig.ordered->Container.empty());
    EXPECT_EQ(rig.orderAccepts, 0);
    EXPECT_TRUE(rig.laptop->isOpen()) << "the laptop stays open";

    // One more gram makes 3 against 3 wanted: an equal amount is enough here, unlike the cash
    // check in the shop.
    buy(1);
    rig.choose(0);
    EXPECT_FALSE(rig.notEnoughItemPanel->activeSelf());
    rig.gotIt();
    EXPECT_TRUE(log.contains("Has IT"));
    EXPECT_EQ(rig.statusText->text, "GOT IT");
    ASSERT_EQ(rig.ordered->Container.size(), 1u);
    // Compares addresses, so a copy with the same contents would not pass.
    EXPECT_EQ(rig.ordered->Container[0].get(), rig.goods.get()) << "the customer's own record";
    EXPECT_EQ(rig.orderAccepts, 1);
    EXPECT_EQ(rig.accepted[0], 1);
    EXPECT_EQ(rig.accepted[1], 0);
    EXPECT_FALSE(rig.laptop->isOpen());
    EXPECT_FALSE(rig.hud->isFocus);
    EXPECT_EQ(LaptopRig::counter(), 3) << "taking an order moves no goods";
}

TEST_F(Orders, GoodsAlreadyCarriedCountTowardsAnOrder) {
    // A gram left over from the last order: one more bought makes the 2 wanted.
    Prefs::setInt("MarijuanaUserOwnedItemQuantity", 1);
    // The stored figure and the live record are set to the same value, so the two agree whichever
    // one is read. One carried and one bought then give the 2 shown.
    rig.goods->UserOwnedItemQuantity = 1;
    buy(1);
    rig.choose(0);
    EXPECT_EQ(rig.stockText->text, "You have 2 Marijuana");
    rig.gotIt();
    EXPECT_EQ(rig.accepted[0], 1);
}

TEST_F(Orders, ASecondOrderOfAListedTypeAddsNothingToTheOrderedGoods) {
    // Taking an order leaves the goods counter alone, so the 4 grams still cover the second
    // customer after the first has been accepted.
    buy(4);
    rig.choose(0);
    rig.gotIt();
    // Accepting an order closes the laptop, so it has to be opened again before the next choice.
    rig.openLaptop();
    rig.choose(1);
    rig.gotIt();
    // The list does not grow, yet the second customer's acceptance is still raised: listing the
    // goods and accepting the order are separate results.
    EXPECT_EQ(rig.ordered->Container.size(), 1u);
    EXPECT_EQ(rig.accepted[1], 1);

    // A record of another make but the same type is not listed either.
    auto other = std::make_shared<ItemCreator>();
    CustomerHandler& mara = *rig.customerButtons[1];
    // The new record has a different address but the same default type, so a duplicate check by
    // address would let it in. The list is filled directly here, without the quantity check that
    // Got It makes.
    mara.Item.ptr = other;
    rig.laptop->AddDrugItemInToInformationList(&mara);
    EXPECT_EQ(rig.ordered->Container.size(), 1u);
}

TEST_F(Orders, NotRightNowAndGotItWithNobodyChosenChangeNothing) {
    buy(2);
    LogCapture log;
    // Nobody has been chosen yet, so this only logs a warning.
    rig.gotIt();
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "no customer chosen"));
    rig.choose(0);
    // Declining leaves everything as it was: the laptop open, the list empty, the 2 grams in the
    // counter and the status text blank.
    rig.customerView->NotRightNow();
    EXPECT_TRUE(rig.laptop->isOpen());
    EXPECT_TRUE(rig.ordered->Container.empty());
    EXPECT_EQ(rig.accepted[0], 0);
    EXPECT_EQ(LaptopRig::counter(), 2);
    EXPECT_EQ(rig.statusText->text, "");
}

} // namespace
