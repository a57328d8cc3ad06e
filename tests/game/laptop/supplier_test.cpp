// The supplier's stall: the ordered goods listed as bag rows with slots of their own, collecting
// by dragging a row onto its slot (the goods counter moves into the carried units), what a second
// visit lists, goods that stay safe when the stall goes away midway, and the tutorial counter.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/dropper.h"
#include "game/business/ui_drag.h"
#include "game/laptop/counter_for_toturial.h"
#include "game/laptop/supplier.h"
#include "tests/game/laptop/laptop_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using engine::GameObject;
using engine::Prefs;
using laptop_test::LaptopRig;

// Each test gets a fresh world and rig with the rig's goods record already in the ordered list, so
// a test only has to store a counter and open the stall.
class Stall : public ::testing::Test {
protected:
    // Members are constructed in the order they are declared, so the world must stay above the rig
    // that is built from it.
    engine::testing::TestWorld w;
    LaptopRig rig{w};

    void SetUp() override {
        rig.activate();
        rig.ordered->Container.push_back(rig.goods);
    }

    // The 0.3 s lets the list place the rows and switch their dragging on. A drag straight after
    // StartTask would meet a disabled UIDrag, as the first test shows.
    void visit() {
        rig.supplier->StartTask();
        w.stepSeconds(0.3f);
    }
    // Goes through the row's own UIDrag, so with several rows listed the result is still the slot
    // of the row passed in. The row must already have a dropper assigned.
    GameObject& slotOf(bagItems& row) {
        return row.gameObject().getComponent<UIDrag>()->dropper->gameObject();
    }
};

TEST_F(Stall, EachOrderedRecordWithGoodsWaitingIsListedWithItsOwnSlot) {
    Prefs::setInt("MarijuanaItemsToBeDelivered", 3);
    rig.supplier->StartTask();
    EXPECT_TRUE(rig.stallPanel->activeSelf());
    auto rows = rig.stallBagRows();
    ASSERT_EQ(rows.size(), 1u);
    // No step has run since StartTask, so this sees the row before the list has laid it out. Its
    // texts and picture are already filled in, only dragging waits.
    EXPECT_FALSE(rows[0]->gameObject().getComponent<UIDrag>()->enabled()) << "not before the list placed it";
    EXPECT_EQ(rows[0]->ItemName->text, "Marijuana");
    EXPECT_EQ(rows[0]->ItemQuantity->text, "3");
    EXPECT_EQ(rows[0]->ItemImage->sprite, "Disc");
    EXPECT_EQ(rows[0]->order, nullptr) << "the laptop's rows stand for no phone purchase";
    w.stepSeconds(0.15f);
    auto* drag = rows[0]->gameObject().getComponent<UIDrag>();
    EXPECT_TRUE(drag->enabled());
    EXPECT_EQ(drag->dropper.get(), rig.supplier->Drop.get());
    EXPECT_EQ(rig.supplier->BagItem.get(), rows[0]);
    EXPECT_EQ(rig.supplier->item.get(), rig.goods.get());
}

TEST_F(Stall, CollectingMovesTheCounterIntoTheCarriedUnitsAndCompletesAfterThePanelCloses) {
    Prefs::setInt("MarijuanaItemsToBeDelivered", 5);
    Prefs::setInt("MarijuanaUserOwnedItemQuantity", 2);
    // The record holds the carried units as well as the stored preference, so both start at 2.
    // With 5 waiting, both must end at 7.
    rig.goods->UserOwnedItemQuantity = 2;
    visit();
    bagItems& row = *rig.stallBagRows().at(0);
    rig.drag(row.gameObject(), slotOf(row));
    w.stepSeconds(0.4f); // settled on the slot
    EXPECT_TRUE(rig.supplier->isClosing());
    EXPECT_EQ(LaptopRig::counter(), 5) << "nothing moves before the panel closes";
    // With the 0.4 s above this makes 2.2 s since the drag returned, which is past the move of the
    // goods but before the completion event, so the two can be checked apart.
    w.stepSeconds(1.8f); // two seconds after the drop
    EXPECT_TRUE(rig.stallBagRows().empty());
    EXPECT_EQ(LaptopRig::counter(), 0);
    EXPECT_EQ(LaptopRig::carried(), 7);
    EXPECT_EQ(rig.goods->UserOwnedItemQuantity, 7);
    ASSERT_EQ(rig.owned->Container.size(), 1u);
    EXPECT_EQ(rig.owned->Container[0].get(), rig.goods.get());
    EXPECT_EQ(rig.supplierCompletes, 0);
    w.stepSeconds(1.1f);
    EXPECT_FALSE(rig.stallPanel->activeSelf()) << "hidden once its fade is done";
    EXPECT_EQ(rig.supplierCompletes, 1);
    // The extra two seconds would show an event that is raised again while the panel is hidden.
    w.stepSeconds(2.0f);
    EXPECT_EQ(rig.supplierCompletes, 1);

    // Collected once: the owned list still holds the record once.
    Prefs::setInt("MarijuanaItemsToBeDelivered", 1);
    visit();
    bagItems& again = *rig.stallBagRows().at(0);
    rig.drag(again.gameObject(), slotOf(again));
    // Runs the whole collection in one go: the first one had completed by 0.4 + 1.8 + 1.1 = 3.3 s.
    // One more unit on top of 7 gives 8.
    w.stepSeconds(3.5f);
    EXPECT_EQ(rig.owned->Container.size(), 1u);
    EXPECT_EQ(LaptopRig::carried(), 8);
    EXPECT_EQ(rig.supplierCompletes, 2);
}

TEST_F(Stall, ARowDroppedOnAnotherRowsSlotGlidesHomeAndNothingCloses) {
    // Two records listed at once (a second type to come, or a record authored twice).
    auto second = std::make_shared<ItemCreator>();
    // The second record is a plain default one. Only one counter is stored, yet both records get a
    // row.
    engine::AssetRef<ItemCreator> other;
    other.ptr = second;
    rig.ordered->Container.push_back(other);
    Prefs::setInt("MarijuanaItemsToBeDelivered", 2);
    visit();
    auto rows = rig.stallBagRows();
    ASSERT_EQ(rows.size(), 2u);
    // Read after visit(), when the list has placed the row, so this is the position a refused row
    // has to return to.
    const engine::Vec3 home = rows[0]->transform().position();
    rig.drag(rows[0]->gameObject(), slotOf(*rows[1]));
    w.stepSeconds(0.6f);
    EXPECT_NEAR(rows[0]->transform().position().x, home.x, 0.5f);
    EXPECT_NEAR(rows[0]->transform().position().y, home.y, 0.5f);
    EXPECT_FALSE(rig.supplier->isClosing());
    // Longer than the two seconds after which a collection moves the goods, so a close that had
    // started unnoticed would change the counter here.
    w.stepSeconds(3.0f);
    EXPECT_EQ(LaptopRig::counter(), 2);
    EXPECT_EQ(rig.supplierCompletes, 0);
}

TEST_F(Stall, ASecondVisitListsTheGoodsOnceAndAnEmptyCounterListsNothing) {
    Prefs::setInt("MarijuanaItemsToBeDelivered", 2);
    visit();
    // Opened again without collecting anything: the rows of the first visit must be replaced, not
    // added to.
    visit();
    EXPECT_EQ(rig.stallBagRows().size(), 1u);

    Prefs::setInt("MarijuanaItemsToBeDelivered", 0);
    visit();
    EXPECT_TRUE(rig.stallBagRows().empty());
    EXPECT_TRUE(rig.stallPanel->activeSelf());
    // Well beyond the 3.3 s in which a real collection completes, so a completion that was merely
    // late would still be caught.
    w.stepSeconds(5.0f);
    EXPECT_EQ(rig.supplierCompletes, 0) << "an empty panel never completes";

    rig.ordered->Container.clear();
    visit();
    EXPECT_TRUE(rig.stallBagRows().empty());
    EXPECT_EQ(rig.supplierCompletes, 0);
}

TEST_F(Stall, AStallSwitchedOffWhileClosingKeepsTheGoodsInTheCounter) {
    Prefs::setInt("MarijuanaItemsToBeDelivered", 4);
    visit();
    bagItems& row = *rig.stallBagRows().at(0);
    rig.drag(row.gameObject(), slotOf(row));
    w.stepSeconds(1.0f);
    // One second after the drag the stall is already closing but the goods have not moved yet, as
    // they do so only about two seconds after the drop. Switching off here must leave all 4 units
    // in the counter, with none carried and none lost.
    rig.supplier->gameObject().setActive(false);
    w.stepSeconds(3.0f);
    EXPECT_EQ(LaptopRig::counter(), 4);
    EXPECT_EQ(LaptopRig::carried(), 0);
    EXPECT_EQ(rig.supplierCompletes, 0);
    // Back again, the goods can still be collected.
    rig.supplier->gameObject().setActive(true);
    visit();
    bagItems& again = *rig.stallBagRows().at(0);
    rig.drag(again.gameObject(), slotOf(again));
    w.stepSeconds(3.5f);
    EXPECT_EQ(LaptopRig::carried(), 4);
}

TEST(CounterForToturial, RaisesItsEventAtTheCountAndOnEveryIncrementAfterAndNeverGoesBelow0) {
    engine::testing::TestWorld w;
    auto& counter = w.create("Tutorial").addComponent<CounterForToturial>();
    int done = 0;
    counter.OnCountDone.addListener([&] { ++done; });
    counter.DecrementInCounter();
    EXPECT_EQ(counter.TempCount, 0);
    // Running total of events after each increment: the third is the first to raise one, and the
    // fourth raises another.
    const int expected[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        counter.IncrementInCounter();
        EXPECT_EQ(done, expected[i]) << "increment " << i + 1;
    }
    // Four increments from 0 give 4, and one decrement leaves 3. Had the very first decrement gone
    // to -1, this would be 2.
    counter.DecrementInCounter();
    EXPECT_EQ(counter.TempCount, 3);
}

} // namespace
