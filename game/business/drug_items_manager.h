// The basket of the phone app's supplier page: it pays for the rows' selection (DrugItemData)
// with the stored cash and hands the bought rows to the pending supplier order.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/business/drug_item_data.h"

#include <vector>

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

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
