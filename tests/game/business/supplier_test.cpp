// Buying: the basket's quantities within the bag capacity, paying with the stored cash, the
// supplier's hand-over panel with a row and a slot per pending line, collecting by dragging,
// and the supplier page of the phone app.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/data_manager.h"
#include "game/business/dropper.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_item_data.h"
#include "game/business/drug_items_manager.h"
#include "game/business/drug_supplier.h"
#include "game/business/drug_supplier_data_handler.h"
#include "game/business/drug_supplier_manager.h"
#include "game/business/ui_drag.h"
#include "game/framework/volume_relays.h"
#include "tests/game/business/dealer_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using dealer_test::DealerRig;
using engine::LogCapture;
using engine::Prefs;

// Takes goods along their whole path: presses on a row's plus button select units, buying turns
// the covered rows into lines of OrderedItems and lowers the stored cash, StartTask lists those
// lines in the hand-over panel, and a row dropped on its own slot goes to the bag. OrderedItems
// links the two halves, so a visit has nothing to list unless a purchase came first. Rows and
// drops need time, so the tests step the world before reading the results. The fixture opens the
// supplier page beforehand; the parameterised tests and the last one build their own rig.
class Supplier : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    DealerRig rig{w};

    void SetUp() override {
        rig.activate();
        rig.startDealerMode();
        rig.openSupplierPage();
    }

    // Buys units of drugs and walks up to the supplier: the panel opens and fills.
    void buyAndVisit(std::initializer_list<std::pair<DrugItems, int>> order) {
        for (auto [drug, units] : order)
            rig.plus(drug, units);
        rig.buy();
        // Starts the hand-over directly, without the approach volume. The half second after it is
        // ample for two lines, whose rows come a tenth of a second apart.
        rig.supplier->StartTask();
        w.stepSeconds(0.5f);
    }

    // Each row's UIDrag refers to the one slot that accepts it. Call this only once the row has
    // been given its slot, because neither pointer is checked here.
    engine::GameObject& slotOf(bagItems& row) {
        return row.gameObject().getComponent<UIDrag>()->dropper->gameObject();
    }

    // The supplier's approach volume as the city authors it (walking in opens the hand-over and
    // switches the volume off), and a player body to walk in and out of it.
    engine::GameObject* player = nullptr;
    void makeApproach() {
        auto& box = rig.supplierTrigger->addComponent<engine::BoxCollider>();
        box.setIsTrigger(true);
        box.setSize({4, 3, 4});
        auto& events = rig.supplierTrigger->addComponent<TriggerEvents>();
        // The listener runs long after this function has returned, so it captures these handles by
        // value; references to the locals would dangle.
        engine::Ref<DrugSupplier> supplier = rig.supplier;
        engine::Ref<engine::GameObject> trigger = rig.supplierTrigger;
        events.OnTriggerEnterEvent.addListener([supplier, trigger] {
            supplier->StartTask();
            trigger->setActive(false);
        });
        player = &w.create("Player");
        player->tag = "Player";
        // Well outside the volume, which is 4 units wide, so that the first walkIn is a real
        // entry. walkOut returns the player to this same spot.
        player->transform().setPosition({20, 0, 0});
        player->addComponent<engine::Rigidbody>().setIsKinematic(true);
        player->addComponent<engine::CapsuleCollider>();
        w.stepSeconds(0.1f);
    }
    void walkIn() {
        player->transform().setPosition({0, 0, 0});
        // Long enough for the entry to be noticed and for the first rows to be made, so callers
        // can read the panel at once.
        w.stepSeconds(0.5f);
    }
    void walkOut() {
        player->transform().setPosition({20, 0, 0});
        w.stepSeconds(0.2f);
    }
    void collectFirstRow() {
        // Reads the rows anew on each call, since every visit makes its own. The assertion below
        // leaves only this helper when it fails, not the test that called it.
        auto rows = rig.supplierBagRows();
        ASSERT_FALSE(rows.empty());
        rig.drag(rows[0]->gameObject(), slotOf(*rows[0]));
        w.stepSeconds(0.4f);
    }
};

// One starting load and the number of plus presses that still fit. The values imply a capacity of
// 20: 18 + 2 = 20, and a load of 20 leaves no room.
struct CapacityCase {
    const char* name;
    int heldOrPending;
    int pressesAccepted; // of five presses
};

class BasketCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(BasketCapacity, ThePlusButtonStopsAtTheCapacityWithHeldPendingAndSelectedUnits) {
    const CapacityCase& c = GetParam();
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    rig.openSupplierPage();
    // Splits the load between the bag and the pending lines, so that both have to count against
    // the capacity. With 18, that is 9 held and 9 pending; an odd load would put the extra unit on
    // the pending side.
    rig.giveBag(DrugItems::Marijuana, c.heldOrPending / 2);
    DrugItemData& pending = rig.row(DrugItems::Herion);
    pending.count = c.heldOrPending - c.heldOrPending / 2;
    // Makes a pending line straight from the row, without going through the basket or paying. The
    // count is then put back to 0, or the same units would be counted again as selected ones.
    rig.generator->BuySupplies(&pending);
    pending.count = 0;
    DrugItemData& row = rig.row(DrugItems::BathSalt);
    for (int i = 0; i < 5; ++i) {
        // Hidden before every press, so that its state afterwards tells about this press alone and
        // not an earlier refusal.
        rig.bagCapacityPanel->setActive(false);
        const int before = row.count;
        rig.plus(DrugItems::BathSalt);
        const bool accepted = row.count == before + 1;
        EXPECT_EQ(accepted, i < c.pressesAccepted) << "press " << i + 1;
        EXPECT_EQ(rig.bagCapacityPanel->activeSelf(), !accepted) << "press " << i + 1;
    }
    // A refused press changes nothing, the label included.
    if (c.pressesAccepted > 0) {
        // For TwoLeft this reads 20 after five presses, the three refused ones having added
        // nothing; for Empty it reads 5.
        EXPECT_EQ(rig.itemsOwned->text, std::to_string(c.heldOrPending + c.pressesAccepted));
    }
}

INSTANTIATE_TEST_SUITE_P(Basket, BasketCapacity,
                         ::testing::Values(CapacityCase{"Full", 20, 0}, CapacityCase{"TwoLeft", 18, 2},
                                           CapacityCase{"Empty", 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Supplier, TheRowShowsItsQuantityInGramsItsDrugAndItsTotal) {
    DrugItemData& row = rig.row(DrugItems::Herion);
    EXPECT_EQ(row.ItemNo->text, "0g");
    EXPECT_EQ(row.ItemName->text, "Herion");
    // Herion costs 4 a unit and Marijuana 2, so the total is 3 × 4 + 2 × 2 = 16. Taking one Herion
    // away leaves 2 × 4 + 4 = 12, with four units in all.
    rig.plus(DrugItems::Herion, 3);
    EXPECT_EQ(row.ItemNo->text, "3g");
    EXPECT_EQ(row.totalCash, 12);
    EXPECT_EQ(row.ItemPrice->text, "12");
    rig.plus(DrugItems::Marijuana, 2);
    EXPECT_EQ(rig.totalPrice->text, "16");
    rig.press(row.LeftBtn.get());
    EXPECT_EQ(row.ItemNo->text, "2g");
    EXPECT_EQ(rig.totalPrice->text, "12");
    EXPECT_EQ(rig.itemsOwned->text, "4");
    // Three presses on a row that holds 2: the count goes to 1, then 0, and the last press must
    // not take it below 0.
    rig.press(row.LeftBtn.get());
    rig.press(row.LeftBtn.get());
    rig.press(row.LeftBtn.get());
    EXPECT_EQ(row.count, 0);
    ASSERT_EQ(rig.basket->Items.size(), 1u) << "a row at 0 leaves the selection";
    EXPECT_EQ(rig.basket->Items[0].get(), &rig.row(DrugItems::Marijuana));
}

// The cash before buying, whether the row is bought, and the cash left over. The two cases sit on
// either side of the price of 100: exactly 100 is refused, 101 buys and leaves 1.
struct CashCase {
    int cash;
    bool bought;
    int cashAfter;
};

class Paying : public ::testing::TestWithParam<CashCase> {};

TEST_P(Paying, ARowIsBoughtOnlyWhileTheCashIsStrictlyGreaterThanItsTotal) {
    const CashCase& c = GetParam();
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    rig.openSupplierPage();
    // Raised because 25 units would not fit the usual capacity, and the presses would stop before
    // the total reached 100.
    Prefs::setInt("BagCapicity", 100);
    Prefs::setInt("cash", c.cash);
    rig.plus(DrugItems::Herion, 25); // 25 × 4 = 100
    LogCapture log;
    rig.buy();
    EXPECT_EQ(Prefs::getInt("cash"), c.cashAfter);
    EXPECT_EQ(rig.generator->OrderedItems->size(), c.bought ? 1u : 0u);
    EXPECT_EQ(rig.confirmPanel->activeSelf(), c.bought);
    EXPECT_EQ(log.contains("NotEnoughCash"), !c.bought);
    // A bought row starts again from 0, while a refused one keeps its 25 units selected so the
    // player can change the order.
    EXPECT_EQ(rig.row(DrugItems::Herion).count, c.bought ? 0 : 25);
    EXPECT_EQ(rig.supplier->gameObject().activeSelf(), c.bought);
}

INSTANTIATE_TEST_SUITE_P(Basket, Paying,
                         ::testing::Values(CashCase{100, false, 100}, CashCase{101, true, 1}));

TEST_F(Supplier, PurchasesStopAtTheFirstRowTheCashDoesNotCover) {
    Prefs::setInt("cash", 30);
    // The order of these two lines matters. Herion is selected first and costs more than the 30 in
    // hand, so Marijuana is refused as well, although its 10 would have been covered.
    rig.plus(DrugItems::Herion, 10);   // 40, first in the selection
    rig.plus(DrugItems::Marijuana, 5); // 10
    LogCapture log;
    rig.buy();
    EXPECT_EQ(Prefs::getInt("cash"), 30);
    EXPECT_TRUE(rig.generator->OrderedItems->empty());
    // One message for each row, the affordable one included.
    EXPECT_EQ(log.count("NotEnoughCash"), 2u);
    ASSERT_EQ(rig.basket->Items.size(), 2u);
    EXPECT_EQ(rig.row(DrugItems::Herion).count, 10);
    EXPECT_EQ(rig.row(DrugItems::Marijuana).count, 5);
}

TEST_F(Supplier, RowsAreBoughtInSelectionOrderAndEachPaymentIsStored) {
    // Each row is checked against what the earlier ones left: 50 - 10 = 40, 40 - 20 = 20, 20 - 10
    // = 10. The cash stays above the next price at each step, so all three go through.
    Prefs::setInt("cash", 50);
    rig.plus(DrugItems::Marijuana, 5); // 10
    rig.plus(DrugItems::Herion, 5);    // 20
    rig.plus(DrugItems::BathSalt, 5);  // 10
    rig.buy();
    EXPECT_EQ(Prefs::getInt("cash"), 10);
    EXPECT_EQ(rig.basket->PlayerCash->text, "10");
    ASSERT_EQ(rig.generator->OrderedItems->size(), 3u);
    EXPECT_EQ((*rig.generator->OrderedItems)[0]->ItemDrug, DrugItems::Marijuana);
    EXPECT_EQ((*rig.generator->OrderedItems)[1]->ItemDrug, DrugItems::Herion);
    EXPECT_TRUE(rig.basket->Items.empty());
    // The basket's own figure is right at once, but the main cash label needs a moment to catch
    // up.
    w.stepSeconds(0.6f);
    EXPECT_EQ(rig.cashLabel->text, "10");
}

TEST_F(Supplier, BuyingWithNothingSelectedSaysSo) {
    LogCapture log;
    rig.buy();
    EXPECT_TRUE(log.contains("None Item Selected"));
    // An empty selection brings up the same panel as a lack of cash; the log message tells the two
    // apart.
    EXPECT_TRUE(rig.notEnoughCashPanel->activeSelf());
}

TEST_F(Supplier, TwoPendingLinesGiveTwoRowsAndSlotsATenthOfASecondApart) {
    rig.plus(DrugItems::Marijuana, 3);
    rig.plus(DrugItems::BathSalt, 2);
    rig.buy();
    rig.supplier->StartTask();
    EXPECT_TRUE(rig.supplierPanel->activeSelf());
    EXPECT_TRUE(rig.generator->IsInteracting);
    // The first row is made within StartTask itself, and only the later ones wait their turn.
    EXPECT_EQ(rig.supplierBagRows().size(), 1u);
    w.stepSeconds(0.1f);
    EXPECT_EQ(rig.supplierBagRows().size(), 2u);
    w.stepSeconds(0.15f);
    auto rows = rig.supplierBagRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->ItemName->text, "Marijuana");
    EXPECT_EQ(rows[0]->ItemQuantity->text, "3");
    EXPECT_EQ(rows[0]->ItemImage->sprite, "drugs/marijuana");
    EXPECT_EQ(rows[1]->ItemName->text, "BathSalt");
    EXPECT_EQ(rig.supplier->DropperWhichInstitated.size(), 2u);
    // A row without its slot, or with dragging still off, could not be collected, so both have to
    // be in place by a quarter of a second.
    for (bagItems* row : rows) {
        auto* drag = row->gameObject().getComponent<UIDrag>();
        EXPECT_TRUE(drag->enabled());
        EXPECT_NE(drag->dropper.get(), nullptr);
    }
}

TEST_F(Supplier, DroppingARowCollectsItsLineAndClosingKeepsTheSupplierForTheRest) {
    buyAndVisit({{DrugItems::Marijuana, 3}, {DrugItems::BathSalt, 2}});
    auto rows = rig.supplierBagRows();
    ASSERT_EQ(rows.size(), 2u);
    LogCapture log;
    // Takes the second row on purpose: the line that leaves OrderedItems has to be the dragged
    // one, not simply the first.
    rig.drag(rows[1]->gameObject(), slotOf(*rows[1]));
    w.stepSeconds(0.4f);
    EXPECT_TRUE(log.contains("SuccessfullyPurchased"));
    ASSERT_EQ(rig.bag().size(), 1u);
    EXPECT_EQ(rig.bag()[0]->ItemDrug, DrugItems::BathSalt);
    EXPECT_EQ(rig.bag()[0]->UserOwnedItemQuantity, 2);
    ASSERT_EQ(rig.generator->OrderedItems->size(), 1u);
    EXPECT_FALSE(rig.generator->IsInteracting) << "cleared a frame after the drop";
    EXPECT_EQ(rig.plays(rig.notificationClip), 1);

    // StartTask was called directly here, so nothing has switched the volume off yet. Doing it by
    // hand gives the check after the exit something to prove.
    rig.supplierTrigger->setActive(false); // the approach trigger hides itself when reached
    rig.press(rig.supplierExit);
    EXPECT_FALSE(rig.supplierPanel->activeSelf());
    EXPECT_TRUE(rig.supplier->gameObject().activeSelf());
    EXPECT_TRUE(rig.supplierTrigger->activeSelf());
    EXPECT_EQ(rig.supplierCompletes, 0);

    rig.supplier->StartTask();
    w.stepSeconds(0.3f);
    auto again = rig.supplierBagRows();
    ASSERT_EQ(again.size(), 1u) << "only the remaining line, the old rows are gone";
    EXPECT_EQ(again[0]->ItemName->text, "Marijuana");
    // The slots have to be cleared together with the rows, or the one left from the first visit
    // would still be here.
    EXPECT_EQ(rig.supplierSlots->children().size(), 1u);
}

TEST_F(Supplier, DoneWithLinesLeftListsTheRestOnlyWhenThePlayerHasLeftAndComeBack) {
    makeApproach();
    rig.plus(DrugItems::Marijuana, 3);
    rig.plus(DrugItems::BathSalt, 2);
    rig.buy();
    walkIn();
    ASSERT_TRUE(rig.supplierPanel->activeSelf());
    collectFirstRow();
    rig.press(rig.supplierExit);
    // The player still stands inside the volume. Switching it on now would count as a new entry
    // and open the panel again straight after closing.
    w.stepSeconds(1.0f);
    EXPECT_FALSE(rig.supplierPanel->activeSelf()) << "no reopening under the player's feet";
    EXPECT_FALSE(rig.supplierTrigger->activeSelf());

    walkOut();
    EXPECT_TRUE(rig.supplierTrigger->activeSelf()) << "armed once the player has left";
    EXPECT_FALSE(rig.supplierPanel->activeSelf());
    walkIn();
    EXPECT_TRUE(rig.supplierPanel->activeSelf());
    auto rows = rig.supplierBagRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->ItemName->text, "BathSalt");
}

TEST_F(Supplier, APurchaseAfterAFullCollectionIsCollectedOnTheNextVisit) {
    makeApproach();
    rig.plus(DrugItems::Marijuana, 1);
    rig.buy();
    walkIn();
    collectFirstRow();
    rig.press(rig.supplierExit);
    ASSERT_FALSE(rig.supplier->gameObject().activeSelf());
    // Leaves before the next purchase, so that the volume can be armed as soon as the supplier
    // returns.
    walkOut();

    rig.plus(DrugItems::Herion, 2);
    rig.buy();
    ASSERT_TRUE(rig.supplier->gameObject().activeSelf());
    EXPECT_TRUE(rig.supplierTrigger->activeSelf());
    walkIn();
    ASSERT_TRUE(rig.supplierPanel->activeSelf()) << "the second visit opens the hand-over";
    collectFirstRow();
    // One Marijuana from the first visit and two Herion from this one.
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 3);
    rig.press(rig.supplierExit);

    // Buying while standing where the supplier appears: the visit starts on coming back.
    rig.plus(DrugItems::BathSalt, 1);
    rig.buy();
    // The player has not moved since the second visit, so the returning supplier must wait for a
    // fresh entry.
    w.stepSeconds(0.5f);
    EXPECT_FALSE(rig.supplierPanel->activeSelf());
    walkOut();
    walkIn();
    EXPECT_TRUE(rig.supplierPanel->activeSelf());
    ASSERT_EQ(rig.supplierBagRows().size(), 1u);
    EXPECT_EQ(rig.supplierBagRows()[0]->ItemName->text, "BathSalt");
}

TEST_F(Supplier, CollectingEverythingAndClosingSendsTheSupplierAwayWithOneCompletion) {
    buyAndVisit({{DrugItems::Marijuana, 3}, {DrugItems::BathSalt, 2}});
    auto rows = rig.supplierBagRows();
    rig.drag(rows[0]->gameObject(), slotOf(*rows[0]));
    w.stepSeconds(0.4f);
    rig.press(rig.supplierExit);
    // One line is still pending after this exit, so the supplier stays and no completion is due.
    // Only the second exit, with nothing left, may raise the count to 1.
    EXPECT_TRUE(rig.supplier->gameObject().activeSelf());
    rig.supplier->StartTask();
    w.stepSeconds(0.3f);
    // The second visit has made new rows, so the pointers from the first must not be used again.
    rows = rig.supplierBagRows();
    ASSERT_EQ(rows.size(), 1u);
    rig.drag(rows[0]->gameObject(), slotOf(*rows[0]));
    w.stepSeconds(0.4f);
    rig.press(rig.supplierExit);
    EXPECT_FALSE(rig.supplier->gameObject().activeSelf());
    EXPECT_EQ(rig.supplierCompletes, 1);
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 5);
    EXPECT_FALSE(rig.generator->IsInteracting);
}

TEST_F(Supplier, TheSameDrugBoughtTwiceBeforeCollectingIsListedAsOneSummedLine) {
    rig.plus(DrugItems::Herion, 2);
    rig.buy();
    // A separate purchase, not more units in the same one: the two lines of 2 and 3 have to be
    // merged into a single row of 5.
    rig.plus(DrugItems::Herion, 3);
    rig.buy();
    rig.supplier->StartTask();
    w.stepSeconds(0.3f);
    auto rows = rig.supplierBagRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->ItemQuantity->text, "5");
}

TEST_F(Supplier, ARowDroppedOnAnotherLinesSlotIsNotCollected) {
    buyAndVisit({{DrugItems::Marijuana, 3}, {DrugItems::BathSalt, 2}});
    auto rows = rig.supplierBagRows();
    rig.drag(rows[0]->gameObject(), slotOf(*rows[1]));
    // Longer than the 0.4 seconds a good drop is given elsewhere, so a late collection would show
    // up too.
    w.stepSeconds(0.6f);
    EXPECT_TRUE(rig.bag().empty());
    EXPECT_EQ(rig.generator->OrderedItems->size(), 2u);
}

TEST_F(Supplier, ALineDroppedWhileLaterRowsAreStillMadeDoesNotHideTheNextLine) {
    rig.plus(DrugItems::Marijuana, 1);
    rig.plus(DrugItems::BathSalt, 1);
    rig.plus(DrugItems::Herion, 1);
    rig.buy();
    rig.supplier->StartTask();
    w.stepSeconds(0.12f);
    // The first row is taken while the second one waits for its place.
    auto first = rig.supplierBagRows().front();
    // Skips the drag to hit the moment between two rows. Taking a line shortens OrderedItems while
    // the rows are still being made, so walking the live list by index would skip a line: BathSalt
    // and Herion would each move up one place.
    rig.generator->SuccesfullyGetDrugFromSupplier(first);
    w.stepSeconds(0.4f);
    auto rows = rig.supplierBagRows();
    // The collected row still counts in the panel during this visit, which is why the remaining
    // lines are found at 1 and 2.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->ItemName->text, "BathSalt");
    EXPECT_EQ(rows[2]->ItemName->text, "Herion");
}

TEST_F(Supplier, OpeningWithNothingPendingShowsAnEmptyPanelAndClosingEndsTheVisit) {
    // Without a purchase nothing has brought the supplier out, so the test switches it on itself.
    rig.supplier->gameObject().setActive(true);
    rig.supplier->StartTask();
    w.stepSeconds(0.3f);
    EXPECT_TRUE(rig.supplierPanel->activeSelf());
    EXPECT_TRUE(rig.supplierBagRows().empty());
    rig.press(rig.supplierExit);
    // A second visit straight after the first. If opening added another listener to the exit, one
    // press would close twice and the completions would come to more than 2.
    rig.supplier->StartTask();
    rig.press(rig.supplierExit);
    EXPECT_FALSE(rig.supplier->gameObject().activeSelf());
    EXPECT_EQ(rig.supplierCompletes, 2) << "each visit with nothing pending ends in a completion";
    EXPECT_EQ(rig.supplierExit->onClick.listenerCount(), 1u) << "the exit is bound once";
}

TEST(SupplierPage, AnAutoClickedEntryShowsItsSupplierAtOnce) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    // The entry is placed under the page's item manager and filled in before the rig is activated,
    // so that its data is ready when the page opens. The test never presses the button: AutoClick
    // alone has to bring the name, the detail and the picture onto the screen.
    engine::GameObject& entry =
        w.create("Entry", &rig.supplierPage->getComponentInChildren<DrugItemsManager>(true)->gameObject());
    entry.addComponent<engine::Button>();
    auto& handler = entry.addComponent<DrugSupplierDataHandler>();
    handler.AutoClick = true;
    handler.SupplierName = "Vesna";
    handler.SupplierImage = "suppliers/vesna";
    handler.SupplierDetail = "Grows her own.";
    rig.activate();
    rig.startDealerMode();
    rig.openSupplierPage();
    EXPECT_EQ(rig.supplierScreen->UI.supplierNameTxt->text, "Vesna");
    EXPECT_EQ(rig.supplierScreen->UI.supplierDetail->text, "Grows her own.");
    EXPECT_EQ(rig.supplierScreen->UI.supplierImage->sprite, "suppliers/vesna");
}

} // namespace
