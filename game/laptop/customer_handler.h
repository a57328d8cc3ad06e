// A customer button of the laptop's customer list: the goods record the customer wants and the
// text of the request ({0} the wanted quantity, {1} the goods type). Pressing it shows the
// request on the customer panel (CustomerManager). OnOrderAccepted is raised once the laptop has
// taken this customer's order, so each customer's own content (its figure in the city, its
// approach) is switched on by its own button rather than by whichever order came last.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/reflect/asset_ref.h"
#include "game/laptop/item_creator.h"

#include <string>

namespace game {

class CustomerHandler : public engine::Behaviour {
public:
    engine::AssetRef<ItemCreator> Item;
    std::string CustomerDetail;
    engine::Event OnOrderAccepted;

    void start() override;
    void SendData();
};

} // namespace game
