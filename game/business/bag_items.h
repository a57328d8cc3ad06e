// A row of goods on screen: picture, name, quantity and the purchase record it stands for (the
// laptop shop leaves the record empty). The supplier's hand-over, the customers' hand-over and
// the laptop shop list their goods as these rows.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/business/game_data.h"

#include <memory>

namespace engine {
class Image;
class Text;
} // namespace engine

namespace game {

class bagItems : public engine::Behaviour {
public:
    engine::Ref<engine::Image> ItemImage;
    engine::Ref<engine::Text> ItemName;
    engine::Ref<engine::Text> ItemQuantity;
    std::shared_ptr<SupplierOrderData> order;
};

} // namespace game
