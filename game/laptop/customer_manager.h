// The laptop's customer panel: the chosen customer's request, how many goods the player has for
// it, and the two answers: GotIt accepts the order when those goods cover the wanted quantity
// (the laptop then records it and closes), NotRightNow leaves everything as it is. Its small
// record, CustomerUI (the panel's widgets), lives here beside it.
//
// The goods for an order are those bought and waiting at the supplier (the goods counter) and
// those already carried (left over from an earlier order or session): counting only the first
// would strand carried goods with a customer nobody can accept, when the cash left is too little
// to buy the whole quantity again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/laptop/customer_handler.h"

namespace engine {
class Text;
}

namespace game {

struct CustomerUI {
    engine::Ref<engine::GameObject> NotEnoughItemPanel;
    engine::Ref<engine::Text> CustomerDetailTxt;
    engine::Ref<engine::Text> UserDetailTxt;
    engine::Ref<engine::Text> ItemTxt;
};

class CustomerManager : public engine::Behaviour {
public:
    // The first one created keeps the place while it lives.
    static CustomerManager* instance();

    CustomerUI UI;
    engine::Ref<CustomerHandler> data; // the customer chosen last

    void awake() override;

    void GetData(CustomerHandler* Data);
    void GotIt();
    void NotRightNow();
    void CheckIfUserHasTheRequirdItem();

private:
    static engine::Ref<CustomerManager> s_instance;
};

// Units of the record's type bought and waiting, plus those the player carries.
int unitsForOrder(const ItemCreator& record);

} // namespace game
