// Payouts, the dealer-level bar with its level events, the free-cash button, and the alerts.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/drug_customer_manager.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/notification_controller.h"
#include "game/business/profit_controller.h"
#include "game/business/progess_controller.h"
#include "game/services/ads.h"
#include "tests/game/business/dealer_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using dealer_test::DealerRig;
using engine::Prefs;

// Drives a whole dealer rig in a simulated world and checks what a delivery sets off over time:
// the stored cash changes within the call, the payout figure then travels to the labels, and the
// level bar moves after that, raising the level when it fills. The fixture serves tests that begin
// at level 0; the restart tests build their own world, because the stored level has to be written
// before the rig exists. The tests step the world themselves, so the length of each wait decides
// which stage the next checks see.
class ProfitAndLevels : public ::testing::Test {
protected:
    // Declared before rig, which is built from it: members are destroyed in reverse order, so the
    // world outlives the rig.
    engine::testing::TestWorld w;
    DealerRig rig{w};

    // Comes first in each fixture test. Afterwards the stored cash is 200 and the bar is empty,
    // the values from which the later sums count.
    void start() {
        // Three open mails, so that deliveries here bring no new ones in the way.
        for (int i = 0; i < 3; ++i)
            rig.addMail(DrugItems::Marijuana, 1);
        rig.activate();
        rig.startDealerMode();
    }

    // A delivery paying amount, as the customer completes it.
    void deliver(int amount) { rig.generator->UpdateGameMechanics(-1, amount); }

    // The payout animation and the bar step after it.
    void settle() { w.stepSeconds(5.0f); }
};

TEST_F(ProfitAndLevels, TheFirstDeliveryPaysAtOnceAndAdvancesTheBarAQuarter) {
    start();
    EXPECT_EQ(Prefs::getInt("cash"), 200);
    w.stepSeconds(0.6f);
    EXPECT_EQ(rig.cashLabel->text, "200");
    deliver(18);
    EXPECT_EQ(Prefs::getInt("cash"), 218) << "the stored cash is final at once";
    EXPECT_TRUE(rig.payoutPanel->gameObject().activeSelf());
    EXPECT_EQ(rig.payoutFigure->text, "+$18");
    EXPECT_EQ(rig.profit->profitUi.RespectTxt->text, "25");
    w.stepSeconds(2.6f);
    EXPECT_EQ(rig.cashLabel->text, "200") << "the labels wait for the figure to reach them";
    settle();
    EXPECT_EQ(rig.cashLabel->text, "218") << "the labels show the new amount once the figure has flown";
    // A delivery is worth a quarter of the bar whatever it pays: 18 here and 5 in the level-up
    // test both add 0.25.
    EXPECT_NEAR(rig.levelBar->value(), 0.25f, 1e-4f);
    EXPECT_NEAR(Prefs::getFloat("SliderProgress"), 0.25f, 1e-4f);
    EXPECT_EQ(rig.levelLabel->text, "Level  0");
    EXPECT_EQ(rig.profit->profitUi.CashText->transform().position(), rig.profit->TempCashPos);
    EXPECT_FALSE(rig.payoutPanel->gameObject().activeSelf()) << "the payout line leaves once it has shown";
}

TEST_F(ProfitAndLevels, TheBarMovesOnlyAfterThePayoutHasBeenShown) {
    start();
    deliver(10);
    // Brackets the start of the bar's move between 3.0 and 3.6 seconds after the delivery. A value
    // strictly between 0 and 0.25 also shows that the bar glides instead of jumping.
    w.stepSeconds(3.0f);
    EXPECT_FLOAT_EQ(rig.levelBar->value(), 0.0f);
    w.stepSeconds(0.6f);
    EXPECT_GT(rig.levelBar->value(), 0.0f);
    EXPECT_LT(rig.levelBar->value(), 0.25f);
}

TEST_F(ProfitAndLevels, TheFourthDeliveryRaisesTheDealerLevelAndResetsTheBar) {
    start();
    // Three settled steps give 3 × 0.25 = 0.75, one short of a level.
    for (int i = 0; i < 3; ++i) {
        deliver(5);
        settle();
    }
    EXPECT_NEAR(rig.levelBar->value(), 0.75f, 1e-4f);
    EXPECT_EQ(Prefs::getInt("DrugLevel"), 0);
    EXPECT_EQ(rig.levels.reached[1], 0);
    deliver(5);
    settle();
    w.stepSeconds(1.0f); // the bar's way back to empty
    EXPECT_EQ(Prefs::getInt("DrugLevel"), 1);
    EXPECT_EQ(rig.levelLabel->text, "Level  1");
    EXPECT_EQ(rig.levels.reached[1], 1);
    // The one-time event fires because level 1 was gained in play. Level 0 was not reached through
    // a delivery, so its count stays at 0.
    EXPECT_EQ(rig.levels.oneTime[1], 1);
    EXPECT_EQ(rig.levels.oneTime[0], 0);
    EXPECT_EQ(rig.levels.upgrades, 1);
    EXPECT_NEAR(rig.levelBar->value(), 0.0f, 1e-4f);
    // The stored progress has to be emptied along with the bar, since a restart sets the bar from
    // it.
    EXPECT_FLOAT_EQ(Prefs::getFloat("SliderProgress"), 0.0f);
    EXPECT_TRUE(rig.generator->drugItems[1].IsUnlock) << "level 1 unlocks BathSalt";
    EXPECT_FALSE(rig.generator->drugItems[2].IsUnlock);
}

TEST(ProfitAndLevelsRestart, ARestartAtLevelTwoReplaysTheLevelEventsButNoOneTimeOnes) {
    engine::testing::TestWorld w;
    // Written before the rig is built, as an earlier session would have left them. Starting up
    // then runs the events of levels 0, 1 and 2 once each, which unlocks their drugs again,
    // without counting as an upgrade.
    Prefs::setInt("DrugLevel", 2);
    Prefs::setFloat("SliderProgress", 0.5f);
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    EXPECT_EQ(rig.levels.reached[0], 1);
    EXPECT_EQ(rig.levels.reached[1], 1);
    EXPECT_EQ(rig.levels.reached[2], 1);
    EXPECT_EQ(rig.levels.oneTime[0] + rig.levels.oneTime[1] + rig.levels.oneTime[2], 0);
    EXPECT_EQ(rig.levels.upgrades, 0);
    EXPECT_EQ(rig.levelLabel->text, "Level  2");
    EXPECT_NEAR(rig.levelBar->value(), 0.5f, 1e-4f);
    for (const auto& entry : rig.generator->drugItems)
        EXPECT_TRUE(entry.IsUnlock) << drugItemName(entry.ItemDrug);
}

TEST(ProfitAndLevelsRestart, TheFirstMailsAfterARestartAskForEveryDrugTheStoredLevelUnlocked) {
    int otherThanMarijuana = 0;
    // The drugs asked for vary with the seed, so a single world could yield Marijuana alone by
    // chance. The count runs over all twelve worlds, and one mail for another drug is enough.
    // Fixed seeds keep the outcome the same on each run.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        engine::testing::TestWorld w(1.0f / 60.0f, seed);
        Prefs::setInt("DrugLevel", 2);
        DealerRig rig(w);
        rig.activate();
        rig.startDealerMode();
        EXPECT_EQ(rig.generator->UnlockItemNo, 3) << "the level events ran before the mails were drawn";
        ASSERT_FALSE(rig.mails().empty());
        for (const auto& mail : rig.mails())
            otherThanMarijuana += mail->drugType != DrugItems::Marijuana ? 1 : 0;
    }
    EXPECT_GT(otherThanMarijuana, 0);
}

TEST(ProfitAndLevelsRestart, ANegativeStoredLevelReplaysNothing) {
    engine::testing::TestWorld w;
    // No level lies between 0 and -1, so not even the level 0 event may run.
    Prefs::setInt("DrugLevel", -1);
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    EXPECT_EQ(rig.levels.reached[0], 0);
}

TEST_F(ProfitAndLevels, TwoPayoutsInARowAreBothPaidShownInTurnAndStepTheBarTwice) {
    start();
    deliver(18);
    // Half a second in, the first payout is still on show and the second has to queue; by 3.5
    // seconds the figure has changed over. The cash does not queue: 200 + 18 + 30 = 248 straight
    // away.
    w.stepSeconds(0.5f);
    deliver(30);
    EXPECT_EQ(Prefs::getInt("cash"), 248) << "both payouts are in the stored cash at once";
    EXPECT_EQ(rig.payoutFigure->text, "+$18") << "the second waits for the first";
    w.stepSeconds(3.0f);
    EXPECT_EQ(rig.payoutFigure->text, "+$30");
    settle();
    settle();
    EXPECT_NEAR(rig.levelBar->value(), 0.5f, 1e-4f);
    EXPECT_EQ(rig.cashLabel->text, "248");
    EXPECT_FALSE(rig.profit->animating());
}

TEST_F(ProfitAndLevels, BarStepsThatOverlapAreNotLost) {
    start();
    // Calls the bar step directly, with no payout before it, so that the second call can come 0.8
    // seconds after the first. A step that started from the bar's half-way position would end
    // below 0.5.
    rig.progress->UpdateProgress();
    w.stepSeconds(0.8f);
    rig.progress->UpdateProgress();
    w.stepSeconds(1.6f);
    EXPECT_NEAR(rig.levelBar->value(), 0.5f, 1e-4f);
    EXPECT_NEAR(Prefs::getFloat("SliderProgress"), 0.5f, 1e-4f);
}

TEST_F(ProfitAndLevels, FreeCashAddsTwentyWithoutAnAdvert) {
    start();
    // Taken before the call so that earlier requests do not matter: FreeCash itself has to add
    // exactly one. The cash is checked before any time passes, so it cannot depend on a later
    // frame.
    const std::size_t asked = Ads::instance().count(AdKind::Interstitial);
    rig.profit->FreeCash();
    EXPECT_EQ(Prefs::getInt("cash"), 220);
    EXPECT_EQ(Ads::instance().count(AdKind::Interstitial), asked + 1);
    w.stepSeconds(0.6f);
    EXPECT_EQ(rig.cashLabel->text, "220");
}

TEST_F(ProfitAndLevels, TheDeliverReminderComesEveryTenSecondsAndTheAppResetsIt) {
    start();
    rig.openApp();
    rig.giveBag(DrugItems::Marijuana, 5);
    rig.openMail(*rig.mailRows()[0]);
    rig.press(rig.gotIt);
    ASSERT_EQ(rig.generator->CurrentActiveOrders->size(), 1u);
    rig.generator->CloseApp();
    w.stepSeconds(9.9f);
    EXPECT_FALSE(rig.customerAlert->activeSelf());
    w.stepSeconds(0.2f);
    EXPECT_TRUE(rig.customerAlert->activeSelf());
    // Hidden by hand so that a new appearance can be told from this one. Without the reset by the
    // app, the 5 seconds here and the 9.5 below would add up to 14.5 and bring the alert back too
    // early.
    rig.customerAlert->setActive(false);
    w.stepSeconds(5.0f);
    rig.generator->OpenApp();
    w.step();
    EXPECT_FLOAT_EQ(rig.alerts->TempcustomerNotificationTime, 0.0f);
    rig.generator->CloseApp();
    w.stepSeconds(9.5f);
    EXPECT_FALSE(rig.customerAlert->activeSelf()) << "the count started again when the app was opened";
    w.stepSeconds(0.6f);
    EXPECT_TRUE(rig.customerAlert->activeSelf());
    EXPECT_FALSE(rig.acceptAlert->activeSelf()) << "no accept reminder while an order is accepted";
}

TEST_F(ProfitAndLevels, PendingGoodsBringTheSupplierReminderAndNothingBringsTheAcceptOne) {
    start();
    w.stepSeconds(10.1f);
    EXPECT_TRUE(rig.acceptAlert->activeSelf());
    EXPECT_FALSE(rig.supplierAlert->activeSelf());
    rig.generator->OrderedItems->push_back(std::make_shared<SupplierOrderData>());
    // Pending goods freeze the accept count where it stands, so it must be unchanged ten seconds
    // later. Interacting is different: it sets both counts back to 0.
    const float acceptTimer = rig.alerts->TempAcceptOrderNotification;
    w.stepSeconds(10.1f);
    EXPECT_TRUE(rig.supplierAlert->activeSelf());
    EXPECT_FLOAT_EQ(rig.alerts->TempAcceptOrderNotification, acceptTimer) << "held while goods are pending";
    rig.generator->IsInteracting = true;
    w.step();
    EXPECT_FLOAT_EQ(rig.alerts->TempSupplierNotificationTime, 0.0f);
    EXPECT_FLOAT_EQ(rig.alerts->TempAcceptOrderNotification, 0.0f);
}

TEST(MailAlert, TwoMailsAtOnceAreAnnouncedASecondLaterForSixSeconds) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    // The routine runs on the order generator that sits on the same object as the alerts. The
    // checks fall at 0.95, 1.05, 6.95 and 7.15 seconds, on either side of the alert's start at 1
    // and its end at 1 + 6 = 7.
    rig.alerts->gameObject().getComponent<DrugCustomerOrderGenerator>()->startRoutine(
        rig.alerts->ShowNewMailNotication(2));
    w.stepSeconds(0.95f);
    EXPECT_FALSE(rig.mailAlert->activeSelf());
    w.stepSeconds(0.1f);
    EXPECT_TRUE(rig.mailAlert->activeSelf());
    EXPECT_EQ(rig.mailAlertText->text, "You have 2 new Mails");
    w.stepSeconds(5.9f);
    EXPECT_TRUE(rig.mailAlert->activeSelf());
    w.stepSeconds(0.2f);
    EXPECT_FALSE(rig.mailAlert->activeSelf());
}

} // namespace
