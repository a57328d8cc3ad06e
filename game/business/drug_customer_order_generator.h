// The drug business's central component, one per city scene: the catalogue, the phone app's
// screens, the mail orders (generation, listing, pruning, acceptance and the customer an
// accepted order goes to), the pending supplier order and the bag, and the completion of a
// delivery. The mails and the bag are the data holder's saved graph; the pending supplier
// order is kept in the preferences beside the cash that paid for it ("PendingSupplierOrder")
// and waits at the supplier again when the dealer mode next starts; the accepted orders live
// only in this scene. The business is saved when goods move: when they are collected and when
// a delivery is paid, not only when the generator is disabled. Its small record, the DrugItemsData
// catalogue entry, lives here beside it; the phone app's screens are the DrugDealerUI record
// (drug_dealer_ui.h).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/reflect/template_ref.h"
#include "game/business/business_util.h"
#include "game/business/drug_dealer_ui.h"
#include "game/business/drug_music.h"
#include "game/business/game_data.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
class Transform;
} // namespace engine

namespace game {

class DataManager;
class DrugCustomer;
class DrugCustomerHandler;
class DrugItemData;
class DrugSupplier;
class NotificationController;
class ProfitController;
class ProgessController;
class bagItems;

// One catalogue entry; authored, never saved.
struct DrugItemsData {
    bool IsUnlock = false;
    DrugItems ItemDrug = DrugItems::Marijuana;
    std::string Image; // the drug's picture on rows (a sprite name)
    int ProfitPerItem = 0;
};

using ActiveOrderList = std::vector<engine::Ref<DrugCustomerHandler>>;

class DrugCustomerOrderGenerator : public engine::Behaviour {
public:
    // The first one created keeps the place.
    static DrugCustomerOrderGenerator* Instance();

    std::vector<std::string> CustomerNames;
    // Unlocked entries come first: new mails pick among the first entries.
    std::vector<DrugItemsData> drugItems;
    std::vector<engine::Ref<DrugCustomer>> Customers;
    engine::Ref<DrugSupplier> supplier;
    engine::Ref<DrugCustomerHandler> CurrentSelectedOrder;
    // Accepted orders not yet delivered (at most 3). The mail detail view holds the same list.
    std::shared_ptr<ActiveOrderList> CurrentActiveOrders = std::make_shared<ActiveOrderList>();
    // Lines paid for and not yet collected. The supplier holds the same list after a purchase.
    std::shared_ptr<SupplierOrderList> OrderedItems = std::make_shared<SupplierOrderList>();
    engine::TemplateRef OrderedObject;                  // the mail row
    engine::Ref<engine::Transform> OrderedObjectParent; // the mail list
    DrugDealerUI UI;
    DrugSounds sounds;
    engine::Ref<NotificationController> NotiController;
    engine::Ref<ProfitController> profitController;
    int NonCompletedEmails = 0;
    int UnlockItemNo = 0;
    engine::Ref<ProgessController> progress;
    bool IsLoadedData = false;
    bool IsInteracting = false;
    bool IsAppOpened = false;
    int totalProfitAmount = 0;
    engine::Ref<DataManager> dataManager;
    bool IsCallDone = false;

    void awake() override;
    void onDisable() override;

    // The dealer mode and the phone app (authored events and buttons call these).
    void StartDrugDealerMode();
    void OpenApp();
    void CloseApp();
    void OpenSupplierPanel();
    void OpenCustomerPanel();

    // Mails.
    void SendEmailOrLoadEmails();
    void RefreshData();
    void RemoveExtraMails();
    void LoadedData();
    void callingToturial();
    void GenerateOrder();
    void SetDataOfGeneratedEmail(int ItemtypeRandom, int ItemQuantityRandom, DrugCustomerHandler* customer);
    void AddFunctionToBtnEvent(DrugCustomerHandler* customer);
    void RandomNamingOfCustomers(DrugCustomerHandler* customer);
    void SelectedDrugItem(DrugCustomerHandler* current);
    void GotIT(DrugCustomerHandler* SelectedOrder);
    void CustomerAssignToTheOrder(DrugCustomerHandler* SelectedOrder);
    // Whether a customer is free to take an accepted order.
    bool HasFreeCustomer() const;

    // The bag, the pending supplier order and the catalogue.
    int TotalAmountInBag() const;
    void BuySupplies(DrugItemData* data);
    void SuccesfullyGetDrugFromSupplier(bagItems* BagItem);
    void IfExistIncrementsTheValue(bagItems* BagItem);
    void IfNotExistAddIntoScriptable(bagItems* BagItem);
    int GetProfitValue(DrugItems item) const;
    void GetItemImage(DrugItems item, engine::Image* image) const;
    void UnlockDrugsItem(int i);
    int GetUnlockDrugItemsRange();

    // A delivery is done: completes the mail numbered index and pays amount.
    void UpdateGameMechanics(int index, int amount);

    // Read-only views for scripts and dumps.
    ActiveOrderList activeOrders() const { return *CurrentActiveOrders; }
    SupplierOrderList orderedItems() const { return *OrderedItems; }

    // Mails that came since the phone app was last opened: the count on the new-mail badge
    // (MsgShowIcon's label, when it has one).
    int unreadMails() const { return unread_; }

private:
    DrugCustomerHandler* spawnRow();
    void showUnread();
    int unread_ = 0;

    static engine::Ref<DrugCustomerOrderGenerator> s_instance;
};

} // namespace game
