// The dealer content of the city scene, loaded for real: two deliveries played through the phone
// app, the supplier and a customer with clicks and drags on the authored panels, and a second run
// on the same data directory. The approach volumes' events stand in for the player walking up.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/business/bag_items.h"
#include "game/business/data_manager.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_handler.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/framework/volume_relays.h"
#include "tests/game/business/dealer_content.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using engine::GameObject;
using engine::Prefs;

// Both prefixes end in a slash, so the tests append the rest of an object path directly.
const std::string kDealer = "Activities/Activity7/";
const std::string kApp = kDealer + "DealerCanvas/PhoneApp/MainPage/";

// Runs the real scenes from a merged content copy with a data directory of its own. The helpers
// act through the UI system where a player would, and read the game's singletons to check the
// outcome.
class DealerContent : public ::testing::Test {
protected:
    // Both directories are declared before the world and so are destroyed after it, which keeps
    // them on disk while the world shuts down.
    engine::testing::TempDir dataDir;
    engine::testing::TempDir contentCopy;
    std::unique_ptr<engine::testing::TestWorld> world;
    std::string content;

    void SetUp() override {
        std::string error;
        content = dealer_test::mergedContent(contentCopy.path(), error);
        // A fatal failure in SetUp keeps the test body from running, so no test starts with an
        // empty content path.
        ASSERT_FALSE(content.empty()) << error;
        world = std::make_unique<engine::testing::TestWorld>(dataDir.path(), 1.0f / 60.0f);
    }

    engine::testing::TestWorld& w() { return *world; }

    // Used for the first run and again after a restart, since the new world needs the content
    // folder set once more. The activity is stored before the scene loads, because the load is
    // what starts it.
    void loadCity() {
        auto& scenes = engine::SceneManager::of(w().engine());
        scenes.setContentDir(content);
        Prefs::setInt("Activity", 7);
        // Capturing begins before the load, so errors raised while the scene is being read are
        // seen too.
        engine::LogCapture log;
        auto op = scenes.loadScene("Karvossa");
        ASSERT_FALSE(op->failed()) << op->error();
        // The controller scene comes in, activity 7 starts and raises its start event.
        w().stepSeconds(2.0f);
        // The city and the controller load whole, and nothing of the dealer mode reports an error.
        for (const auto& line : log.lines()) {
            if (line.level != engine::LogLevel::Error)
                continue;
            // An error fails the test when its message holds one of these words; errors about
            // other parts of the city are let through.
            for (const char* word : {"refused", "Drug", "Dealer", "business", "Activity7", "mail"}) {
                EXPECT_EQ(line.message.find(word), std::string::npos) << line.message;
            }
        }
        ASSERT_NE(DrugCustomerOrderGenerator::Instance(), nullptr);
        ASSERT_NE(DrugCustomerOrderGenerator::Instance()->dataManager.get(), nullptr)
            << "the dealer mode started";
    }

    // Always yields a usable reference. A wrong path fails the test and returns a new empty
    // object, so the test goes on to report instead of dereferencing null.
    GameObject& at(const std::string& path) {
        GameObject* g = w().engine().findByPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g ? *g : w().engine().createObject("missing " + path);
    }

    // Clicks by screen position, as a finger would, so a button that is hidden or lies under
    // another panel fails here. That is why the tests open and close the pages in the order a
    // player has to.
    void click(GameObject& g) {
        ASSERT_TRUE(g.activeInHierarchy()) << g.path();
        auto& ui = w().engine().subsystem<engine::UiSystem>();
        const engine::Vec2 c = g.getComponent<engine::RectTransform>()->screenCenter();
        const auto hit = ui.raycast(c);
        // Compares click targets instead of objects, because the ray may hit a child of the
        // button, such as its label.
        ASSERT_TRUE(hit &&
                    engine::UiSystem::clickTargetOf(hit->object) == engine::UiSystem::clickTargetOf(&g))
            << g.path() << " is covered by " << (hit ? hit->object->path() : std::string("nothing"));
        ui.pointerDown(900, c);
        ui.pointerUp(900, c);
        w().step();
    }
    void click(const std::string& path) { click(at(path)); }

    void drag(GameObject& from, GameObject& to) {
        auto& ui = w().engine().subsystem<engine::UiSystem>();
        const int id = ui.startScriptedDrag(from.getComponent<engine::RectTransform>()->screenCenter(),
                                            to.getComponent<engine::RectTransform>()->screenCenter(), 0.25f);
        // Gives up after 300 frames, 5 seconds at 60 a second, so a drag that never ends cannot
        // hang the test. The extra 0.6 seconds let the drop take effect.
        for (int i = 0; i < 300 && !ui.scriptedDragDone(id); ++i)
            w().step();
        w().stepSeconds(0.6f);
    }

    // The player walks into an approach volume.
    void approach(const std::string& path) {
        at(path).getComponent<TriggerEvents>()->OnTriggerEnterEvent.invoke();
    }

    // Keeps the order of the list on screen, where newer mails are on top.
    std::vector<DrugCustomerHandler*> mailRows() {
        std::vector<DrugCustomerHandler*> rows;
        for (const auto& child : at(kApp + "CustomerPanel/MailList").children())
            if (auto* h = child->getComponent<DrugCustomerHandler>())
                rows.push_back(h);
        return rows;
    }

    // Refers to the live bag of the current run. After a restart it has to be fetched again, and
    // values to be compared must be copied out before.
    std::vector<std::shared_ptr<SupplierOrderData>>& bag() {
        return DataManager::Instance()->Data->PlayerOwnedItemsContainer->PlayerOwnedItems;
    }
    // A drug without an entry counts as 0, so the amounts before and after a hand-over can be
    // compared even when the drug was never owned.
    int held(DrugItems drug) {
        for (auto& e : bag())
            if (e->ItemDrug == drug)
                return e->UserOwnedItemQuantity;
        return 0;
    }

    // Buys what the newest open mail wants, collects it at the supplier, accepts the mail and
    // hands it over to its customer. Returns the cash paid out.
    void deliverNewestMail(bool tutorialRunning) {
        DrugCustomerOrderGenerator& g = *DrugCustomerOrderGenerator::Instance();
        // On a fresh install the phone is opened by the tutorial's first page; later by the phone
        // button. Passing the wrong flag fails at the first click.
        if (tutorialRunning) {
            ASSERT_TRUE(at(kDealer + "DealerCanvas/TutorialPage1").activeSelf());
            click(kDealer + "DealerCanvas/TutorialPage1/Ok");
        } else {
            click(kDealer + "DealerCanvas/MobileBtn");
        }
        w().stepSeconds(2.2f);
        DrugCustomerHandler* row = nullptr;
        // The first match is the newest open mail: completed mails and those already accepted are
        // skipped.
        for (DrugCustomerHandler* r : mailRows())
            if (!r->Item->IsComplete && !r->IsActiveOrder) {
                row = r;
                break;
            }
        ASSERT_NE(row, nullptr);
        // Keeps hold of the mail's record, which later identifies the customer waiting for it and
        // shows whether the delivery was completed.
        const auto mail = row->Item;
        click(row->gameObject());
        w().stepSeconds(0.6f);
        EXPECT_EQ(at(kApp + "CustomerPanel/Detail/CustomerDetail").getComponent<engine::Text>()->text,
                  "Hey, it is me. Bring me " + std::to_string(mail->QuantityOfItemCustomerWants) + " of " +
                      drugItemName(mail->drugType) + ", I will pay well.");

        click(kApp + "SupplierTab");
        const std::string rowPath = kApp + "SupplierPanel/Basket/Row" + drugItemName(mail->drugType);
        const int cashBefore = Prefs::getInt("cash");
        // One click adds one unit, so the purchase matches the mail exactly and leaves nothing
        // over.
        for (int i = 0; i < mail->QuantityOfItemCustomerWants; ++i)
            click(rowPath + "/Plus");
        click(kApp + "SupplierPanel/Basket/Buy");
        const int price = mail->drugType == DrugItems::Herion ? 4 : 2;
        // For example, 3 BathSalt lower the cash by 2 * 3 = 6, and 3 Herion by 4 * 3 = 12.
        EXPECT_EQ(Prefs::getInt("cash"), cashBefore - price * mail->QuantityOfItemCustomerWants);
        click(kApp + "SupplierPanel/Basket/ConfirmPanel/Ok");
        click(kApp + "Close");

        ASSERT_TRUE(at(kDealer + "DealerCity/Supplier").activeInHierarchy());
        ASSERT_TRUE(at(kDealer + "DealerCity/Supplier/Approach").activeInHierarchy())
            << "the purchase armed the supplier's approach";
        approach(kDealer + "DealerCity/Supplier/Approach");
        w().stepSeconds(1.2f);
        // Read before the goods arrive. The same number is expected again after the delivery,
        // since what was bought is then handed on in full.
        const int heldBefore = held(mail->drugType);
        GameObject& rows = at(kDealer + "DealerCity/Supplier/HandOver/Panel/Rows");
        GameObject& slots = at(kDealer + "DealerCity/Supplier/HandOver/Panel/Slots");
        // One drug was bought, so one line may wait here. A second row would be a purchase left
        // over from an earlier delivery.
        ASSERT_EQ(rows.children().size(), 1u);
        drag(*rows.children()[0], *slots.children()[0]);
        EXPECT_EQ(held(mail->drugType), heldBefore + mail->QuantityOfItemCustomerWants);
        click(kDealer + "DealerCity/Supplier/HandOver/Panel/Exit");
        EXPECT_FALSE(at(kDealer + "DealerCity/Supplier").activeSelf()) << "nothing left to collect";

        ASSERT_TRUE(at(kDealer + "DealerCanvas/MobileBtn").activeInHierarchy());
        click(kDealer + "DealerCanvas/MobileBtn");
        w().stepSeconds(2.2f);
        click(kApp + "CustomerTab");
        // The row pointer from the first visit is used again, so closing and reopening the phone
        // must keep the same row objects.
        click(row->gameObject());
        click(kApp + "CustomerPanel/Detail/GotIt");
        ASSERT_TRUE(row->IsActiveOrder);
        click(kApp + "Close");

        DrugCustomer* customer = nullptr;
        // Matches the deployed customer by the mail's record and not by drug, as two mails can ask
        // for the same drug.
        for (const auto& c : g.Customers)
            if (c->IsCustomerDeployed && c->ItemNeeded == mail)
                customer = c.get();
        ASSERT_NE(customer, nullptr);
        const std::string base = customer->gameObject().path();
        approach(base + "/Approach");
        w().stepSeconds(1.5f);
        // The panel can list other drugs from the bag as well, so the row is picked by the drug
        // the mail asks for.
        bagItems* wanted = nullptr;
        for (const auto& child : at(base + "/HandOver/Panel/Rows").children())
            if (auto* b = child->getComponent<bagItems>(); b && b->order->ItemDrug == mail->drugType)
                wanted = b;
        ASSERT_NE(wanted, nullptr);
        const int cashAtDrop = Prefs::getInt("cash");
        const int profit = mail->drugType == DrugItems::Marijuana  ? 2
                           : mail->drugType == DrugItems::BathSalt ? 4
                                                                   : 6;
        drag(wanted->gameObject(), at(base + "/HandOver/Panel/Zone"));
        w().stepSeconds(2.2f);
        EXPECT_TRUE(mail->IsComplete);
        // The payout returns the purchase price and adds the profit. For 3 BathSalt that is (4 +
        // 2) * 3 = 18 against 6 spent.
        EXPECT_EQ(Prefs::getInt("cash"), cashAtDrop + (profit + price) * mail->QuantityOfItemCustomerWants);
        EXPECT_EQ(held(mail->drugType), heldBefore);
        w().stepSeconds(5.0f);
        EXPECT_FALSE(customer->gameObject().activeSelf());
    }
};

TEST_F(DealerContent, TwoDeliveriesFromAFreshInstallAndASecondRunThatKeepsTheMailsAndTheBag) {
    loadCity();
    EXPECT_EQ(Prefs::getInt("cash"), 200);
    EXPECT_EQ(Prefs::getInt("BagCapicity"), 20);
    w().stepSeconds(3.0f);
    deliverNewestMail(true);
    EXPECT_EQ(Prefs::getInt("IsFirstTimeDrug"), 1);
    deliverNewestMail(false);

    // Mails and bag are copied into plain pairs, because the restart below destroys the objects
    // they are read from.
    std::vector<std::pair<int, bool>> mails;
    for (const auto& m : DataManager::Instance()->Data->DataContainerList->Container)
        mails.emplace_back(m->Index, m->IsComplete);
    std::vector<std::pair<DrugItems, int>> held;
    for (const auto& e : bag())
        held.emplace_back(e->ItemDrug, e->UserOwnedItemQuantity);
    const int cash = Prefs::getInt("cash");
    // Each delivery earns its profit on top of the price paid, so two of them must end above the
    // starting 200.
    EXPECT_GT(cash, 200);
    int complete = 0;
    for (auto [index, done] : mails)
        complete += done ? 1 : 0;
    EXPECT_EQ(complete, 2);

    world->restart();
    loadCity();
    std::vector<std::pair<int, bool>> mailsAgain;
    for (const auto& m : DataManager::Instance()->Data->DataContainerList->Container)
        mailsAgain.emplace_back(m->Index, m->IsComplete);
    std::vector<std::pair<DrugItems, int>> heldAgain;
    for (const auto& e : bag())
        heldAgain.emplace_back(e->ItemDrug, e->UserOwnedItemQuantity);
    // The saved mails come back, with at most new ones on top when two or fewer were open.
    ASSERT_GE(mailsAgain.size(), mails.size());
    // New mails are put in front, so the saved ones are compared with the tail of the list. With 3
    // saved and 5 loaded, the comparison starts at index 2.
    EXPECT_TRUE(std::equal(mails.begin(), mails.end(), mailsAgain.end() - static_cast<long>(mails.size())));
    EXPECT_EQ(heldAgain, held);
    EXPECT_EQ(Prefs::getInt("cash"), cash);
    // The phone shows one row for each mail, completed ones included.
    EXPECT_EQ(mailRows().size(), mailsAgain.size());
    EXPECT_TRUE(at(kDealer + "DealerCanvas/MobileBtn").activeSelf()) << "the tutorial was finished";
}

TEST_F(DealerContent, TheNewMailAlertShowsASecondAfterNewMailsAndStaysSixSeconds) {
    loadCity();
    GameObject& alert = at(kDealer + "DealerCanvas/Banners/MailNotification");
    w().stepSeconds(8.0f); // the alert of the mails the mode started with has come and gone
    ASSERT_FALSE(alert.activeSelf());
    // Time is measured from this call: frame 1 below is the first step after the new mails.
    DrugCustomerOrderGenerator::Instance()->GenerateOrder();
    // -1 marks a moment not seen yet. An alert that never shows or never goes away leaves the mark
    // in place and fails the checks at the end.
    float shownAt = -1.0f, hiddenAt = -1.0f;
    // Runs for at most 540 frames, 9 seconds, which leaves room beyond the expected 1 + 6, and
    // stops early once the alert is gone.
    for (int frame = 1; frame <= 9 * 60 && hiddenAt < 0.0f; ++frame) {
        w().step();
        const float t = static_cast<float>(frame) / 60.0f;
        if (shownAt < 0.0f && alert.activeSelf())
            shownAt = t;
        else if (shownAt >= 0.0f && !alert.activeSelf())
            hiddenAt = t;
    }
    // The tolerance of 0.05 seconds is three frames at 60 a second.
    EXPECT_NEAR(shownAt, 1.0f, 0.05f);
    EXPECT_NEAR(hiddenAt - shownAt, 6.0f, 0.05f);
}

} // namespace
