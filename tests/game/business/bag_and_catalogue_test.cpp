// The order generator's bag and catalogue: the first-run defaults, the pending supplier order,
// collecting lines into the bag, the catalogue lookups and unlocks, and what a crash or a restart
// keeps.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/data_manager.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_item_data.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_handler.h"
#include "game/business/drug_supplier.h"
#include "game/business/save_load_data.h"
#include "game/business/ui_drag.h"
#include "tests/game/business/dealer_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace game;
using dealer_test::DealerRig;
using engine::Prefs;

// A collected line: a bag row pointing at its purchase record.
bagItems& rowFor(engine::testing::TestWorld& w, std::shared_ptr<SupplierOrderData> order) {
    // The row sits on an object of its own, outside the supplier's panels, so a test can hand a
    // record straight to SuccesfullyGetDrugFromSupplier without any UI. The world owns the object,
    // so the returned reference must not be used after the world is gone.
    auto& row = w.create("CollectedRow").addComponent<bagItems>();
    row.order = std::move(order);
    return row;
}

// Sets just the drug and the wanted quantity; price and owned quantity keep the defaults of the
// record.
std::shared_ptr<SupplierOrderData> line(DrugItems drug, int wanted) {
    auto order = std::make_shared<SupplierOrderData>();
    order->ItemDrug = drug;
    order->QuantityOfItemPlayerWants = wanted;
    return order;
}

TEST(BagAndCatalogue, TheFirstRunStoresCash200AndABagCapacityOf20) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    // Building the rig must leave both keys unset. This proves that the values read further down
    // were written by activate() and not by the rig.
    EXPECT_FALSE(Prefs::hasKey("cash"));
    EXPECT_FALSE(Prefs::hasKey("BagCapicity"));
    rig.activate();
    EXPECT_EQ(Prefs::getInt("cash"), 200);
    EXPECT_EQ(Prefs::getInt("BagCapicity"), 20);
    EXPECT_TRUE(SaveLoadData::FileCheck());
    rig.startDealerMode();
    rig.openSupplierPage();
    EXPECT_EQ(rig.capacityLabel->text, "20");
}

// The stored values are set before the rig exists and differ from the first-run 200 and 20, so
// writing the defaults again would show up as a changed number.
TEST(BagAndCatalogue, StoredCashAndCapacityAreNotOverwritten) {
    engine::testing::TestWorld w;
    Prefs::setInt("cash", 35);
    Prefs::setInt("BagCapicity", 12);
    DealerRig rig(w);
    rig.activate();
    EXPECT_EQ(Prefs::getInt("cash"), 35);
    EXPECT_EQ(Prefs::getInt("BagCapicity"), 12);
}

// The count is set on the catalogue row directly, in place of clicks on its plus button. The
// second purchase must add to the line of the first, 3 + 4 = 7, instead of adding a second line.
TEST(BagAndCatalogue, TwoBatchesOfTheSameDrugMakeOnePendingLine) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    DrugItemData& row = rig.row(DrugItems::BathSalt);
    row.count = 3;
    rig.generator->BuySupplies(&row);
    row.count = 4;
    rig.generator->BuySupplies(&row);
    ASSERT_EQ(rig.generator->OrderedItems->size(), 1u);
    // Compares pointers: the pending line is the row's own record and not a copy of it. A later
    // purchase through the same row therefore changes the line that is already waiting.
    EXPECT_EQ(rig.generator->OrderedItems->front(), row.item);
    EXPECT_EQ(row.item->QuantityOfItemPlayerWants, 7);
    // Compares the handles and not the contents. Generator and supplier must refer to one list, so
    // that a line removed by one is gone for the other too.
    EXPECT_EQ(rig.supplier->OrderedItems, rig.generator->OrderedItems);
    EXPECT_TRUE(rig.supplier->gameObject().activeSelf());
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 7);
}

// 5 held units and 6 pending ones make 11. The used-up Herion entry stays in the bag with 0 units
// and must add nothing.
TEST(BagAndCatalogue, TheBagCountsHeldAndPendingUnits) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.giveBag(DrugItems::Marijuana, 5);
    rig.giveBag(DrugItems::Herion, 0);
    DrugItemData& row = rig.row(DrugItems::BathSalt);
    row.count = 6;
    rig.generator->BuySupplies(&row);
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 11);
}

// One bag before and after a collection. Both lists are in bag order and are compared in that
// order, so a case also fixes where a new entry lands.
struct CollectCase {
    const char* name;
    std::vector<std::pair<DrugItems, int>> bagBefore;
    DrugItems collected;
    int units;
    std::vector<std::pair<DrugItems, int>> bagAfter;
};

class Collecting : public ::testing::TestWithParam<CollectCase> {};

TEST_P(Collecting, AddsTheLineOnceToTheEntryOfItsDrugOrAppendsOne) {
    const CollectCase& c = GetParam();
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    for (auto [drug, units] : c.bagBefore)
        rig.giveBag(drug, units);
    // The line goes into the generator's list directly and not through BuySupplies, so the
    // supplier has to be given that same list by hand before the collection.
    auto order = line(c.collected, c.units);
    rig.generator->OrderedItems->push_back(order);
    rig.supplier->OrderedItems = rig.generator->OrderedItems;
    engine::LogCapture log;
    rig.generator->SuccesfullyGetDrugFromSupplier(&rowFor(w, order));
    // Copies the bag into plain pairs, which can be compared as a whole with the expected list and
    // are printed in full when they differ.
    std::vector<std::pair<DrugItems, int>> after;
    for (const auto& entry : rig.bag())
        after.emplace_back(entry->ItemDrug, entry->UserOwnedItemQuantity);
    EXPECT_EQ(after, c.bagAfter);
    EXPECT_TRUE(rig.generator->OrderedItems->empty());
    EXPECT_EQ(log.count("SuccessfullyPurchased"), 1u);
    // The collected units have moved to the owned quantity. No bag entry may still carry a wanted
    // quantity, or the same units would be on record twice.
    for (const auto& entry : rig.bag())
        EXPECT_EQ(entry->QuantityOfItemPlayerWants, 0) << drugItemName(entry->ItemDrug);
    // With the pending list empty the total has to equal the held units alone. For
    // OntoTheEntryOfItsDrug that is 2 + 6 = 8.
    EXPECT_EQ(rig.generator->TotalAmountInBag(), [&] {
        int sum = 0;
        for (auto [d, u] : c.bagAfter)
            sum += u;
        return sum;
    }());
}

// The cases cover the ways a line can meet the bag: no entry at all, an entry with units (1 + 5 =
// 6), an entry at zero that is filled again instead of being doubled, and a drug that is missing
// among others and goes to the end. The last argument makes the case name part of the test name,
// so it may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bag, Collecting,
    ::testing::Values(CollectCase{"IntoAnEmptyBag", {}, DrugItems::Herion, 4, {{DrugItems::Herion, 4}}},
                      CollectCase{"OntoTheEntryOfItsDrug",
                                  {{DrugItems::Marijuana, 2}, {DrugItems::BathSalt, 1}},
                                  DrugItems::BathSalt,
                                  5,
                                  {{DrugItems::Marijuana, 2}, {DrugItems::BathSalt, 6}}},
                      CollectCase{"OntoAnUsedUpEntry",
                                  {{DrugItems::Marijuana, 0}},
                                  DrugItems::Marijuana,
                                  3,
                                  {{DrugItems::Marijuana, 3}}},
                      CollectCase{
                          "AfterTheOtherDrugs",
                          {{DrugItems::Marijuana, 2}, {DrugItems::BathSalt, 1}},
                          DrugItems::Herion,
                          2,
                          {{DrugItems::Marijuana, 2}, {DrugItems::BathSalt, 1}, {DrugItems::Herion, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// After the first collection the bag entry and the basket row share one record. Buying again
// writes a new wanted quantity onto the record that already holds the owned units, so owned and
// wanted must be kept apart on it.
TEST(BagAndCatalogue, ABasketRowsRecordThatBecameTheBagEntryIsCountedOnceWhenBoughtAgain) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    DrugItemData& row = rig.row(DrugItems::Marijuana);
    row.count = 3;
    rig.generator->BuySupplies(&row);
    rig.generator->SuccesfullyGetDrugFromSupplier(&rowFor(w, row.item));
    ASSERT_EQ(rig.bag().size(), 1u);
    // Pointer comparison: the bag took over the record itself. The rest of the test depends on
    // this sharing.
    EXPECT_EQ(rig.bag()[0], row.item);
    row.count = 2;
    rig.generator->BuySupplies(&row);
    // 3 owned units plus 2 wanted ones, both read from the same record. Adding the record's full
    // amount once for the bag and once for the pending list would give more than 5.
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 5);
    rig.generator->SuccesfullyGetDrugFromSupplier(&rowFor(w, row.item));
    ASSERT_EQ(rig.bag().size(), 1u);
    // The second collection adds the record to itself: 3 + 2 = 5, still in a single entry.
    EXPECT_EQ(rig.bag()[0]->UserOwnedItemQuantity, 5);
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 5);
}

TEST(BagAndCatalogue, ADrugWithoutACatalogueEntryEarnsOnePerUnitAndKeepsItsPicture) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.generator->drugItems.pop_back(); // no Herion entry
    // Without an entry the profit falls back to 1, not 0, while BathSalt still reads 4 from its
    // own entry.
    EXPECT_EQ(rig.generator->GetProfitValue(DrugItems::Herion), 1);
    EXPECT_EQ(rig.generator->GetProfitValue(DrugItems::BathSalt), 4);
    engine::Image& picture = w.create("Picture").addComponent<engine::Image>();
    // A marker value, so that a lookup without a match can be told apart from one that clears the
    // picture.
    picture.sprite = "unchanged";
    rig.generator->GetItemImage(DrugItems::Herion, &picture);
    EXPECT_EQ(picture.sprite, "unchanged");
    rig.generator->GetItemImage(DrugItems::BathSalt, &picture);
    EXPECT_EQ(picture.sprite, "drugs/bathsalt");
}

// The two lookups treat duplicate entries differently. With a second Marijuana entry at the end,
// the picture comes from that one while the profit stays at the first entry's 2 instead of
// becoming 9. The order of the catalogue therefore matters to both.
TEST(BagAndCatalogue, ThePictureOfTheLastMatchingEntryWins) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.generator->drugItems.push_back({true, DrugItems::Marijuana, "drugs/second", 9});
    engine::Image& picture = w.create("Picture").addComponent<engine::Image>();
    rig.generator->GetItemImage(DrugItems::Marijuana, &picture);
    EXPECT_EQ(picture.sprite, "drugs/second");
    EXPECT_EQ(rig.generator->GetProfitValue(DrugItems::Marijuana), 2) << "the first entry gives the profit";
}

TEST(BagAndCatalogue, UnlockingCountsTheUnlockedEntriesAndRefusesUnknownOnes) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    EXPECT_EQ(rig.generator->GetUnlockDrugItemsRange(), 0);
    rig.generator->UnlockDrugsItem(0);
    rig.generator->UnlockDrugsItem(1);
    // The capture starts after the two valid unlocks, so the message it finds belongs to the
    // refused index.
    engine::LogCapture log;
    rig.generator->UnlockDrugsItem(7);
    EXPECT_TRUE(log.contains("UnlockDrugsItem(7)"));
    // The refused index must leave both the count of unlocked entries and UnlockItemNo at the 2
    // reached before.
    EXPECT_EQ(rig.generator->GetUnlockDrugItemsRange(), 2);
    EXPECT_EQ(rig.generator->UnlockItemNo, 2);
}

// The files of a data directory as they are at this moment: what a crash would leave.
void copyFiles(const std::string& from, const std::string& to) {
    // Subfolders are skipped, so just the files at the top of the data directory reach the copy.
    // The copy call used here throws on failure, which fails the test instead of leaving a partial
    // snapshot unnoticed.
    for (const auto& e : std::filesystem::directory_iterator(from))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), std::filesystem::path(to) / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// Rows without an order are passed over. The result is null when no row shows the drug, which
// callers have to check before dragging.
bagItems* supplierRow(DealerRig& rig, DrugItems drug) {
    for (bagItems* row : rig.supplierBagRows())
        if (row->order && row->order->ItemDrug == drug)
            return row;
    return nullptr;
}

// Plays the hand-over: starts the supplier's task, gives the panel half a second, then drags the
// drug's row onto the drop target that the row itself names. A failed ASSERT leaves this helper
// but not the calling test, so callers check the bag afterwards.
void collect(engine::testing::TestWorld& w, DealerRig& rig, DrugItems drug) {
    rig.supplier->StartTask();
    w.stepSeconds(0.5f);
    bagItems* row = supplierRow(rig, drug);
    ASSERT_NE(row, nullptr) << drugItemName(drug);
    rig.drag(row->gameObject(), row->gameObject().getComponent<UIDrag>()->dropper->gameObject());
    w.stepSeconds(0.4f);
}

// Returns -1 when the bag has no entry for the drug, which keeps that case apart from an entry
// that is used up and holds 0.
int units(DealerRig& rig, DrugItems drug) {
    for (auto& e : rig.bag())
        if (e && e->ItemDrug == drug)
            return e->UserOwnedItemQuantity;
    return -1;
}

TEST(BagAndCatalogue, PaidGoodsOutliveACrashBeforeTheyAreCollectedAndCanBeCollectedAfterIt) {
    engine::testing::TempDir crashed;
    {
        // The first run lives in its own block and its files are copied while it is still running.
        // Whatever its shutdown writes is therefore not in the snapshot, just as after a crash.
        engine::testing::TestWorld w;
        DealerRig rig(w);
        rig.activate();
        rig.startDealerMode();
        rig.openSupplierPage();
        Prefs::setInt("cash", 100);
        rig.plus(DrugItems::BathSalt, 5);
        rig.plus(DrugItems::Herion, 1);
        rig.buy();
        // 5 BathSalt at 2 each and 1 Herion at 4 cost 14, and 100 - 14 = 86.
        EXPECT_EQ(Prefs::getInt("cash"), 86);
        w.step();
        copyFiles(w.dataDir(), crashed.path());
    }
    engine::testing::TestWorld w(crashed.path(), 1.0f / 60.0f);
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    EXPECT_EQ(Prefs::getInt("cash"), 86) << "the cash spent stays spent";
    ASSERT_EQ(rig.generator->OrderedItems->size(), 2u) << "and the goods paid for wait at the supplier";
    EXPECT_EQ((*rig.generator->OrderedItems)[0]->ItemDrug, DrugItems::BathSalt);
    EXPECT_EQ((*rig.generator->OrderedItems)[0]->QuantityOfItemPlayerWants, 5);
    EXPECT_EQ((*rig.generator->OrderedItems)[1]->ItemDrug, DrugItems::Herion);
    EXPECT_EQ((*rig.generator->OrderedItems)[1]->Price, 4);
    // The reloaded pending lines count towards the bag again, 5 + 1 = 6, although nothing has been
    // collected yet.
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 6);
    EXPECT_TRUE(rig.supplier->gameObject().activeSelf());
    collect(w, rig, DrugItems::BathSalt);
    EXPECT_EQ(units(rig, DrugItems::BathSalt), 5);
    // The Herion line is still waiting; collecting one drug must not drop the other.
    EXPECT_EQ(rig.generator->OrderedItems->size(), 1u);
}

// One run gives two snapshots, one after the goods are collected and one after the customer has
// paid. Each is then started as a world of its own, so a save missing at either point shows up
// separately.
TEST(BagAndCatalogue, CollectedGoodsAndAPaidDeliveryOutliveACrashBeforeTheGeneratorIsDisabled) {
    engine::testing::TempDir collected, delivered;
    {
        engine::testing::TestWorld w;
        DealerRig rig(w);
        auto mail = rig.addMail(DrugItems::BathSalt, 3);
        Prefs::setInt("DrugLevel", 2); // the level events unlock BathSalt
        rig.activate();
        rig.startDealerMode();
        rig.openSupplierPage();
        Prefs::setInt("cash", 100);
        rig.plus(DrugItems::BathSalt, 5);
        rig.buy();
        collect(w, rig, DrugItems::BathSalt);
        ASSERT_EQ(units(rig, DrugItems::BathSalt), 5);
        copyFiles(w.dataDir(), collected.path());

        rig.generator->CloseApp();
        rig.openApp();
        rig.generator->OpenCustomerPanel();
        w.step();
        // Accepting the mail takes two steps, opening its row and pressing the accept button. The
        // row is found by its record, because generated mails can be in the list as well.
        for (DrugCustomerHandler* row : rig.mailRows())
            if (row->Item == mail) {
                rig.openMail(*row);
                rig.press(rig.gotIt);
            }
        rig.generator->CloseApp();
        DrugCustomer* customer = rig.customerFor(*mail);
        ASSERT_NE(customer, nullptr);
        customer->StartTask();
        w.stepSeconds(0.3f);
        bagItems* row = rig.customerRow(*customer, DrugItems::BathSalt);
        ASSERT_NE(row, nullptr);
        rig.drag(row->gameObject(), *rig.customerZone(*customer));
        w.stepSeconds(2.6f); // the payout comes two seconds after the drop
        ASSERT_TRUE(mail->IsComplete);
        // The 5 units cost 10, which leaves 90. The 3 delivered ones pay profit plus price, 3 * (4
        // + 2) = 18.
        ASSERT_EQ(Prefs::getInt("cash"), 90 + 18);
        copyFiles(w.dataDir(), delivered.path());
    }
    {
        engine::testing::TestWorld w(collected.path(), 1.0f / 60.0f);
        DealerRig rig(w);
        rig.activate();
        rig.startDealerMode();
        EXPECT_EQ(units(rig, DrugItems::BathSalt), 5);
        EXPECT_TRUE(rig.generator->OrderedItems->empty()) << "collected once, not twice";
        EXPECT_EQ(Prefs::getInt("cash"), 90);
    }
    engine::testing::TestWorld w(delivered.path(), 1.0f / 60.0f);
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    // 5 collected minus 3 delivered leaves 2. Finding 5 here together with 108 cash would mean the
    // payout was saved without the goods handed over.
    EXPECT_EQ(units(rig, DrugItems::BathSalt), 2);
    EXPECT_EQ(Prefs::getInt("cash"), 108);
    ASSERT_FALSE(rig.mails().empty());
    const auto done = std::count_if(rig.mails().begin(), rig.mails().end(),
                                    [](const auto& m) { return m->IsComplete; });
    EXPECT_EQ(done, 1) << "the delivered mail is saved as done, so it cannot be paid again";
}

// The units given before the start exist in memory alone. Disabling the generator at that point
// must not write them; the same step after startDealerMode must. The checks read what LoadData
// returns and not the rig's live bag.
TEST(BagAndCatalogue, DisablingTheGeneratorSavesOnlyOnceTheDealerModeHasStarted) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.giveBag(DrugItems::Herion, 2);
    rig.generator->gameObject().setActive(false);
    EXPECT_TRUE(SaveLoadData::LoadData()->PlayerOwnedItemsContainer->PlayerOwnedItems.empty());
    rig.generator->gameObject().setActive(true);
    rig.startDealerMode();
    rig.generator->gameObject().setActive(false);
    auto saved = SaveLoadData::LoadData();
    ASSERT_EQ(saved->PlayerOwnedItemsContainer->PlayerOwnedItems.size(), 1u);
    EXPECT_EQ(saved->PlayerOwnedItemsContainer->PlayerOwnedItems[0]->UserOwnedItemQuantity, 2);
    EXPECT_FALSE(saved->DataContainerList->Container.empty()) << "the generated mails are saved too";
}

} // namespace
