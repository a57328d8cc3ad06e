// The basket of the phone app's supplier page: one row per drug with minus and plus buttons
// within the bag capacity, and the manager that pays for the selection with the stored cash and
// hands the bought rows to the pending supplier order.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/business/game_data.h"

#include <memory>
#include <vector>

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

class DrugItemsManager : public engine::Behaviour {
public:
    // The first one created keeps the place.
    static DrugItemsManager* instance();

    engine::Ref<engine::Button> BuyBtn;
    engine::Ref<engine::GameObject> ConfirmPanel;
    engine::Ref<engine::GameObject> NotEnoughPanel;
    engine::Ref<engine::GameObject> BagCapacityPanel;
    // The selection, in the order in which rows first got a quantity.
    std::vector<engine::Ref<DrugItemData>> Items;
    engine::Ref<engine::Text> PlayerCash;
    engine::Ref<engine::Text> ItemsOwned;
    engine::Ref<engine::Text> TotalItems;
    int Money = 0;

    void awake() override;
    void onEnable() override;
    void start() override;

    void BuyItems();
    void SetCash(int cash);
    int GetTotalSelectedItem() const;
    void GetTotalAmountOfItems();

private:
    static engine::Ref<DrugItemsManager> s_instance;
};

// The stored bag capacity; the order generator writes 20 when the key is absent.
int storedBagCapacity();

} // namespace game
