// The customer's drop zone. A row entering it is locked, glides back to its place in the list,
// and is then handed to OnDropItem.
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/business/bag_items.h"
#include "game/business/dropper.h"

namespace game {

class DrugCustomerCollectItem : public Dropper {
public:
    engine::Ref<bagItems> BagItem;
    engine::EventT<engine::Ref<bagItems>> OnDropItem;

    void onTriggerEnter2D(engine::Collider2D& other) override;
};

} // namespace game
