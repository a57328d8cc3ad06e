// The laptop shop built in code for its tests: the HUD the laptop steps back from, the laptop's
// screens (the start screen, the catalogue with two rows, the supplier and customer panels with
// Dex and Mara, who share one goods record), the supplier's stall and the two customers at their
// doors with their hand-over panels, and the goods records and lists. Positions are screen
// pixels of the 1280×720 headless screen, so rows can be dragged with scripted pointers.
#pragma once

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "game/laptop/item_data_container.h"
#include "tests/support/test_world.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class FadeGroup;
class Image;
class Text;
class VirtualCamera;
} // namespace engine

namespace game {
class CameraFocus;
class Customer;
class CustomerHandler;
class CustomerManager;
class ItemData;
class ItemManager;
class LaptopOrderManager;
class Supplier;
class SupplierDataHandler;
class SupplierManager;
class UIManager;
class bagItems;
} // namespace game

namespace laptop_test {

struct WorldCustomer {
    game::Customer* customer = nullptr;
    game::CameraFocus* focus = nullptr;
    engine::VirtualCamera* camera = nullptr;
    engine::GameObject* panel = nullptr;
    engine::GameObject* zone = nullptr;
    engine::Text* wanted = nullptr;
    engine::Text* given = nullptr;
    int completes = 0;
};

class LaptopRig {
public:
    explicit LaptopRig(engine::testing::TestWorld& world);

    engine::testing::TestWorld& w;

    // The goods: one record (Marijuana, 2 wanted) shared by both customers, and the two lists.
    engine::AssetRef<game::ItemCreator> goods;
    engine::AssetRef<game::ItemDataContainer> ordered;
    engine::AssetRef<game::ItemDataContainer> owned;

    game::UIManager* hud = nullptr;

    game::LaptopOrderManager* laptop = nullptr;
    engine::FadeGroup* splash = nullptr;
    engine::FadeGroup* mainScreen = nullptr;
    engine::GameObject* supplierPanel = nullptr;
    engine::GameObject* customerPanel = nullptr;
    int orderAccepts = 0;

    game::ItemManager* shop = nullptr;
    std::vector<game::ItemData*> rows; // Price 100 and Price 40
    engine::GameObject* confirmPanel = nullptr;
    engine::GameObject* notEnoughPanel = nullptr;
    engine::Text* cashLabel = nullptr;

    game::SupplierManager* supplierProfile = nullptr;
    game::SupplierDataHandler* supplierButton = nullptr;

    game::CustomerManager* customerView = nullptr;
    std::vector<game::CustomerHandler*> customerButtons; // Dex, Mara
    std::vector<int> accepted;                           // OnOrderAccepted per button
    engine::GameObject* notEnoughItemPanel = nullptr;
    engine::Text* requestText = nullptr;
    engine::Text* statusText = nullptr;
    engine::Text* stockText = nullptr;

    game::Supplier* supplier = nullptr;
    engine::GameObject* stallPanel = nullptr;
    engine::GameObject* stallRows = nullptr;
    engine::GameObject* stallSlots = nullptr;
    int supplierCompletes = 0;

    std::vector<WorldCustomer> customers; // Dex, Mara

    // Turns the whole rig on (the components wake in hierarchy order) and steps a frame.
    void activate();
    // Opens the laptop and steps until its main screen is up.
    void openLaptop();
    void press(engine::Button* button);
    void plus(game::ItemData& row, int times = 1);
    void buy();
    void choose(std::size_t customer);
    void gotIt();

    // The rows listed by the stall's panel and a customer's panel, in list order.
    std::vector<game::bagItems*> stallBagRows() const;
    std::vector<game::bagItems*> customerRows(std::size_t customer) const;
    // Drags the centre of one element onto the centre of another with a scripted pointer, then
    // lets a little game time pass.
    void drag(engine::GameObject& from, engine::GameObject& to, float seconds = 0.2f);

    // The player's goods as stored.
    static int counter();
    static int carried();

private:
    engine::GameObject& element(engine::GameObject& parent, const std::string& name, engine::Vec2 anchored,
                                engine::Vec2 size);
    engine::Text& label(engine::GameObject& parent, const std::string& name, engine::Vec2 anchored = {0, 0});
    engine::Button& button(engine::GameObject& parent, const std::string& name, engine::Vec2 anchored,
                           engine::Vec2 size = {120, 40});
    engine::GameObject& hidden(engine::GameObject& parent, const std::string& name);
    void buildLaptop(engine::GameObject& canvas);
    void buildStall(engine::GameObject& root, engine::GameObject& canvas, engine::GameObject& templates);
    void buildCustomers(engine::GameObject& root, engine::GameObject& canvas, engine::GameObject& templates);

    engine::GameObject* root_ = nullptr;
    engine::GameObject* bagRow_ = nullptr;
    engine::GameObject* bagSlot_ = nullptr;
};

} // namespace laptop_test
