// The laptop customer's drop zone. Every row dropped on it is locked, glides back to its place
// in the list (0.2 s later, over 0.3 s) and then raises OnDrop once, so the zone takes any
// number of drops, each worth one unit to the customer (customer.h).
#pragma once

#include "game/business/dropper.h"

namespace game {

class CustomerCollectDrugItem : public Dropper {
public:
    void onTriggerEnter2D(engine::Collider2D& other) override;
};

} // namespace game
