// The laptop: opening it (a start screen that fades in, then the main screen), closing it, its
// two panels (suppliers with the catalogue, customers with their requests) and taking an order
// the customer panel accepted into the ordered goods. While it is open the HUD steps back and
// the player has no control. Its small record, LaptopUI (the two screens), lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/reflect/asset_ref.h"
#include "game/laptop/item_data_container.h"

namespace engine {
class FadeGroup;
}

namespace game {

class CustomerHandler;

struct LaptopUI {
    engine::Ref<engine::FadeGroup> SplashScreen;
    engine::Ref<engine::FadeGroup> MainScreen;
};

class LaptopOrderManager : public engine::Behaviour {
public:
    // The first one created keeps the place while it lives.
    static LaptopOrderManager* instance();

    engine::AssetRef<ItemDataContainer> DrugItemInformationHolder; // the ordered goods
    LaptopUI laptopUI;
    engine::Ref<engine::GameObject> SupplierPanel;
    engine::Ref<engine::GameObject> CustomerPanel;
    engine::Event OnOrderAccept;

    void awake() override;

    void openLaptop();
    void CloseLaptop();
    void OpenSupplierPanel();
    void OpenCustomerPanel();
    void OrderAccept(CustomerHandler* Handle);
    void AddDrugItemInToInformationList(CustomerHandler* Handle);

    // Open from openLaptop until CloseLaptop.
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
    static engine::Ref<LaptopOrderManager> s_instance;
};

} // namespace game
