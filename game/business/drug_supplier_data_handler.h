// A supplier entry of the phone app's supplier page: its name, picture and description, shown
// on the page (DrugSupplierManager) when the entry is clicked, or at once with AutoClick.
#pragma once

#include "engine/core/component.h"

#include <string>

namespace game {

class DrugSupplierDataHandler : public engine::Behaviour {
public:
    bool AutoClick = false;
    std::string SupplierName;
    std::string SupplierImage; // a sprite name
    std::string SupplierDetail;

    void start() override;
    void SendData();
};

} // namespace game
