// Mail orders: the start of the dealer mode, generating, numbering, listing and pruning mails,
// the phone app's pages, the detail view, acceptance with its refusals, and the customer an
// accepted order goes to.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/data_manager.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_handler.h"
#include "game/business/drug_customer_manager.h"
#include "game/business/drug_customer_order_generator.h"
#include "tests/game/business/dealer_rig.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace game;
using dealer_test::DealerRig;
using engine::Color;
using engine::LogCapture;
using engine::Prefs;

// Compares all four channels with a tolerance of 0.0001, which absorbs float rounding but is far
// below one 8-bit step, 1/255 or about 0.004.
bool sameColour(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

const Color kGreen{0, 1, 0, 1};
// Colour of an accepted order's status, about (1, 0.922, 0.016).
const Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

// Fixture for the mail tests. Saved mails are added before the mode starts, and the rows are then
// opened and accepted as a player would, by a click on the row and a press of Got It.
class MailOrders : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    DealerRig rig{w};

    // Starts the mode with these saved mails and opens the app; the rows are then clickable.
    void startWithMails(std::initializer_list<std::tuple<DrugItems, int, bool>> saved) {
        // The third value marks a mail as already delivered. With an empty list the mode starts
        // with whatever a test added itself, which lets it keep the pointers to its mails.
        for (auto [drug, quantity, complete] : saved)
            rig.addMail(drug, quantity, complete);
        rig.activate();
        rig.startDealerMode();
        rig.openApp();
    }

    // Row showing exactly this mail, compared by pointer, or null if the list has none.
    DrugCustomerHandler* rowOf(const std::shared_ptr<CustomerOrderData>& mail) {
        for (DrugCustomerHandler* row : rig.mailRows())
            if (row->Item == mail)
                return row;
        return nullptr;
    }

    // Opens the mail and presses Got It without checking the outcome, so the same helper serves
    // for orders that are refused.
    void accept(DrugCustomerHandler& row) {
        rig.openMail(row);
        rig.press(rig.gotIt);
    }
};

// With nothing saved, the start generates one or two mails, so the checks are written against the
// actual count.
TEST_F(MailOrders, TheFirstStartListsOneOrTwoNewMailsNumberedFromOne) {
    rig.activate();
    rig.startDealerMode();
    const auto& mails = rig.mails();
    ASSERT_TRUE(mails.size() == 1 || mails.size() == 2) << mails.size();
    EXPECT_EQ(rig.data->Data->DataContainerList->TotalMailsCounter, static_cast<int>(mails.size()));
    for (std::size_t i = 0; i < mails.size(); ++i) {
        // The newest mail is in front with the highest number: two mails read 2, 1.
        EXPECT_EQ(mails[i]->Index, static_cast<int>(mails.size() - i)) << "newest first";
        EXPECT_GE(mails[i]->QuantityOfItemCustomerWants, 1);
        EXPECT_LE(mails[i]->QuantityOfItemCustomerWants, 5);
        EXPECT_EQ(mails[i]->drugType, DrugItems::Marijuana) << "only Marijuana is unlocked at level 0";
    }
    const auto rows = rig.mailRows();
    ASSERT_EQ(rows.size(), mails.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->Item, mails[i]) << "the list shows the newest first";
    EXPECT_TRUE(rig.msgIcon->activeSelf());
    EXPECT_EQ(rig.unreadCount->text, std::to_string(mails.size())) << "the badge counts the new mails";
    // The alert appears about one second after the start, later than the badge.
    w.stepSeconds(1.05f);
    EXPECT_TRUE(rig.mailAlert->activeSelf());
    EXPECT_EQ(rig.mailAlertText->text, "You have " + std::to_string(mails.size()) + " new Mails");
    // Opening the app counts as reading the mails, so the badge goes and the unread count returns
    // to zero.
    rig.openApp();
    EXPECT_FALSE(rig.msgIcon->activeSelf());
    EXPECT_EQ(rig.generator->unreadMails(), 0);
}

TEST_F(MailOrders, EveryMailGetsASenderNameFromTheAuthoredList) {
    startWithMails({{DrugItems::Marijuana, 1, false}, {DrugItems::Marijuana, 2, false}});
    const std::set<std::string> names{"Dex", "Mara", "Jules", "Ossie"};
    for (DrugCustomerHandler* row : rig.mailRows()) {
        auto* sender = row->Btn->gameObject().getComponentInChildren<engine::Text>(true);
        EXPECT_TRUE(names.count(sender->text)) << sender->text;
    }
}

// Three open mails are the limit at which the start generates none, so there is no badge either.
TEST_F(MailOrders, NoMailIsGeneratedWithThreeOpenMails) {
    startWithMails({{DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 2, false},
                    {DrugItems::Marijuana, 3, false}});
    EXPECT_EQ(rig.mails().size(), 3u);
    EXPECT_EQ(rig.mailRows().size(), 3u);
    EXPECT_EQ(rig.generator->NonCompletedEmails, 3);
    EXPECT_FALSE(rig.msgIcon->activeSelf());
}

TEST_F(MailOrders, SavedMailsGetRowsOncePerLoad) {
    startWithMails({{DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 2, false},
                    {DrugItems::Marijuana, 3, false}});
    // Refreshing again must not build the rows a second time, or the list would show six or nine
    // of them.
    rig.generator->RefreshData();
    rig.generator->RefreshData();
    EXPECT_EQ(rig.mailRows().size(), 3u);
    EXPECT_TRUE(rig.generator->IsLoadedData);
}

TEST_F(MailOrders, ARefreshPrunesAtMostFiveOfTheNewestDeliveredMailsAboveTen) {
    // Newest first: 11 mails, 7 of them complete (the ones marked true).
    const bool complete[11] = {false, true, true, false, true, true, true, false, true, false, true};
    // Added from the oldest to the newest, because a mail added later goes to the front. Entry 0
    // of the table ends up first in the list.
    for (int i = 10; i >= 0; --i)
        rig.addMail(DrugItems::Marijuana, 1, complete[i]);
    rig.activate();
    std::vector<int> expected;
    int removed = 0;
    // Works out the survivors by the same rule. Entries 1, 2, 4, 5 and 6 go, and the limit of five
    // spares the complete ones at 8 and 10, which leaves the numbers 11, 8, 4, 3, 2, 1.
    for (int i = 0; i < 11; ++i) {
        // Entry 0 is the newest of 11 mails and has number 11, entry 10 has number 1.
        const int index = 11 - i;
        if (complete[i] && removed < 5)
            ++removed;
        else
            expected.push_back(index);
    }
    rig.generator->RemoveExtraMails();
    std::vector<int> left;
    for (const auto& m : rig.mails())
        left.push_back(m->Index);
    EXPECT_EQ(left, expected);
    ASSERT_EQ(left.size(), 6u);
    // Two delivered mails are still in the list, but the count decides first whether anything is
    // pruned.
    rig.generator->RemoveExtraMails();
    EXPECT_EQ(rig.mails().size(), 6u) << "six mails are not above ten";
}

TEST_F(MailOrders, TheAppOpensWithItsSplashAndThenTheMainPage) {
    rig.activate();
    rig.startDealerMode();
    rig.generator->OpenApp();
    EXPECT_TRUE(rig.generator->IsAppOpened);
    EXPECT_EQ(rig.plays(rig.appClip), 1);
    // Checked before time passes: both pages are already active, and the main page is hidden just
    // by its alpha of zero.
    EXPECT_TRUE(rig.splash->gameObject().activeSelf());
    EXPECT_TRUE(rig.mainPage->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(rig.mainPage->alpha, 0.0f);
    // The splash has faded in fully by now, and the main page must not show through yet.
    w.stepSeconds(0.6f);
    EXPECT_NEAR(rig.splash->alpha, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rig.mainPage->alpha, 0.0f);
    // 2.1 s after opening, the main page has taken over and the splash is inactive, not merely
    // transparent.
    w.stepSeconds(1.5f);
    EXPECT_NEAR(rig.mainPage->alpha, 1.0f, 1e-4f);
    EXPECT_FALSE(rig.splash->gameObject().activeSelf());
    rig.generator->CloseApp();
    EXPECT_FALSE(rig.mainPage->gameObject().activeSelf());
    EXPECT_FALSE(rig.generator->IsAppOpened);
}

TEST_F(MailOrders, AClickOnAMailShowsTheCustomerPageItsStateAndItsDetails) {
    startWithMails({{DrugItems::BathSalt, 4, false}});
    rig.giveBag(DrugItems::BathSalt, 6);
    // Shown beforehand, so that the click has a supplier page to hide.
    rig.generator->UI.SupplierPanel->setActive(true);
    DrugCustomerHandler* row = rowOf(rig.mails().back());
    ASSERT_NE(row, nullptr);
    // Earlier clicks may have played the sound, so the test compares with the count before this
    // one.
    const int clicks = rig.plays(rig.clickClip);
    rig.openMail(*row);
    EXPECT_TRUE(rig.customerPage->activeSelf());
    EXPECT_FALSE(rig.supplierPage->activeSelf());
    EXPECT_EQ(rig.plays(rig.clickClip), clicks + 1);
    EXPECT_EQ(rig.generator->CurrentSelectedOrder.get(), row);
    EXPECT_TRUE(rig.gotIt->gameObject().activeSelf());
    EXPECT_FALSE(rig.orderLine->gameObject().activeSelf());
    EXPECT_EQ(rig.statusText->text, "");
    // Shows what the bag holds, 6, and not the 4 the mail asks for.
    EXPECT_EQ(rig.stockText->text, "You have 6 BathSalt");
    EXPECT_EQ(rig.detail->OwnedRequiredItemQuantity, 6);
    EXPECT_EQ(rig.detail->data.get(), row);
    EXPECT_FALSE(row->Btn->interactable) << "the open mail's row is not clickable";
    // The text is typed in over about half a second, so it is complete after 0.6 s.
    w.stepSeconds(0.6f);
    EXPECT_EQ(rig.detailText->text, "Bring me 4 of BathSalt");
}

TEST_F(MailOrders, TheDetailTextIsTypedInFromEmptyOnEveryClick) {
    startWithMails({{DrugItems::Marijuana, 2, false},
                    {DrugItems::Marijuana, 5, false},
                    {DrugItems::Marijuana, 3, false}});
    // Newest first: row 0 is the last saved mail with 3 units and row 1 the one with 5.
    auto rows = rig.mailRows();
    rig.openMail(*rows[0]);
    w.stepSeconds(0.6f);
    EXPECT_EQ(rig.detailText->text, "Bring me 3 of Marijuana");
    rig.openMail(*rows[1]);
    // About halfway through the typing, so the text is still shorter than the full sentence.
    w.stepSeconds(0.25f);
    const std::string half = rig.detailText->text;
    EXPECT_LT(half.size(), std::string("Bring me 5 of Marijuana").size());
    // rfind with position 0 matches at the very start alone, so the text must be a beginning of
    // the new sentence, with nothing left over from the one before.
    EXPECT_EQ(std::string("Bring me 5 of Marijuana").rfind(half, 0), 0u) << half;
    // 0.25 + 0.3 = 0.55 s, enough for the rest of the sentence.
    w.stepSeconds(0.3f);
    EXPECT_EQ(rig.detailText->text, "Bring me 5 of Marijuana");
    EXPECT_TRUE(rows[0]->Btn->interactable) << "the row shown before is clickable again";
    EXPECT_EQ(rig.stockText->text, "You have 0 Marijuana");
}

// Checks the places an acceptance shows up in: the row, the list of active orders, the detail view
// and one customer.
TEST_F(MailOrders, AcceptingAMailDeploysAFreeCustomerWithIt) {
    startWithMails({{DrugItems::Marijuana, 2, false},
                    {DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 1, false}});
    rig.giveBag(DrugItems::Marijuana, 4);
    DrugCustomerHandler* row = rig.mailRows()[0];
    accept(*row);
    EXPECT_TRUE(row->IsActiveOrder);
    EXPECT_TRUE(sameColour(row->StatusImage->color, kYellow));
    ASSERT_EQ(rig.generator->CurrentActiveOrders->size(), 1u);
    EXPECT_EQ(rig.generator->CurrentActiveOrders->front().get(), row);
    EXPECT_EQ(rig.statusText->text, "Got It");
    // The button gives way to the order line, so an accepted mail offers nothing more to press.
    EXPECT_FALSE(rig.gotIt->gameObject().activeSelf());
    EXPECT_TRUE(rig.orderLine->gameObject().activeSelf());
    EXPECT_EQ(rig.orderLine->text, "Order Is Active");
    DrugCustomer* customer = rig.customerFor(*row->Item);
    ASSERT_NE(customer, nullptr);
    EXPECT_TRUE(customer->gameObject().activeSelf());
    // Counts the deployed customers, as the lookup by mail alone would miss a second one sent out
    // by mistake.
    int deployed = 0;
    for (DrugCustomer* c : rig.customers)
        deployed += c->IsCustomerDeployed ? 1 : 0;
    EXPECT_EQ(deployed, 1);
}

TEST_F(MailOrders, AnOrderThatStockCannotCoverWithTheOtherAcceptedOrdersOfItsDrugIsRefused) {
    // Added before startWithMails so that the test keeps both pointers.
    auto three = rig.addMail(DrugItems::Marijuana, 3);
    auto four = rig.addMail(DrugItems::Marijuana, 4);
    startWithMails({});
    // Six units cover either order alone but not both, 3 + 4 = 7, so the second refusal comes from
    // adding up the accepted orders of the same drug.
    rig.giveBag(DrugItems::Marijuana, 6);
    accept(*rowOf(three));
    ASSERT_TRUE(rowOf(three)->IsActiveOrder);
    accept(*rowOf(four));
    EXPECT_TRUE(rig.notEnoughForAllPanel->activeSelf());
    EXPECT_FALSE(rowOf(four)->IsActiveOrder);
    EXPECT_EQ(rig.generator->CurrentActiveOrders->size(), 1u);
    // The status stays empty because the detail view now shows the refused mail, not the accepted
    // one.
    EXPECT_EQ(rig.statusText->text, "");
}

TEST_F(MailOrders, AFourthOrderIsRefusedEvenWithEnoughStock) {
    startWithMails({{DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 1, false}});
    // A direct call generates a mail although three are open, so that limit does not apply here.
    rig.generator->GenerateOrder(); // a fourth open mail
    w.step();
    // Far more than four orders of at most 5 units need, so stock cannot be the reason for the
    // refusal.
    rig.giveBag(DrugItems::Marijuana, 50);
    auto rows = rig.mailRows();
    ASSERT_GE(rows.size(), 4u);
    // Accepts the three saved mails. Row 0 is the newest, the one generated above, and is left as
    // the fourth order.
    for (int i = 1; i <= 3; ++i)
        accept(*rows[static_cast<std::size_t>(i)]);
    ASSERT_EQ(rig.generator->CurrentActiveOrders->size(), 3u);
    accept(*rows[0]);
    EXPECT_TRUE(rig.threeOrdersPanel->activeSelf());
    EXPECT_FALSE(rows[0]->IsActiveOrder);
    EXPECT_EQ(rig.generator->CurrentActiveOrders->size(), 3u);
}

TEST_F(MailOrders, AnOrderWithoutStockIsRefusedWithTheNotEnoughPanelAndALogLine) {
    startWithMails({{DrugItems::Marijuana, 3, false}});
    // One unit short of the three wanted, with no other order accepted.
    rig.giveBag(DrugItems::Marijuana, 2);
    LogCapture log;
    accept(*rig.mailRows().back());
    EXPECT_TRUE(rig.notEnoughForAllPanel->activeSelf()) << "the first test of the three already fails";
    EXPECT_TRUE(rig.generator->CurrentActiveOrders->empty());
    // The third refusal on its own, as authored events may reach it.
    rig.detail->CheckIfUserHasTheRequirdItem();
    EXPECT_TRUE(rig.notEnoughItemPanel->activeSelf());
    EXPECT_TRUE(log.contains("You Dont Have The Required Quantity of Item Buy it from Supplier "));
    EXPECT_TRUE(rig.generator->CurrentActiveOrders->empty());
}

// Builds its own rig instead of using the fixture, since one accepted order has to leave no
// customer free.
TEST(MailOrderCustomers, WithEveryCustomerDeployedTheOrderIsRefusedWithItsOwnPanelAndALogLine) {
    engine::testing::TestWorld world;
    DealerRig small(world, {1, 3, true});
    small.addMail(DrugItems::Marijuana, 1);
    small.addMail(DrugItems::Marijuana, 1);
    small.activate();
    small.startDealerMode();
    small.openApp();
    // Ten units cover the two orders, so the missing customer is what stops the second.
    small.giveBag(DrugItems::Marijuana, 10);
    auto rows = small.mailRows();
    ASSERT_GE(rows.size(), 2u);
    small.openMail(*rows[0]);
    small.press(small.gotIt);
    ASSERT_TRUE(rows[0]->IsActiveOrder);
    // Started after the first acceptance, so the line must come from the refusal.
    LogCapture log;
    small.openMail(*rows[1]);
    small.press(small.gotIt);
    EXPECT_TRUE(small.noFreeCustomerPanel->activeSelf());
    EXPECT_TRUE(log.contains("every customer is already deployed"));
    EXPECT_FALSE(rows[1]->IsActiveOrder);
    EXPECT_EQ(small.generator->CurrentActiveOrders->size(), 1u);
    EXPECT_EQ(small.statusText->text, "");
    // Called directly, the generator refuses as well, and the search ends.
    small.generator->GotIT(rows[1]);
    EXPECT_FALSE(rows[1]->IsActiveOrder);
    EXPECT_EQ(small.generator->CurrentActiveOrders->size(), 1u);
}

// A second acceptance must neither list the order again nor send out another customer.
TEST_F(MailOrders, AnAcceptedMailCannotBeAcceptedTwice) {
    startWithMails({{DrugItems::Marijuana, 1, false}});
    rig.giveBag(DrugItems::Marijuana, 10);
    DrugCustomerHandler* row = rig.mailRows().back();
    accept(*row);
    // Called directly, because the Got It button is hidden once the mail is accepted.
    rig.detail->GotIt();
    EXPECT_EQ(rig.generator->CurrentActiveOrders->size(), 1u);
    int deployed = 0;
    for (DrugCustomer* c : rig.customers)
        deployed += c->IsCustomerDeployed ? 1 : 0;
    EXPECT_EQ(deployed, 1);
}

TEST_F(MailOrders, ADeliveredMailShowsNoGotItButtonAndReadsCompletedInGreen) {
    startWithMails({{DrugItems::Herion, 2, true}});
    // The delivered mail is the oldest and so stands last, behind any the start has generated.
    DrugCustomerHandler* row = rowOf(rig.mails().back());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(sameColour(row->StatusImage->color, kGreen)) << "painted green when the row starts";
    rig.openMail(*row);
    EXPECT_FALSE(rig.gotIt->gameObject().activeSelf());
    EXPECT_TRUE(rig.orderLine->gameObject().activeSelf());
    EXPECT_EQ(rig.orderLine->text, "Order Is Compeleted");
    // A delivered mail keeps the status text of an accepted one. The order line is what tells them
    // apart.
    EXPECT_EQ(rig.statusText->text, "Got It");
}

// Looks at the state right after the start, with the app still closed.
TEST_F(MailOrders, StartingTheModeHidesThePlayerSliderAndShowsTheDealerHud) {
    rig.activate();
    rig.startDealerMode();
    EXPECT_FALSE(rig.playerSlider->activeSelf());
    EXPECT_FALSE(rig.addCash->activeSelf()) << "no rewarded adverts on the desktop, so no free cash";
    EXPECT_TRUE(rig.cashPanel->activeSelf());
    EXPECT_FALSE(rig.mobileBtn->activeSelf()) << "the phone button waits for the tutorial";
    EXPECT_TRUE(rig.levelBar->gameObject().activeSelf());
    // The generator must use the rig's own data manager, or the mails would be read from and
    // written to different data.
    EXPECT_EQ(rig.generator->dataManager.get(), rig.data);
}

TEST_F(MailOrders, OpeningTheSupplierPageMakesEveryMailClickableAgain) {
    startWithMails({{DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 1, false},
                    {DrugItems::Marijuana, 1, false}});
    auto rows = rig.mailRows();
    // Opening a mail makes its row unclickable, so there is something to restore.
    rig.openMail(*rows[1]);
    ASSERT_FALSE(rows[1]->Btn->interactable);
    rig.generator->OpenSupplierPanel();
    EXPECT_TRUE(rig.supplierPage->activeSelf());
    EXPECT_FALSE(rig.customerPage->activeSelf());
    // Leaving the customer page ends the selection, so the open mail's row has to be clickable
    // again as well.
    for (DrugCustomerHandler* row : rows)
        EXPECT_TRUE(row->Btn->interactable);
}

} // namespace
