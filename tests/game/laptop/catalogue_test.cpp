// The laptop's catalogue: choosing grams on a row, paying with the cash the laptop shares with
// the phone business (strictly more cash than the row costs, the reduced cash stored), and the
// goods counter that a purchase fills.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/laptop/item_data.h"
#include "game/laptop/item_manager.h"
#include "game/laptop/laptop_order_manager.h"
#include "tests/game/laptop/laptop_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using engine::LogCapture;
using engine::Prefs;
using laptop_test::LaptopRig;

struct PurchaseCase {
    const char* name;
    int storedCash; // -1: never stored
    int units;
    int price;
    bool bought;
    int cashAfter;
};

class Purchase : public ::testing::TestWithParam<PurchaseCase> {};

TEST_P(Purchase, ARowIsSoldOnlyWhileTheCashIsStrictlyGreaterThanItsTotalAndTheRestIsStored) {
    const PurchaseCase& c = GetParam();
    engine::testing::TempDir dir;
    engine::testing::TestWorld w(dir.path(), 1.0f / 60.0f);
    LaptopRig rig(w);
    if (c.storedCash >= 0)
        Prefs::setInt("cash", c.storedCash);
    rig.activate();
    rig.openLaptop();
    ItemData& row = *rig.rows[0];
    row.Price = c.price;
    rig.plus(row, c.units);
    LogCapture log;
    rig.buy();
    EXPECT_EQ(rig.shop->Money, c.cashAfter);
    EXPECT_EQ(rig.cashLabel->text, std::to_string(c.cashAfter));
    EXPECT_EQ(LaptopRig::counter(), c.bought ? c.units : 0);
    EXPECT_EQ(log.contains("NotEnoughCash"), !c.bought);
    EXPECT_EQ(log.contains("MarijuanaItemsToBeDelivered" + std::to_string(c.units)), c.bought);
    EXPECT_EQ(rig.confirmPanel->activeSelf(), c.bought);
    EXPECT_EQ(row.count, c.bought ? 0 : c.units) << "a refused row stays selected";
    EXPECT_EQ(rig.shop->Items.size(), c.bought ? 0u : 1u);

    // The cash is stored, so the next session and the phone business see what is left.
    w.restart();
    EXPECT_EQ(Prefs::getInt("cash", -1), c.bought ? c.cashAfter : (c.storedCash >= 0 ? c.storedCash : -1));
    EXPECT_EQ(LaptopRig::counter(), c.bought ? c.units : 0);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Purchase,
                         ::testing::Values(PurchaseCase{"TwoAt100With200IsRefused", 200, 2, 100, false, 200},
                                           PurchaseCase{"OneAt100With200Leaves100", 200, 1, 100, true, 100},
                                           PurchaseCase{"NoStoredCashMeans200", -1, 1, 100, true, 100},
                                           PurchaseCase{"AnEqualAmountIsRefused", 80, 2, 40, false, 80},
                                           PurchaseCase{"ALittleLessIsSold", 81, 2, 40, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class Catalogue : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    LaptopRig rig{w};

    void SetUp() override {
        rig.activate();
        rig.openLaptop();
    }
};

TEST_F(Catalogue, ARowShowsItsGramsAndItsTotal) {
    ItemData& row = *rig.rows[1]; // 40 a gram
    EXPECT_EQ(row.ItemNo->text, "0g");
    rig.plus(row, 3);
    EXPECT_EQ(row.ItemNo->text, "3g");
    EXPECT_EQ(row.TotalPrice(), 120);
    EXPECT_EQ(row.ItemPrice->text, "120");
    rig.press(row.LeftBtn.get());
    EXPECT_EQ(row.GetQuantityOfItem(), 2);
    EXPECT_EQ(row.ItemPrice->text, "80");
    for (int i = 0; i < 4; ++i)
        rig.press(row.LeftBtn.get());
    EXPECT_EQ(row.count, 0) << "minus stops at 0";
    EXPECT_EQ(row.ItemNo->text, "0g");
}

TEST_F(Catalogue, TheSelectionKeepsTheOrderInWhichRowsRoseAbove0) {
    ItemData& first = *rig.rows[0];
    ItemData& second = *rig.rows[1];
    rig.plus(first);
    rig.plus(second, 2);
    ASSERT_EQ(rig.shop->Items.size(), 2u);
    EXPECT_EQ(rig.shop->Items[0].get(), &first);
    // Down to 0 leaves the selection; up again comes in at the end.
    rig.press(first.LeftBtn.get());
    EXPECT_FALSE(first.DataAddedToManager);
    ASSERT_EQ(rig.shop->Items.size(), 1u);
    rig.plus(first);
    ASSERT_EQ(rig.shop->Items.size(), 2u);
    EXPECT_EQ(rig.shop->Items[0].get(), &second);
    EXPECT_EQ(rig.shop->Items[1].get(), &first);
}

TEST_F(Catalogue, SelectedRowsAreBoughtInOrderWithTheCashFallingAfterEach) {
    Prefs::setInt("cash", 200);
    ItemData& dear = *rig.rows[0];  // 100
    ItemData& cheap = *rig.rows[1]; // 40
    rig.plus(cheap, 2);             // 80: leaves 120
    rig.plus(dear);                 // 100: leaves 20
    rig.buy();
    EXPECT_EQ(Prefs::getInt("cash"), 20);
    EXPECT_EQ(LaptopRig::counter(), 3);
    EXPECT_TRUE(rig.shop->Items.empty());

    // After the first row the second no longer fits: it stays chosen and the cash stays.
    Prefs::setInt("cash", 150);
    rig.plus(cheap, 2); // 80: leaves 70
    rig.plus(dear);     // 100 > 70
    LogCapture log;
    rig.buy();
    EXPECT_EQ(Prefs::getInt("cash"), 70);
    EXPECT_EQ(LaptopRig::counter(), 5);
    EXPECT_EQ(log.count("NotEnoughCash"), 1u);
    ASSERT_EQ(rig.shop->Items.size(), 1u);
    EXPECT_EQ(rig.shop->Items[0].get(), &dear);
}

TEST_F(Catalogue, BuyingWithNothingChosenSaysSoAndSpendsNothing) {
    LogCapture log;
    rig.buy();
    EXPECT_TRUE(log.contains("None Item Selected"));
    EXPECT_TRUE(rig.notEnoughPanel->activeSelf());
    EXPECT_FALSE(rig.confirmPanel->activeSelf());
    EXPECT_FALSE(Prefs::hasKey("cash"));
}

TEST_F(Catalogue, ThePurseIsTheStoredCashWhateverTheShopLastShowed) {
    EXPECT_EQ(rig.cashLabel->text, "200");
    // The phone business spends while the laptop's shop is up.
    Prefs::setInt("cash", 50);
    rig.plus(*rig.rows[1]); // 40
    rig.buy();
    EXPECT_EQ(Prefs::getInt("cash"), 10) << "not 160: the phone's purchase is not undone";
    EXPECT_EQ(rig.cashLabel->text, "10");
    // A payout while the laptop is closed shows when it opens again, on either panel.
    rig.laptop->CloseLaptop();
    w.stepSeconds(2.2f);
    Prefs::setInt("cash", 90);
    rig.openLaptop();
    EXPECT_EQ(rig.cashLabel->text, "90");
    rig.laptop->OpenCustomerPanel();
    rig.laptop->CloseLaptop();
    w.stepSeconds(2.2f);
    Prefs::setInt("cash", 95);
    rig.openLaptop();
    EXPECT_EQ(rig.cashLabel->text, "95");
}

TEST_F(Catalogue, ANegativePriceIsNeverSold) {
    ItemData& row = *rig.rows[1];
    row.Price = -40;
    rig.plus(row, 2);
    LogCapture log;
    rig.buy();
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "below 0"));
    EXPECT_EQ(rig.shop->Money, 200);
    EXPECT_EQ(LaptopRig::counter(), 0);
}

TEST_F(Catalogue, GetItemsAddsTheShopsOwnRowsOnce) {
    // The rows hang under the catalogue's object in the rig.
    rig.plus(*rig.rows[1]);
    rig.shop->GetItems();
    ASSERT_EQ(rig.shop->Items.size(), 2u);
    EXPECT_EQ(rig.shop->Items[0].get(), rig.rows[1]);
    EXPECT_EQ(rig.shop->Items[1].get(), rig.rows[0]);
}

} // namespace
