// The first-run tutorial's pages, the stored "IsFirstTimeDrug", the dealer-mode removal of
// story objects and the repeating timer.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/controls.h"
#include "game/business/bag_items.h"
#include "game/business/dropper.h"
#include "game/business/drug_customer_manager.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_dealer_mode.h"
#include "game/business/drug_dealer_toturial.h"
#include "game/business/drug_supplier.h"
#include "game/business/timer_script.h"
#include "game/business/ui_drag.h"
#include "tests/game/business/dealer_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using dealer_test::DealerRig;
using engine::Prefs;

// One flag per page in the order of rig.pages, so a single comparison checks the whole set:
// {false, true, false} means the second page is up and the other two are hidden.
std::vector<bool> shown(const DealerRig& rig) {
    std::vector<bool> out;
    for (engine::GameObject* page : rig.pages)
        out.push_back(page->activeSelf());
    return out;
}

// Each page is reached by the play step that asks for it: the start of the dealer mode, the first
// opened mail, then the drag of bought goods out of the bag.
TEST(Tutorial, ANewInstallWalksThroughThreePagesAndRevealsThePhoneButton) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    // The two waits bracket the delay of the first page: nothing at 3.9 seconds, shown by 4.1.
    w.stepSeconds(3.9f);
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, false, false}));
    w.stepSeconds(0.2f);
    EXPECT_EQ(shown(rig), (std::vector<bool>{true, false, false}));

    rig.openApp();
    rig.openMail(*rig.mailRows()[0]);
    w.step();
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(rig.mobileBtn->activeSelf());

    rig.generator->OpenSupplierPanel();
    w.step();
    // The purchase has to come before StartTask, because the drag below takes its row from the
    // supplier's bag.
    rig.plus(DrugItems::Marijuana, 2);
    rig.buy();
    rig.generator->CloseApp();
    rig.supplier->StartTask();
    w.stepSeconds(0.3f);
    bagItems* row = rig.supplierBagRows().at(0);
    rig.drag(row->gameObject(), row->gameObject().getComponent<UIDrag>()->dropper->gameObject());
    w.stepSeconds(0.4f);
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, false, true}));
    // The flag is already stored while the last page is still on screen, so quitting at this point
    // counts as finished.
    EXPECT_EQ(Prefs::getInt("IsFirstTimeDrug"), 1);
    EXPECT_TRUE(rig.mobileBtn->activeSelf());

    // A request after the last page shows no further page; it only hides the one that is up.
    rig.tutorial->ShowToturial(0.0f);
    w.step();
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, false, false}));
}

TEST(Tutorial, ClosingThePhoneBeforeTheLastPageLeavesThePhoneButtonToOpenItAgain) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    w.stepSeconds(4.1f);
    ASSERT_EQ(shown(rig), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(rig.mobileBtn->activeSelf()) << "the first page opens the phone";
    rig.openApp(); // as the first page's button does
    rig.openMail(*rig.mailRows()[0]);
    w.step();
    // Closing the phone with the second page up reveals the button although the stored flag is
    // still 0. Without that the player would have no way back to the supplier panel.
    rig.generator->CloseApp();
    EXPECT_TRUE(rig.mobileBtn->activeSelf());
    EXPECT_EQ(Prefs::getInt("IsFirstTimeDrug"), 0);

    rig.press(rig.mobileBtn->getComponent<engine::Button>());
    EXPECT_TRUE(rig.generator->IsAppOpened);
    w.stepSeconds(2.1f);
    rig.generator->OpenSupplierPanel();
    w.step();
    rig.plus(DrugItems::Marijuana, 2);
    rig.buy();
    EXPECT_EQ(rig.generator->TotalAmountInBag(), 2) << "the tutorial goes on to the purchase";
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, true, false}));
}

TEST(Tutorial, ARestartAfterFinishingShowsThePhoneButtonAtOnceAndNoPage) {
    engine::testing::TestWorld w;
    // The flag is stored before the rig exists, so the tutorial finds it set when it wakes.
    Prefs::setInt("IsFirstTimeDrug", 1);
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    EXPECT_TRUE(rig.mobileBtn->activeSelf());
    // 4.5 seconds is past the 4.1 by which a new install has its first page, so an empty screen
    // here means that no page was requested.
    w.stepSeconds(4.5f);
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, false, false}));
}

TEST(Tutorial, ARestartInTheMiddleStartsAgainFromTheFirstPage) {
    engine::testing::TestWorld w;
    {
        // The inner scope ends this rig before the world restarts, and the second rig then meets
        // only what was stored.
        DealerRig rig(w);
        rig.activate();
        rig.startDealerMode();
        w.stepSeconds(4.2f);
        // Moves on to the second page by a direct request, without playing through the phone.
        rig.tutorial->ShowToturial(0.0f);
        w.step();
        ASSERT_EQ(shown(rig), (std::vector<bool>{false, true, false}));
    }
    w.restart();
    DealerRig rig(w);
    rig.activate();
    rig.startDealerMode();
    w.stepSeconds(4.2f);
    EXPECT_EQ(shown(rig), (std::vector<bool>{true, false, false}));
    // A count of 1 after the restart shows that progress within the tutorial is not kept; had it
    // been, the second page or a later one would be up.
    EXPECT_EQ(rig.tutorial->count, 1);
    // The key is absent, which is stricter than reading 0: an unfinished tutorial writes nothing.
    EXPECT_FALSE(Prefs::hasKey("IsFirstTimeDrug"));
}

TEST(Tutorial, TwoRequestsWaitingTogetherShowOnePageAndCountTwo) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.activate();
    rig.tutorial->ShowToturial(0.5f);
    // The second request is made while the first still waits. Both have run by 0.6 seconds, yet
    // the page on screen is the first while the count stands at 2.
    rig.tutorial->ShowToturial(0.5f);
    w.stepSeconds(0.6f);
    EXPECT_EQ(shown(rig), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(rig.tutorial->count, 2);
    // With the count at 2 the next request shows the third page, so the second one is skipped and
    // the tutorial still ends with its flag stored.
    rig.tutorial->ShowToturial(0.0f);
    w.step();
    EXPECT_EQ(shown(rig), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Prefs::getInt("IsFirstTimeDrug"), 1);
}

TEST(Tutorial, AnEmptyPageListIsReportedAndStepsNothing) {
    engine::testing::TestWorld w;
    DealerRig rig(w);
    rig.tutorial->Toturials.clear();
    rig.activate();
    engine::LogCapture log;
    rig.tutorial->ShowToturial(0.0f);
    w.step();
    EXPECT_TRUE(log.contains("Toturials is not set"));
    EXPECT_FALSE(Prefs::hasKey("IsFirstTimeDrug"));
}

// The pair holds the stored "Activity" number and whether the story object should still be active
// after a step.
class DealerModeRemoval : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(DealerModeRemoval, StoryObjectsLeaveTheCityOnlyInTheDealerMode) {
    engine::testing::TestWorld w;
    Prefs::setInt("Activity", GetParam().first);
    engine::GameObject& story = w.create("StoryOnly");
    story.addComponent<DrugDealerMode>();
    w.step();
    EXPECT_EQ(story.activeSelf(), GetParam().second);
}

// 7 is the one value here that switches the object off; 6 guards against a comparison that reaches
// one too low, and 0 stands for a value far from it.
INSTANTIATE_TEST_SUITE_P(Activities, DealerModeRemoval,
                         ::testing::Values(std::make_pair(7, false), std::make_pair(0, true),
                                           std::make_pair(6, true)));

TEST(Timer, RaisesItsEventEveryPeriodAndAtOnceWhenStopped) {
    engine::testing::TestWorld w(0.01f);
    engine::GameObject& g = w.create("Timer");
    // The object stays inactive while the period and the listener are set, so the timer starts
    // with both in place.
    g.setActive(false);
    auto& timer = g.addComponent<timerScript>();
    timer.timeStart = 5.0f;
    int raised = 0;
    timer.TimeEndEvent.addListener([&raised] { ++raised; });
    g.setActive(true);
    w.stepSeconds(4.9f);
    EXPECT_EQ(raised, 0);
    w.stepSeconds(0.2f);
    EXPECT_EQ(raised, 1);
    w.stepSeconds(5.0f);
    EXPECT_EQ(raised, 2);
    // The clock stands at about 12.1 seconds here, two seconds into the third period, so the event
    // raised by stopTimer comes well ahead of its turn at 15.
    w.stepSeconds(2.0f);
    timer.stopTimer();
    EXPECT_EQ(raised, 3);
    EXPECT_TRUE(timer.CanStartTime);
    // Stopping begins a full new period. The old schedule would raise the event 2.9 seconds into
    // this wait; the new one raises it only after 5, which the next 0.2 seconds reach.
    w.stepSeconds(4.9f);
    EXPECT_EQ(raised, 3);
    w.stepSeconds(0.2f);
    EXPECT_EQ(raised, 4);
}

} // namespace
