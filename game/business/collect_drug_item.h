// CollectDrugItem: a drop zone that takes only its own element (the row whose UIDrag names
// it); a foreign one is ignored and glides home when released.
#pragma once

#include "game/business/dropper.h"

namespace game {

class CollectDrugItem : public Dropper {
public:
    void onTriggerEnter2D(engine::Collider2D& other) override;
};

} // namespace game
