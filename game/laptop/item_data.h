// ItemData: one row of the laptop shop's catalogue: a goods type at a unit price, with minus and
// plus buttons that pick a quantity ("2g") and the row's total. A row with a quantity is part of
// the shop's selection (ItemManager.Items), in the order in which rows first got one.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/laptop/level_items.h"

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

class ItemData : public engine::Behaviour {
public:
    LevelItems item = LevelItems::Marijuana;
    int Price = 100; // per unit
    engine::Ref<engine::Button> LeftBtn;
    engine::Ref<engine::Button> RightBtn;
    engine::Ref<engine::Text> ItemNo;    // the count followed by "g"
    engine::Ref<engine::Text> ItemPrice; // the row total
    int count = 0;
    int totalCash = 0;
    bool DataAddedToManager = false;

    void start() override;

    void LeftBtnClickDecrement();
    // The plus button, despite its name.
    void RightBtnClickDecrement();
    void SetText();
    int GetQuantityOfItem() const { return count; }
    int TotalPrice() const { return totalCash; }
    // Back to 0 and out of the selection.
    void SetQuantityOfItem();

private:
    void leaveSelection();
};

} // namespace game
