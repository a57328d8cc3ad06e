// A supplier button of the laptop's supplier list: its picture, name and description, shown on
// the supplier panel (SupplierManager) when the button is pressed.
#pragma once

#include "engine/core/component.h"

#include <string>

namespace game {

class SupplierDataHandler : public engine::Behaviour {
public:
    std::string SupplierName;
    std::string SupplierImage; // a sprite name
    std::string SupplierDetail;

    void start() override;
    void SendData();
};

} // namespace game
