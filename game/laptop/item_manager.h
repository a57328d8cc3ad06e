// ItemManager: the laptop shop's catalogue. It pays for the selected rows (ItemData) with the
// cash the laptop and the phone business share, and adds what it sold to the goods counters
// (level_items.h). A row is sold only while the cash is strictly greater than its total.
//
// The cash is the stored "cash" (200 when absent): read when the shop is created or shown and
// again at each purchase, and written back after every row sold, in the same frame as the goods
// counter, so neither a restart nor the phone's purchases undo or double a payment.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/laptop/item_data.h"

#include <vector>

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

class ItemManager : public engine::Behaviour {
public:
    // The first one created keeps the place while it lives.
    static ItemManager* instance();

    engine::Ref<engine::Button> BuyBtn;
    engine::Ref<engine::GameObject> ConfirmPanel;
    engine::Ref<engine::GameObject> NotEnoughPanel;
    // The selection, in the order in which rows first rose above 0.
    std::vector<engine::Ref<ItemData>> Items;
    engine::Ref<engine::Text> PlayerCash;
    int Money = 0;

    void awake() override;
    void onEnable() override;
    void start() override;

    void BuyItems();
    void SetCash(int cash);
    // Money and the cash shown taken from the store again (the laptop opening, the shop shown).
    void refreshCash();
    // Adds every row directly under the shop's object to the selection (rows already in it stay
    // where they are).
    void GetItems();

private:
    bool sell(ItemData& row);
    static engine::Ref<ItemManager> s_instance;
};

} // namespace game
