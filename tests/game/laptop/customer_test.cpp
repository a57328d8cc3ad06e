// A customer at the door: the carried goods listed as bag rows, one unit handed over per drop on
// the customer's zone (each dropped row glides home), the focus ended and completion raised once
// when the wanted quantity has gone over, and two customers sharing one goods record.
#include "engine/camera/virtual_camera.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/business/bag_items.h"
#include "game/business/ui_drag.h"
#include "game/cameras/camera_focus.h"
#include "game/framework/ui_manager.h"
#include "game/laptop/customer.h"
#include "game/laptop/customer_collect_drug_item.h"
#include "tests/game/laptop/laptop_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace game;
using engine::LogCapture;
using engine::Prefs;
using laptop_test::LaptopRig;
using laptop_test::WorldCustomer;

class Door : public ::testing::Test {
protected:
    engine::testing::TestWorld w;
    LaptopRig rig{w};

    void SetUp() override {
        rig.activate();
        rig.owned->Container.push_back(rig.goods);
        carry(2);
    }
    void carry(int units) {
        rig.goods->UserOwnedItemQuantity = units;
        Prefs::setInt("MarijuanaUserOwnedItemQuantity", units);
    }
    WorldCustomer& dex() { return rig.customers[0]; }
    // The player arrives: the hand-over opens and the focus shot starts, as the approach does.
    void arrive(WorldCustomer& c) {
        c.customer->StartTask();
        c.focus->Focus();
        w.stepSeconds(0.3f);
    }
    // One row dropped on the customer, and the time it takes to come back home.
    void handOver(WorldCustomer& c, std::size_t customer = 0) {
        auto rows = rig.customerRows(customer);
        ASSERT_FALSE(rows.empty());
        rig.drag(rows[0]->gameObject(), *c.zone);
        w.stepSeconds(0.6f);
    }
};

TEST_F(Door, ArrivingListsTheCarriedGoodsAndShowsWhatIsWantedAndGiven) {
    arrive(dex());
    EXPECT_TRUE(dex().panel->activeSelf());
    EXPECT_EQ(dex().wanted->text, "2");
    EXPECT_EQ(dex().given->text, "0");
    auto rows = rig.customerRows(0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->ItemName->text, "Marijuana");
    EXPECT_EQ(rows[0]->ItemQuantity->text, "2");
    EXPECT_TRUE(rows[0]->gameObject().getComponent<UIDrag>()->enabled());
    EXPECT_EQ(dex().camera->priority, 11);
    EXPECT_TRUE(rig.hud->isFocus);
}

TEST_F(Door, EachDropHandsOverOneUnitAndTheWantedQuantityEndsTheFocusAndCompletesOnce) {
    arrive(dex());
    handOver(dex());
    EXPECT_EQ(dex().customer->GivedCount, 1);
    EXPECT_EQ(dex().given->text, "1");
    EXPECT_EQ(rig.goods->UserOwnedItemQuantity, 1);
    EXPECT_EQ(LaptopRig::carried(), 1) << "stored as it changes";
    EXPECT_EQ(rig.customerRows(0)[0]->ItemQuantity->text, "1");
    EXPECT_EQ(dex().completes, 0);
    EXPECT_TRUE(dex().panel->activeSelf());

    LogCapture log;
    handOver(dex());
    EXPECT_TRUE(log.contains("Done"));
    EXPECT_EQ(dex().given->text, "2");
    EXPECT_EQ(dex().completes, 1);
    EXPECT_FALSE(dex().panel->activeSelf());
    EXPECT_EQ(dex().camera->priority, 0);
    EXPECT_FALSE(rig.hud->isFocus) << "the manual end gave control back";
    EXPECT_EQ(LaptopRig::carried(), 0);

    // A third drop with nothing left says so and changes nothing.
    LogCapture after;
    dex().customer->Deducting();
    EXPECT_TRUE(after.contains("You dont Have Enough Supplies"));
    EXPECT_EQ(dex().customer->GivedCount, 2);
    EXPECT_EQ(dex().completes, 1);
}

TEST_F(Door, ADroppedRowGoesHomeHalfASecondAfterItReachedTheZone) {
    arrive(dex());
    bagItems& row = *rig.customerRows(0).at(0);
    const engine::Vec3 home = row.transform().position();
    auto& ui = w.engine().subsystem<engine::UiSystem>();
    const engine::Vec2 zone = dex().zone->getComponent<engine::RectTransform>()->screenCenter();
    ui.pointerDown(7, row.gameObject().getComponent<engine::RectTransform>()->screenCenter());
    w.step();
    ui.pointerMove(7, zone);
    w.stepFixed(2);
    ui.pointerUp(7, zone);
    auto* drag = row.gameObject().getComponent<UIDrag>();
    ASSERT_TRUE(drag->IsReached);
    w.stepSeconds(0.15f);
    EXPECT_GT(glm::distance(row.transform().position(), home), 100.0f) << "still at the zone";
    EXPECT_EQ(dex().customer->GivedCount, 0);
    w.stepSeconds(0.4f);
    EXPECT_LT(glm::distance(row.transform().position(), home), 0.5f);
    EXPECT_EQ(dex().customer->GivedCount, 1);
    EXPECT_FALSE(drag->IsReached) << "free to be dropped again";
}

TEST_F(Door, ASecondVisitListensOnceSoADropIsStillOneUnit) {
    arrive(dex());
    dex().customer->StartTask();
    w.stepSeconds(0.3f);
    EXPECT_EQ(rig.customerRows(0).size(), 1u);
    handOver(dex());
    EXPECT_EQ(dex().customer->GivedCount, 1);
    EXPECT_EQ(rig.goods->UserOwnedItemQuantity, 1);
    EXPECT_EQ(dex().given->text, "1");
}

TEST_F(Door, ServingOneCustomerLeavesTheOthersGoods) {
    carry(3);
    arrive(dex());
    handOver(dex());
    handOver(dex());
    ASSERT_EQ(dex().completes, 1);
    // Done: Dex takes nothing more, even with goods left and a drop on his zone.
    dex().customer->Deducting();
    EXPECT_EQ(rig.goods->UserOwnedItemQuantity, 1);
    EXPECT_EQ(dex().customer->GivedCount, 2);
    dex().customer->StartTask();
    EXPECT_FALSE(dex().panel->activeSelf()) << "a customer serves one order";

    // Mara reads the same record: she finds the gram Dex left, and her own count starts at 0.
    WorldCustomer& mara = rig.customers[1];
    arrive(mara);
    EXPECT_EQ(mara.given->text, "0");
    EXPECT_EQ(rig.customerRows(1).at(0)->ItemQuantity->text, "1");
    handOver(mara, 1);
    EXPECT_EQ(mara.customer->GivedCount, 1);
    EXPECT_EQ(mara.completes, 0);
    EXPECT_EQ(dex().completes, 1);
    EXPECT_EQ(rig.goods->UserOwnedItemQuantity, 0);
}

TEST(CarriedGoods, AreTakenBackFromTheStoreWhenTheCustomerWakesInANewSession) {
    engine::testing::TestWorld w;
    Prefs::setInt("MarijuanaUserOwnedItemQuantity", 4);
    engine::AssetRef<ItemDataContainer> list{"laptop/owned_goods", std::make_shared<ItemDataContainer>()};
    engine::AssetRef<ItemCreator> record{"laptop/marijuana", std::make_shared<ItemCreator>()};
    list->Container.push_back(record);
    engine::GameObject& door = w.create("Door");
    door.setActive(false);
    door.addComponent<Customer>().PlayerOwnedDrugItems = list;
    door.setActive(true);
    EXPECT_EQ(record->UserOwnedItemQuantity, 4);

    // Nothing stored: the live figure stays.
    Prefs::deleteKey("MarijuanaUserOwnedItemQuantity");
    record->UserOwnedItemQuantity = 2;
    restoreUserOwnedItemQuantities(list.get());
    EXPECT_EQ(record->UserOwnedItemQuantity, 2);
}

} // namespace
