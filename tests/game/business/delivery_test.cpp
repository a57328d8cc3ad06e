// Deliveries: the customer's hand-over panel listing the bag, dropping the wanted drug on the
// customer's zone, the payout, the completed mail, and the customer leaving.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/data_manager.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_handler.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/ui_drag.h"
#include "tests/game/business/dealer_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using dealer_test::DealerRig;
using engine::LogCapture;
using engine::Prefs;

// Fixture for the hand-over tests. A test starts the mode with saved mails and a bag, accepts a
// mail in the app, closes the app, brings the player to the customer and drags a bag row onto the
// zone. The helpers step the world for the time their own action takes, so later delays have to be
// stepped by the test itself.
class Delivery : public ::testing::Test {
protected:
    // Declared before rig, which is built on a reference to it. Members are constructed in this
    // order and destroyed in reverse, so the world outlives the rig.
    engine::testing::TestWorld w;
    DealerRig rig{w};

    // Saved mails (newest last in the list given), the bag, and the app opened.
    void start(std::initializer_list<std::pair<DrugItems, int>> mails,
               std::initializer_list<std::pair<DrugItems, int>> bag) {
        // A mail added later goes in front of the earlier ones, so rig.mails().back() is the first
        // mail of this list, and mails()[2] is too when three are given and none is generated.
        for (auto [drug, quantity] : mails)
            rig.addMail(drug, quantity);
        for (auto [drug, units] : bag)
            rig.giveBag(drug, units);
        // Mails and bag are in place before activation, so the mode starts with them as its saved
        // data.
        rig.activate();
        // The level events unlock what the mails ask for.
        Prefs::setInt("DrugLevel", 2);
        rig.startDealerMode();
        rig.openApp();
    }

    // Accepts a mail through the app and returns the customer sent for it. The app must be open
    // and the bag must cover the order, because Got It refuses an order that stock cannot meet.
    // Rows are matched by mail pointer, so two mails with the same drug and quantity stay
    // distinct.
    DrugCustomer& accept(const std::shared_ptr<CustomerOrderData>& mail) {
        for (DrugCustomerHandler* row : rig.mailRows())
            if (row->Item == mail) {
                rig.openMail(*row);
                rig.press(rig.gotIt);
            }
        DrugCustomer* customer = rig.customerFor(*mail);
        EXPECT_NE(customer, nullptr);
        return *customer;
    }

    // The player reaches the customer: the panel opens and lists the bag.
    void reach(DrugCustomer& customer) {
        customer.StartTask();
        // The wait grows with the bag, 0.1 s for each entry plus 0.2 s to spare. Three entries
        // give 0.5 s.
        w.stepSeconds(0.1f * static_cast<float>(rig.bag().size()) + 0.2f);
    }

    // Drops the row of one drug on the customer's zone and waits until the row is back. A missing
    // row ends this helper but not the calling test, as a fatal assertion returns from its own
    // function alone.
    void hand(DrugCustomer& customer, DrugItems drug) {
        bagItems* row = rig.customerRow(customer, drug);
        ASSERT_NE(row, nullptr) << drugItemName(drug);
        rig.drag(row->gameObject(), *rig.customerZone(customer));
        w.stepSeconds(0.5f); // held 0.2 s, back home in 0.3 s
    }

    // First bag entry of a drug, or null if the bag has none. The tests dereference the result
    // directly, so they ask for drugs they put in the bag.
    std::shared_ptr<SupplierOrderData> entry(DrugItems drug) {
        for (auto& e : rig.bag())
            if (e->ItemDrug == drug)
                return e;
        return nullptr;
    }
};

// Follows one delivery through its three moments: the drop changes stock and amounts, about two
// seconds later the order completes and pays, and about three seconds after that the customer
// leaves.
TEST_F(Delivery, ThreeBathSaltFromFivePayEighteenAndLeaveTwo) {
    // Three open mails keep the mode from generating more, so the list holds exactly these.
    start({{DrugItems::BathSalt, 3}, {DrugItems::Marijuana, 1}, {DrugItems::Marijuana, 1}},
          {{DrugItems::BathSalt, 5}});
    auto mail = rig.mails().back();
    DrugCustomer& customer = accept(mail);
    rig.generator->CloseApp();
    reach(customer);
    EXPECT_TRUE(customer.Panel->activeSelf());
    EXPECT_TRUE(rig.generator->IsInteracting);
    EXPECT_EQ(customer.CustomerRequiredQuantityTxt->text, "3");
    EXPECT_EQ(customer.ItemName->text, "BathSalt");
    EXPECT_EQ(customer.GivedQuantityTxt->text, "0");
    // Created after the panel has opened, so it captures the lines logged from the drop onwards.
    LogCapture log;
    const int cashBefore = Prefs::getInt("cash");
    hand(customer, DrugItems::BathSalt);
    // The stock falls at the drop, 5 - 3 = 2, without waiting for the order to complete.
    EXPECT_EQ(entry(DrugItems::BathSalt)->UserOwnedItemQuantity, 2);
    EXPECT_EQ(customer.GivedQuantityTxt->text, "3");
    EXPECT_EQ(rig.customerRow(customer, DrugItems::BathSalt)->ItemQuantity->text, "2");
    // Three units at 4 profit and 2 actual amount each give 12 and 6, together 18.
    EXPECT_EQ(customer.profitAmount, 12);
    EXPECT_EQ(customer.ActualAmount, 6);
    EXPECT_EQ(customer.TotalAmount, 18);
    EXPECT_TRUE(log.contains("18ProfitAmount"));
    EXPECT_EQ(rig.plays(rig.errorClip), 0);
    EXPECT_FALSE(mail->IsComplete) << "completed two seconds after the drop";

    // With the 0.5 s already stepped in hand(), this passes the two-second mark of the completion.
    w.stepSeconds(2.0f);
    EXPECT_TRUE(mail->IsComplete);
    EXPECT_FALSE(customer.IsCustomerDeployed);
    EXPECT_FALSE(customer.Panel->activeSelf());
    EXPECT_TRUE(rig.customerRows(customer).empty());
    // The sum accepts whichever of the three completion counters went up, as long as exactly one
    // did, and once.
    EXPECT_EQ(rig.customerCompletes[0] + rig.customerCompletes[1] + rig.customerCompletes[2], 1);
    EXPECT_EQ(Prefs::getInt("cash"), cashBefore + 18);
    EXPECT_EQ(rig.generator->totalProfitAmount, 18);
    EXPECT_TRUE(rig.generator->CurrentActiveOrders->empty());
    // The order is done, yet the customer is still standing there and the interaction still counts
    // as running. Both end together after the next wait.
    EXPECT_TRUE(customer.gameObject().activeSelf());
    EXPECT_TRUE(rig.generator->IsInteracting);

    w.stepSeconds(3.05f);
    EXPECT_FALSE(customer.gameObject().activeSelf());
    EXPECT_FALSE(rig.generator->IsInteracting);
}

// A wrong drop costs nothing and leaves the order open, so the right drug can still be handed over
// in the same panel.
TEST_F(Delivery, AWrongDrugPlaysTheErrorOnceAndTheRightOneNone) {
    start({{DrugItems::Herion, 2}},
          {{DrugItems::Marijuana, 3}, {DrugItems::BathSalt, 3}, {DrugItems::Herion, 3}});
    DrugCustomer& customer = accept(rig.mails().back());
    rig.generator->CloseApp();
    reach(customer);
    // The panel lists the whole bag, not just the wanted drug, which is what makes a wrong drop
    // possible.
    ASSERT_EQ(rig.customerRows(customer).size(), 3u);
    hand(customer, DrugItems::BathSalt);
    EXPECT_EQ(rig.plays(rig.errorClip), 1);
    EXPECT_EQ(entry(DrugItems::BathSalt)->UserOwnedItemQuantity, 3);
    EXPECT_EQ(customer.GivedCount, 0);
    EXPECT_TRUE(
        rig.customerRow(customer, DrugItems::BathSalt)->gameObject().getComponent<UIDrag>()->IsReached)
        << "the wrong row goes back locked";
    EXPECT_TRUE(customer.Panel->activeSelf()) << "the panel stays open for another drop";
    hand(customer, DrugItems::Herion);
    EXPECT_EQ(rig.plays(rig.errorClip), 1);
    EXPECT_EQ(entry(DrugItems::Herion)->UserOwnedItemQuantity, 1);
    // GivedCount goes up by one for the hand-over, although two units left the bag (3 - 2 = 1).
    EXPECT_EQ(customer.GivedCount, 1);
}

// An entry with zero units still gets a row with its drag switched on, so the listing must not
// filter by quantity.
TEST_F(Delivery, AnEmptyBagEntryIsListedAndItsRowCanBeDragged) {
    start({{DrugItems::Marijuana, 2}}, {{DrugItems::Herion, 0}, {DrugItems::Marijuana, 2}});
    DrugCustomer& customer = accept(rig.mails().back());
    rig.generator->CloseApp();
    reach(customer);
    bagItems* empty = rig.customerRow(customer, DrugItems::Herion);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ItemQuantity->text, "0");
    EXPECT_TRUE(empty->gameObject().getComponent<UIDrag>()->enabled());
    hand(customer, DrugItems::Herion);
    EXPECT_TRUE(empty->gameObject().getComponent<UIDrag>()->IsReached) << "it was dragged onto the zone";
}

// Two orders run at once, and completing one must not touch the mail, the customer or the active
// entry of the other.
TEST_F(Delivery, DeliveringOneOfTwoOrdersLeavesTheOtherCustomerWaiting) {
    start({{DrugItems::Marijuana, 1}, {DrugItems::BathSalt, 2}, {DrugItems::Marijuana, 1}},
          {{DrugItems::Marijuana, 4}, {DrugItems::BathSalt, 4}});
    // Newest first, index 2 is the first mail given and index 1 the second. The three open mails
    // keep a generated one from shifting these positions.
    auto bathSalt = rig.mails()[1];
    auto marijuana = rig.mails()[2];
    DrugCustomer& first = accept(marijuana);
    DrugCustomer& second = accept(bathSalt);
    // Everything below depends on the orders having gone to two different customers.
    ASSERT_NE(&first, &second);
    rig.generator->CloseApp();
    reach(first);
    hand(first, DrugItems::Marijuana);
    // Together with the 0.5 s in hand() this is 5.7 s, past both the completion and the first
    // customer's departure.
    w.stepSeconds(5.2f);
    EXPECT_TRUE(marijuana->IsComplete);
    EXPECT_FALSE(bathSalt->IsComplete);
    EXPECT_TRUE(second.IsCustomerDeployed);
    EXPECT_TRUE(second.gameObject().activeSelf());
    ASSERT_EQ(rig.generator->CurrentActiveOrders->size(), 1u);
    EXPECT_EQ(rig.generator->CurrentActiveOrders->front()->Item, bathSalt);
}

TEST_F(Delivery, TheDeliveredMailReadsCompletedInGreenThoughTheAppIsClosed) {
    start({{DrugItems::Marijuana, 2}, {DrugItems::Marijuana, 1}, {DrugItems::Marijuana, 1}},
          {{DrugItems::Marijuana, 2}});
    auto mail = rig.mails().back();
    // The row is looked up before the order is accepted and kept, so the checks at the end read
    // the same row after the app has closed.
    DrugCustomerHandler* row = nullptr;
    for (DrugCustomerHandler* r : rig.mailRows())
        if (r->Item == mail)
            row = r;
    DrugCustomer& customer = accept(mail);
    rig.generator->CloseApp();
    reach(customer);
    hand(customer, DrugItems::Marijuana);
    // Long enough for the completion, which has to repaint the row and the detail view while the
    // main page is inactive.
    w.stepSeconds(2.1f);
    EXPECT_FALSE(rig.mainPage->gameObject().activeSelf());
    EXPECT_EQ(row->StatusImage->color.g, 1.0f);
    // Full green and no red tell the completed colour from the yellow of an accepted order, which
    // has full red.
    EXPECT_EQ(row->StatusImage->color.r, 0.0f);
    EXPECT_EQ(rig.orderLine->text, "Order Is Compeleted");
    EXPECT_FALSE(rig.gotIt->gameObject().activeSelf());
}

TEST_F(Delivery, TwoRowsArrivingTogetherAreEachHandledWithTheirOwnRow) {
    start({{DrugItems::BathSalt, 1}}, {{DrugItems::Marijuana, 3}, {DrugItems::BathSalt, 3}});
    DrugCustomer& customer = accept(rig.mails().back());
    rig.generator->CloseApp();
    reach(customer);
    std::vector<DrugItems> received;
    // Records the drug of each row as the zone reports it, so a row mistaken for the other would
    // show in the list.
    customer.CustomerCollector->OnDropItem.addListener(
        [&received](engine::Ref<bagItems> row) { received.push_back(row->order->ItemDrug); });
    bagItems* wrong = rig.customerRow(customer, DrugItems::Marijuana);
    bagItems* right = rig.customerRow(customer, DrugItems::BathSalt);
    rig.drag(wrong->gameObject(), *rig.customerZone(customer), 0.1f);
    rig.drag(right->gameObject(), *rig.customerZone(customer), 0.1f); // the first one still moves back
    w.stepSeconds(0.6f);
    // Both the rows and their order count: the wrong drug arrived first, and the second drop must
    // not be lost or credited to the first row.
    EXPECT_EQ(received, (std::vector<DrugItems>{DrugItems::Marijuana, DrugItems::BathSalt}));
    EXPECT_EQ(rig.plays(rig.errorClip), 1);
    EXPECT_EQ(entry(DrugItems::BathSalt)->UserOwnedItemQuantity, 2);
    EXPECT_EQ(entry(DrugItems::Marijuana)->UserOwnedItemQuantity, 3);
}

// Pays once even when the task is started again and the same row is deducted again before the
// completion.
TEST_F(Delivery, AFinishedHandOverIsNotPaidTwice) {
    start({{DrugItems::BathSalt, 1}}, {{DrugItems::BathSalt, 3}});
    DrugCustomer& customer = accept(rig.mails().back());
    rig.generator->CloseApp();
    reach(customer);
    hand(customer, DrugItems::BathSalt);
    // Read after the drop but before the payout, since the cash arrives with the completion. The
    // full amount is therefore still to come.
    const int cash = Prefs::getInt("cash");
    // Reaching the customer again while the hand-over closes, or a second drop, change nothing.
    customer.StartTask();
    // Calls the deduction directly with the row already handed over, without going through a drag.
    customer.Deducting(rig.customerRow(customer, DrugItems::BathSalt));
    w.stepSeconds(2.2f);
    EXPECT_EQ(entry(DrugItems::BathSalt)->UserOwnedItemQuantity, 2);
    // One unit brings 4 + 2 = 6. A second payment would make it 12, and a second deduction would
    // leave 1 unit instead of 2.
    EXPECT_EQ(Prefs::getInt("cash"), cash + 1 * 4 + 1 * 2);
}

// A customer is free again once the order completes, some three seconds before it leaves. If it
// gets a new order in between, the departure of the old one must not take it away.
TEST_F(Delivery, ACustomerDeployedAgainBeforeLeavingStaysForTheNewOrder) {
    start({{DrugItems::Marijuana, 1}}, {{DrugItems::Marijuana, 4}});
    DrugCustomer& customer = accept(rig.mails().back());
    // Only this customer is free once it has handed over.
    for (DrugCustomer* c : rig.customers)
        if (c != &customer)
            c->IsCustomerDeployed = true;
    rig.generator->CloseApp();
    reach(customer);
    hand(customer, DrugItems::Marijuana);
    // About 2.6 s after the drop: the order is complete and the customer free, but it has not left
    // yet.
    w.stepSeconds(2.1f);
    ASSERT_FALSE(customer.IsCustomerDeployed);
    rig.openApp();
    // Ends up as the last listed mail that is still open. The delivered one is skipped because it
    // is complete.
    DrugCustomerHandler* fresh = nullptr;
    for (DrugCustomerHandler* r : rig.mailRows())
        if (!r->Item->IsComplete)
            fresh = r;
    ASSERT_NE(fresh, nullptr);
    // Rewritten to one unit of Marijuana, so the 4 - 1 = 3 units left cover it whatever the mail
    // asked for.
    fresh->Item->drugType = DrugItems::Marijuana;
    fresh->Item->QuantityOfItemCustomerWants = 1;
    rig.openMail(*fresh);
    rig.press(rig.gotIt);
    ASSERT_EQ(rig.customerFor(*fresh->Item), &customer);
    // Runs past the moment at which the customer would have left after the first order.
    w.stepSeconds(3.5f);
    EXPECT_TRUE(customer.gameObject().activeSelf());
    EXPECT_TRUE(customer.IsCustomerDeployed);
}

TEST_F(Delivery, NotEnoughStockForTheWantedQuantityChangesNothing) {
    start({{DrugItems::Marijuana, 3}}, {{DrugItems::Marijuana, 1}});
    auto mail = rig.mails().back();
    // An order accepted by other means than Got It, so that stock is short at the hand-over.
    DrugCustomer& customer = *rig.customers[0];
    // These three lines stand in for the acceptance: the customer is shown, marked as taken and
    // given its mail, while the bag holds 1 of the 3 units wanted.
    customer.gameObject().setActive(true);
    customer.IsCustomerDeployed = true;
    customer.ItemNeeded = mail;
    rig.generator->CloseApp();
    reach(customer);
    LogCapture log;
    hand(customer, DrugItems::Marijuana);
    EXPECT_TRUE(log.contains("You dont Have Enough Supplies"));
    EXPECT_EQ(entry(DrugItems::Marijuana)->UserOwnedItemQuantity, 1);
    // Passes the two-second mark, so a completion wrongly started by the drop would show here.
    w.stepSeconds(2.2f);
    EXPECT_FALSE(mail->IsComplete);
}

} // namespace
