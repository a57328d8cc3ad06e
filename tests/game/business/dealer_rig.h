// A dealer mode built in code for the business tests: the data holder, the HUD pieces the
// business reaches, the phone app with its supplier and customer pages, the order generator with
// its level bar, payout display and alerts, the sound player, the tutorial, the supplier and the
// customers of the city with their hand-over panels, and the row templates. Positions are screen
// pixels of the 1280×720 headless screen, so rows can be dragged with scripted pointers.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "game/business/game_data.h"
#include "tests/support/test_world.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioSource;
class Button;
class FadeGroup;
class Image;
class Slider;
class Text;
} // namespace engine

namespace game {
class DataManager;
class DrugCustomer;
class DrugCustomerHandler;
class DrugCustomerManager;
class DrugCustomerOrderGenerator;
class DrugDealerToturial;
class DrugItemData;
class DrugItemsManager;
class DrugMusic;
class DrugSupplier;
class DrugSupplierManager;
class NotificationController;
class ProfitController;
class ProgessController;
class UIManager;
class bagItems;
} // namespace game

namespace dealer_test {

struct RigOptions {
    int customers = 3;
    int tutorialPages = 3;
    // Level events: LevelNo 0 unlocks Marijuana, 1 BathSalt, 2 Herion.
    bool levelUnlocks = true;
};

// Counts of the level events fired, per level.
struct LevelEventCounts {
    int reached[3] = {0, 0, 0};
    int oneTime[3] = {0, 0, 0};
    int upgrades = 0;
};

class DealerRig {
public:
    explicit DealerRig(engine::testing::TestWorld& world, RigOptions options = {});

    engine::testing::TestWorld& w;
    engine::Engine& engine;

    game::DataManager* data = nullptr;
    game::UIManager* hud = nullptr;
    engine::Slider* levelBar = nullptr;
    engine::Text* levelLabel = nullptr;
    engine::GameObject* playerSlider = nullptr;

    game::DrugCustomerOrderGenerator* generator = nullptr;
    game::ProgessController* progress = nullptr;
    game::ProfitController* profit = nullptr;
    game::NotificationController* alerts = nullptr;
    game::DrugMusic* music = nullptr;
    engine::AudioSource* audio = nullptr;
    game::DrugDealerToturial* tutorial = nullptr;
    std::vector<engine::GameObject*> pages;

    // The phone app.
    engine::GameObject* app = nullptr;
    engine::FadeGroup* splash = nullptr;
    engine::FadeGroup* mainPage = nullptr;
    engine::GameObject* supplierPage = nullptr;
    engine::GameObject* customerPage = nullptr;
    engine::GameObject* mailList = nullptr;
    engine::Button* gotIt = nullptr;
    engine::Text* orderLine = nullptr;
    game::DrugCustomerManager* detail = nullptr;
    engine::Text* detailText = nullptr;
    engine::Text* statusText = nullptr;
    engine::Text* stockText = nullptr;
    engine::GameObject* notEnoughItemPanel = nullptr;
    engine::GameObject* notEnoughForAllPanel = nullptr;
    engine::GameObject* threeOrdersPanel = nullptr;
    engine::GameObject* noFreeCustomerPanel = nullptr;

    // The basket: rows for Marijuana, BathSalt and Herion.
    game::DrugItemsManager* basket = nullptr;
    std::vector<game::DrugItemData*> rows;
    engine::GameObject* confirmPanel = nullptr;
    engine::GameObject* notEnoughCashPanel = nullptr;
    engine::GameObject* bagCapacityPanel = nullptr;
    engine::Text* totalPrice = nullptr;
    engine::Text* itemsOwned = nullptr;
    engine::Text* capacityLabel = nullptr;
    game::DrugSupplierManager* supplierScreen = nullptr;

    // The HUD.
    engine::GameObject* mobileBtn = nullptr;
    engine::GameObject* addCash = nullptr;
    engine::GameObject* cashPanel = nullptr;
    engine::Text* cashLabel = nullptr;
    engine::GameObject* msgIcon = nullptr;
    engine::Text* unreadCount = nullptr;
    engine::GameObject* mailAlert = nullptr;
    engine::Text* mailAlertText = nullptr;
    engine::GameObject* customerAlert = nullptr;
    engine::GameObject* supplierAlert = nullptr;
    engine::GameObject* acceptAlert = nullptr;
    engine::FadeGroup* payoutPanel = nullptr;
    engine::Text* payoutFigure = nullptr;

    // The city.
    game::DrugSupplier* supplier = nullptr;
    engine::GameObject* supplierTrigger = nullptr;
    engine::GameObject* supplierPanel = nullptr;
    engine::GameObject* supplierRows = nullptr;
    engine::GameObject* supplierSlots = nullptr;
    engine::Button* supplierExit = nullptr;
    int supplierCompletes = 0;
    std::vector<game::DrugCustomer*> customers;
    std::vector<int> customerCompletes;

    LevelEventCounts levels;

    engine::AssetRef<engine::AudioClip> clickClip, appClip, notificationClip, errorClip;

    // Turns the whole rig on (the components wake in hierarchy order).
    void activate();

    void startDealerMode();
    // The rows of the mail list, top first.
    std::vector<game::DrugCustomerHandler*> mailRows() const;
    // The saved mails and bag of the data holder.
    std::vector<std::shared_ptr<game::CustomerOrderData>>& mails() const;
    std::vector<std::shared_ptr<game::SupplierOrderData>>& bag() const;
    // Puts units of a drug into the bag (price 2, or 4 for Herion).
    void giveBag(game::DrugItems drug, int units);
    // Adds a saved mail at the top of the list.
    std::shared_ptr<game::CustomerOrderData> addMail(game::DrugItems drug, int quantity,
                                                     bool complete = false);

    void openApp();
    // Opens the app on its supplier page, so that the basket's rows have started.
    void openSupplierPage();
    // Opens a mail row as a click on it does; the rows must have started.
    void openMail(game::DrugCustomerHandler& row);
    game::DrugItemData& row(game::DrugItems drug) const;
    void press(engine::Button* button);
    void plus(game::DrugItems drug, int times = 1);
    void buy();

    // Drags the centre of one element onto the centre of another with a scripted pointer.
    void drag(engine::GameObject& from, engine::GameObject& to, float seconds = 0.2f);
    // Drags from an element to a screen point.
    void dragTo(engine::GameObject& from, engine::Vec2 to, float seconds = 0.2f);

    // The customer an accepted mail went to, or null.
    game::DrugCustomer* customerFor(const game::CustomerOrderData& mail) const;
    // The bag rows listed by a customer's hand-over panel, in list order.
    std::vector<game::bagItems*> customerRows(const game::DrugCustomer& customer) const;
    game::bagItems* customerRow(const game::DrugCustomer& customer, game::DrugItems drug) const;
    std::vector<game::bagItems*> supplierBagRows() const;
    engine::GameObject* customerZone(const game::DrugCustomer& customer) const;

    // How often a clip was started as a one-shot on the business's audio source.
    int plays(const engine::AssetRef<engine::AudioClip>& clip) const;

private:
    engine::GameObject& element(engine::GameObject& parent, const std::string& name, engine::Vec2 anchored,
                                engine::Vec2 size);
    engine::Text& label(engine::GameObject& parent, const std::string& name, engine::Vec2 anchored = {0, 0});
    engine::Button& button(engine::GameObject& parent, const std::string& name, engine::Vec2 anchored,
                           engine::Vec2 size = {120, 40});
    engine::GameObject& hidden(engine::GameObject& parent, const std::string& name);
    void buildHud(engine::GameObject& canvas);
    void buildApp(engine::GameObject& canvas, engine::GameObject& templates);
    void buildDealer(engine::GameObject& root, engine::GameObject& templates, const RigOptions& options);
    void buildCity(engine::GameObject& root, engine::GameObject& canvas, engine::GameObject& templates,
                   const RigOptions& options);

    engine::GameObject* root_ = nullptr;
    engine::GameObject* mailTemplate_ = nullptr;
    engine::GameObject* bagRowTemplate_ = nullptr;
    engine::GameObject* slotTemplate_ = nullptr;
};

} // namespace dealer_test
