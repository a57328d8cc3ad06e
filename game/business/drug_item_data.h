// A row of the phone app's supplier page: one drug with minus and plus buttons that pick a
// quantity within the bag capacity, its price, and the purchase record the basket
// (DrugItemsManager) hands to the pending supplier order once it is bought.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/business/game_data.h"

#include <memory>

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

class DrugCustomerOrderGenerator;
class DrugItemsManager;

class DrugItemData : public engine::Behaviour {
public:
    // The row's purchase record: its drug and unit price. Once bought it is a pending line too.
    std::shared_ptr<SupplierOrderData> item = std::make_shared<SupplierOrderData>();
    engine::Ref<engine::Button> LeftBtn;
    engine::Ref<engine::Button> RightBtn;
    engine::Ref<engine::Text> ItemName;
    engine::Ref<engine::Text> ItemNo;
    engine::Ref<engine::Text> ItemPrice;
    int count = 0;
    int totalCash = 0;
    bool DataAddedToManager = false;
    engine::Ref<DrugCustomerOrderGenerator> OrderGenertor;
    engine::Ref<DrugItemsManager> manager;

    void start() override;

    void LeftBtnClickDecrement();
    void RightBtnClickIncrement();
    void SetBagQuantity();
    void SetText();
    int GetQuantityOfItem() const { return count; }
    int TotalPrice() const { return totalCash; }
    void SetQuantityOfItemZero();

private:
    DrugItemsManager* basket();
    DrugCustomerOrderGenerator* generator();
};

} // namespace game
