// DrugDealerMode: removes its own object from the city when the city is played in the dealer
// mode (the stored "Activity" is 7).
#pragma once

#include "engine/core/component.h"

namespace game {

class DrugDealerMode : public engine::Behaviour {
public:
    void awake() override;
};

} // namespace game
