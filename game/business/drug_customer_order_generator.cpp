/*
 * Draws the customers' mails, assigns accepted ones to customers in the city, and keeps the goods
 * that were paid for until they are collected. StartDrugDealerMode brings back pending goods,
 * starts the level bar and fills the mail list. An accepted mail passes through GotIT to a
 * customer, whose finished delivery returns to UpdateGameMechanics for payout, new mails and a
 * save. Purchases go from BuySupplies into OrderedItems, a list shared with the supplier, and from
 * there into the bag. Mails and bag belong to the saved game data, while pending goods are stored
 * in the preferences.
 */
#include "game/business/drug_customer_order_generator.h"

#include "game/services/ads.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/data_manager.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_handler.h"
#include "game/business/drug_customer_manager.h"
#include "game/business/drug_dealer_toturial.h"
#include "game/business/drug_item_data.h"
#include "game/business/drug_supplier.h"
#include "game/business/notification_controller.h"
#include "game/business/profit_controller.h"
#include "game/business/progess_controller.h"
#include "game/framework/ui_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace game {

using engine::Log;
using engine::Prefs;
using engine::Ref;

namespace {

// Pruning starts above this number, so with the eleventh mail.
constexpr std::size_t kMailsBeforePruning = 10;
constexpr int kMailsPrunedPerRefresh = 5;
// New mails are drawn while this many or fewer are still undelivered.
constexpr int kOpenMailsBeforeNewOnes = 2;

const engine::Color kCompleteColour{0.0f, 1.0f, 0.0f, 1.0f};
const engine::Color kAcceptedColour{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};

// The goods paid for and not yet collected, kept in the preferences beside the cash that paid
// for them, so that a purchase is stored whole in one write and no crash or scene change loses
// it: "drug,units,price" per line, lines separated by ";".
constexpr const char* kPendingOrderKey = "PendingSupplierOrder";

// Three units of drug 2 at 50 and one unit of drug 0 at 10 become "2,3,50;0,1,10". Null lines and
// lines without units are left out.
void storePendingOrder(const SupplierOrderList& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!line || line->QuantityOfItemPlayerWants <= 0)
            continue;
        if (!text.empty())
            text += ';';
        // The drug is stored as its enum number, so renumbering DrugItems would change the meaning
        // of purchases already stored.
        text += std::to_string(static_cast<std::int32_t>(line->ItemDrug)) + "," +
                std::to_string(line->QuantityOfItemPlayerWants) + "," + std::to_string(line->Price);
    }
    // Removing the key matters once the last goods are collected; the old text would otherwise
    // bring them back at the next start.
    if (text.empty())
        Prefs::deleteKey(kPendingOrderKey);
    else
        Prefs::setString(kPendingOrderKey, text);
}

// Succeeds only when the whole text is one number that fits: "12" passes, while "12x", an empty
// text and an overflowing number fail.
bool readInt(std::string_view text, std::int32_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Reads back what storePendingOrder wrote. For "2,3,50;0,1,10" the first line ends at position 6
// and the next starts at 7; no further separator is found, so the second ends at the text's
// length, 13, and start becomes 14, which ends the loop. A missing key gives no lines, and a bad
// line is skipped without losing the others.
SupplierOrderList storedPendingOrder(const std::string& owner) {
    SupplierOrderList lines;
    const std::string text = Prefs::getString(kPendingOrderKey);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view item = std::string_view(text).substr(start, end - start);
        // Moved on before the line is checked, so that the continue for a bad line cannot read the
        // same one for ever.
        start = end + 1;
        // Positions of the two commas, 1 and 3 in "2,3,50". Without a first comma, b is npos as
        // well, so testing b alone is enough.
        const std::size_t a = item.find(','), b = a == std::string_view::npos ? a : item.find(',', a + 1);
        std::int32_t drug = 0, units = 0, price = 0;
        // The comma test has to come first, because the substr calls rely on both positions. A
        // fourth value is refused too: in "1,2,3,4" the last part is "3,4", which readInt does not
        // accept.
        if (b == std::string_view::npos || !readInt(item.substr(0, a), drug) ||
            !readInt(item.substr(a + 1, b - a - 1), units) || !readInt(item.substr(b + 1), price) || units <= 0) {
            Log::warning(owner + ": the stored pending supplier line \"" + std::string(item.substr(0, 40)) +
                         "\" is not drug,units,price; it is left out");
            continue;
        }
        auto line = std::make_shared<SupplierOrderData>();
        line->ItemDrug = static_cast<DrugItems>(drug);
        line->QuantityOfItemPlayerWants = units;
        line->Price = price;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

Ref<DrugCustomerOrderGenerator> DrugCustomerOrderGenerator::s_instance;

DrugCustomerOrderGenerator* DrugCustomerOrderGenerator::Instance() {
    return s_instance.get();
}

// Gives the bag its starting capacity of 20 and finds the level bar, which must sit on the same
// object. The key has to keep its spelling, or capacities already stored would no longer be found.
void DrugCustomerOrderGenerator::awake() {
    if (!s_instance)
        s_instance = this;
    progress = gameObject().getComponent<ProgessController>();
    if (!Prefs::hasKey("BagCapicity"))
        Prefs::setInt("BagCapicity", 20);
}

// dataManager is set by StartDrugDealerMode, so disabling the object before the mode has started
// saves nothing.
void DrugCustomerOrderGenerator::onDisable() {
    if (dataManager)
        dataManager->Save();
}

// Missing parts are logged and the mode still starts, so the later steps test dataManager,
// supplier and progress for themselves.
void DrugCustomerOrderGenerator::StartDrugDealerMode() {
    if (UIManager* hud = UIManager::Instance(); hud && hud->PlayerSlider)
        hud->PlayerSlider->gameObject().setActive(false);
    dataManager = DataManager::Instance();
    if (!dataManager)
        Log::error("DrugCustomerOrderGenerator on " + gameObject().path() +
                   ": no DataManager is loaded; the mails and the bag will not be saved");
    // Goods paid for in an earlier run or scene wait at the supplier again.
    if (OrderedItems->empty()) {
        *OrderedItems = storedPendingOrder("DrugCustomerOrderGenerator on " + gameObject().path());
        // The stored lines are read only into an empty list, so starting the mode again does not
        // list the same goods twice.
        if (!OrderedItems->empty()) {
            Log::info("The goods paid for and not yet collected wait at the supplier (" +
                      std::to_string(OrderedItems->size()) + " lines)");
            if (supplier) {
                // The supplier gets the same list, not a copy, so lines bought or removed later
                // are seen on both sides.
                supplier->OrderedItems = OrderedItems;
                supplier->gameObject().setActive(true);
            } else {
                logMissing(*this, "supplier", "the goods cannot be collected");
            }
        }
    }
    // Until the preference is 1 the phone button stays hidden here; CloseApp shows it whatever the
    // preference says.
    setShown(UI.MobileBtn, Prefs::getInt("IsFirstTimeDrug") == 1);
    // Free cash is the reward of an advert: only a build that shows rewarded adverts offers it.
    setShown(UI.AddCash, Ads::instance().offersRewardedAds());
    // The level bar first: its replay of the level events unlocks the drugs the stored level
    // reached, and the mails drawn next may ask for any of them.
    if (progress)
        progress->StartProgress();
    else
        logMissing(*this, "progress (a ProgessController on the same object)",
                   "the dealer-level bar stays still");
    SendEmailOrLoadEmails();
    setShown(UI.CashPanel, true);
}

// RefreshData has to run before GenerateOrder. It counts the open mails that the test below uses,
// and on its first run it makes a row for each stored mail; mails drawn before that would be
// listed twice.
void DrugCustomerOrderGenerator::SendEmailOrLoadEmails() {
    RefreshData();
    callingToturial();
    if (NonCompletedEmails <= kOpenMailsBeforeNewOnes)
        GenerateOrder();
}

void DrugCustomerOrderGenerator::RefreshData() {
    MailList* mails = liveMails();
    if (!mails)
        return;
    // Counted before pruning, which leaves the number right because only completed mails are
    // removed.
    NonCompletedEmails = static_cast<int>(
        std::count_if(mails->begin(), mails->end(), [](const auto& m) { return m && !m->IsComplete; }));
    RemoveExtraMails();
    if (!IsLoadedData)
        LoadedData();
}

// Removes at most five completed mails per call and keeps the undelivered ones. Of 12 mails with 7
// completed, 5 go and 7 stay; of 11 with one completed, 10 stay.
void DrugCustomerOrderGenerator::RemoveExtraMails() {
    MailList* mails = liveMails();
    if (!mails || mails->size() <= kMailsBeforePruning)
        return;
    int removed = 0;
    for (auto it = mails->begin(); it != mails->end() && removed < kMailsPrunedPerRefresh;) {
        if (*it && (*it)->IsComplete) {
            // erase gives back the position after the removed mail, so the iterator moves on only
            // in the other branch.
            it = mails->erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
}

// Makes the rows for the saved mails once. Without game data the flag stays false, and the next
// refresh tries again.
void DrugCustomerOrderGenerator::LoadedData() {
    MailList* mails = liveMails();
    if (!mails)
        return;
    for (const auto& mail : *mails) {
        if (!mail)
            continue;
        DrugCustomerHandler* row = spawnRow();
        if (!row)
            break;
        // The row takes over the saved record itself, so an IsComplete set on delivery is written
        // with the next save.
        row->Item = mail;
        AddFunctionToBtnEvent(row);
    }
    IsLoadedData = true;
}

// This is reached after each delivery as well; the flag limits the request to the first time.
void DrugCustomerOrderGenerator::callingToturial() {
    if (IsCallDone)
        return;
    DrugDealerToturial::request(4.0f);
    IsCallDone = true;
}

// The upper bound of range is exclusive, as its use for list indexes shows: one or two mails are
// drawn, each for 1 to 5 units.
void DrugCustomerOrderGenerator::GenerateOrder() {
    GameData* data = liveGameData();
    if (!data)
        return;
    engine::Random& random = engine::Random::global();
    const int n = random.range(1, 3);
    setShown(UI.MsgShowIcon, true);
    // Adds up over several rounds until OpenApp sets it back to zero.
    unread_ += n;
    showUnread();
    if (NotiController)
        startRoutine(NotiController->ShowNewMailNotication(n));
    // The count of unlocked drugs serves as an index range: with 3 unlocked, entries 0 to 2 can be
    // drawn. This relies on the unlocked drugs standing at the front of drugItems.
    UnlockItemNo = GetUnlockDrugItemsRange();
    for (int i = 0; i < n; ++i) {
        const int type = random.range(0, UnlockItemNo);
        const int quantity = random.range(1, 6);
        DrugCustomerHandler* row = spawnRow();
        if (!row)
            return;
        // Raised before SetDataOfGeneratedEmail, which takes the new value as the mail's Index,
        // and only once a row exists, so a failed row uses up no number.
        ++data->DataContainerList->TotalMailsCounter;
        // Puts the newest mail on top, matching its place at the front of the saved list.
        row->transform().setAsFirstSibling();
        SetDataOfGeneratedEmail(type, quantity, row);
    }
}

// Fills the row's record and adds that same record to the saved mails. Index must be unique, since
// UpdateGameMechanics finds a delivered order by it.
void DrugCustomerOrderGenerator::SetDataOfGeneratedEmail(int ItemtypeRandom, int ItemQuantityRandom,
                                                         DrugCustomerHandler* customer) {
    GameData* data = liveGameData();
    if (!customer || !data)
        return;
    if (!customer->Item)
        customer->Item = std::make_shared<CustomerOrderData>();
    CustomerOrderData& mail = *customer->Item;
    // An index outside the list leaves the record's present drug in place, and the warning names
    // it.
    if (ItemtypeRandom >= 0 && ItemtypeRandom < static_cast<int>(drugItems.size()))
        mail.drugType = drugItems[static_cast<std::size_t>(ItemtypeRandom)].ItemDrug;
    else
        Log::warning("DrugCustomerOrderGenerator on " + gameObject().path() + ": drugItems has no entry " +
                     std::to_string(ItemtypeRandom) + "; the mail asks for " + drugItemName(mail.drugType));
    mail.QuantityOfItemCustomerWants = ItemQuantityRandom;
    MailList& mails = data->DataContainerList->Container;
    // The list holds a pointer to the record that mail refers to, so the Index set below still
    // reaches the saved mail.
    mails.insert(mails.begin(), customer->Item);
    mail.Index = data->DataContainerList->TotalMailsCounter;
    AddFunctionToBtnEvent(customer);
}

// Call it once per row: listeners are added without removing earlier ones, and a second call would
// run both twice per click. The panel is opened first, then the mail's state is shown.
void DrugCustomerOrderGenerator::AddFunctionToBtnEvent(DrugCustomerHandler* customer) {
    if (!customer)
        return;
    RandomNamingOfCustomers(customer);
    if (!customer->Btn) {
        logMissing(*customer, "Btn", "the mail cannot be opened");
        return;
    }
    Ref<DrugCustomerOrderGenerator> self = this;
    Ref<DrugCustomerHandler> row = customer;
    customer->Btn->onClick.addListener([self] {
        if (self)
            self->OpenCustomerPanel();
    });
    customer->Btn->onClick.addListener([self, row] {
        if (self && row)
            self->SelectedDrugItem(row.get());
    });
}

// The name goes into the label only and is not stored with the mail, so a saved mail can show
// another sender the next time it is loaded.
void DrugCustomerOrderGenerator::RandomNamingOfCustomers(DrugCustomerHandler* customer) {
    if (!customer || !customer->Btn)
        return;
    if (CustomerNames.empty()) {
        logMissing(*this, "CustomerNames", "mails keep the row's own sender name");
        return;
    }
    const int k = engine::Random::global().range(0, static_cast<int>(CustomerNames.size()));
    setLabel(customer->Btn->gameObject().getComponentInChildren<engine::Text>(true),
             CustomerNames[static_cast<std::size_t>(k)]);
}

void DrugCustomerOrderGenerator::OpenCustomerPanel() {
    setShown(UI.SupplierPanel, false);
    setShown(UI.CustomerPanel, true);
    DrugMusic::play(sounds.ClickSound);
}

void DrugCustomerOrderGenerator::OpenSupplierPanel() {
    setShown(UI.SupplierPanel, true);
    setShown(UI.CustomerPanel, false);
    DrugMusic::play(sounds.ClickSound);
    if (!OrderedObjectParent)
        return;
    // DrugCustomerManager locks the button of the open mail. Released here, the same mail can be
    // clicked again to return to the customer page.
    for (DrugCustomerHandler* row :
         OrderedObjectParent->gameObject().getComponentsInChildren<DrugCustomerHandler>(true))
        if (row->Btn)
            row->Btn->interactable = true;
}

void DrugCustomerOrderGenerator::showUnread() {
    engine::GameObject* badge = UI.MsgShowIcon.get();
    if (!badge)
        return;
    if (auto* label = badge->getComponentInChildren<engine::Text>(true))
        label->text = std::to_string(unread_);
}

// The splash screen fades in during the first half second; the main page starts at 1.5 seconds and
// is opaque at 2.0, when the splash screen is hidden behind it.
void DrugCustomerOrderGenerator::OpenApp() {
    IsAppOpened = true;
    unread_ = 0;
    showUnread();
    DrugMusic::play(sounds.AppOpnClip);
    if (engine::FadeGroup* splash = UI.SplashScreeen.get()) {
        splash->alpha = 0.0f;
        splash->gameObject().setActive(true);
        engine::tween::fade(*splash, 1.0f, 0.5f);
    }
    if (engine::FadeGroup* page = UI.MainPage.get()) {
        page->alpha = 0.0f;
        page->gameObject().setActive(true);
        // Held by a Ref and tested later, as the splash screen may be gone by the time the fade
        // ends.
        Ref<engine::FadeGroup> splash = UI.SplashScreeen;
        engine::tween::fade(*page, 1.0f, 0.5f).setDelay(1.5f).onComplete([splash] {
            if (splash)
                splash->gameObject().setActive(false);
        });
    } else {
        logMissing(*this, "UI.MainPage", "the phone app shows nothing");
    }
    setShown(UI.MsgShowIcon, false);
}

void DrugCustomerOrderGenerator::CloseApp() {
    if (UI.MainPage)
        UI.MainPage->gameObject().setActive(false);
    IsAppOpened = false;
    // On the first run the phone button waits for the tutorial's last page, and only the first
    // page opens the app; a phone closed before then must still be reachable.
    setShown(UI.MobileBtn, true);
}

// Shows one of three states, completed, active or open, and offers the Got It button only for an
// open mail. It also sets CurrentSelectedOrder, which CustomerAssignToTheOrder reads.
void DrugCustomerOrderGenerator::SelectedDrugItem(DrugCustomerHandler* current) {
    if (!current)
        return;
    CurrentSelectedOrder = current;
    DrugCustomerManager* view = DrugCustomerManager::instance();
    engine::Text* status = view ? view->UI.UserDetailTxt.get() : nullptr;
    engine::GameObject* gotIt = UI.GotItBtn ? &UI.GotItBtn->gameObject() : nullptr;
    engine::Text* orderLine = UI.OrderIsCompleteTxt.get();
    // Tested before IsActiveOrder, which stays true after a delivery; the other way round, a
    // delivered mail would read as active.
    if (current->Item && current->Item->IsComplete) {
        setLabel(status, "Got It");
        setShown(gotIt, false);
        setLabel(orderLine, "Order Is Compeleted");
        setShown(orderLine ? &orderLine->gameObject() : nullptr, true);
        if (current->StatusImage)
            current->StatusImage->color = kCompleteColour;
    } else if (current->IsActiveOrder) {
        setLabel(status, "Got It");
        setShown(gotIt, false);
        setLabel(orderLine, "Order Is Active");
        setShown(orderLine ? &orderLine->gameObject() : nullptr, true);
    } else {
        setLabel(status, "");
        setShown(gotIt, true);
        setShown(orderLine ? &orderLine->gameObject() : nullptr, false);
    }
}

// Empty places in the list do not count as free, in line with the draw in
// CustomerAssignToTheOrder.
bool DrugCustomerOrderGenerator::HasFreeCustomer() const {
    return std::any_of(Customers.begin(), Customers.end(),
                       [](const Ref<DrugCustomer>& c) { return c && !c->IsCustomerDeployed; });
}

void DrugCustomerOrderGenerator::GotIT(DrugCustomerHandler* SelectedOrder) {
    if (!SelectedOrder)
        return;
    // An order nobody can take would wait for ever: it is not accepted.
    if (!HasFreeCustomer()) {
        Log::warning("No free customer in the city for mail " +
                     std::to_string(SelectedOrder->Item ? SelectedOrder->Item->Index : 0) +
                     ": every customer is already deployed; the order is not accepted");
        return;
    }
    if (SelectedOrder->StatusImage)
        SelectedOrder->StatusImage->color = kAcceptedColour;
    // From here on the order counts towards the limit on accepted orders and the stock test in
    // DrugCustomerManager, which shares this list.
    CurrentActiveOrders->push_back(SelectedOrder);
    SelectedOrder->IsActiveOrder = true;
    // Must follow IsActiveOrder, so that the page reads "Order Is Active", and precede the
    // assignment, so that the selected order is this one.
    SelectedDrugItem(SelectedOrder);
    CustomerAssignToTheOrder(SelectedOrder);
}

void DrugCustomerOrderGenerator::CustomerAssignToTheOrder(DrugCustomerHandler* SelectedOrder) {
    // Drawing among the free customers only ends even when none is free; each free one is as
    // likely as with drawing among all until a free one comes up.
    std::vector<DrugCustomer*> free;
    for (std::size_t i = 0; i < Customers.size(); ++i) {
        if (!Customers[i])
            logMissing(*this, "Customers[" + std::to_string(i) + "]", "that customer never gets an order");
        else if (!Customers[i]->IsCustomerDeployed)
            free.push_back(Customers[i].get());
    }
    if (free.empty()) {
        Log::warning("No free customer in the city: every customer is already deployed");
        return;
    }
    // With three customers and the second deployed, the free list holds two, and index 0 or 1 is
    // drawn.
    DrugCustomer* customer =
        free[static_cast<std::size_t>(engine::Random::global().range(0, static_cast<int>(free.size())))];
    customer->gameObject().setActive(true);
    // Takes the customer out of later draws until DoneSupplying clears the flag.
    customer->IsCustomerDeployed = true;
    // The mail selected last wins over the argument. Through GotIT both are the same row, but a
    // direct call can differ.
    DrugCustomerHandler* order = CurrentSelectedOrder ? CurrentSelectedOrder.get() : SelectedOrder;
    // Customer, row and saved mails share one record, so the customer marking it complete is seen
    // by all of them.
    customer->ItemNeeded = order ? order->Item : nullptr;
}

// Goods paid for and still at the supplier count too: 5 and 3 units in the bag plus 4 pending give
// 12. The two lists keep their units in different fields.
int DrugCustomerOrderGenerator::TotalAmountInBag() const {
    int total = 0;
    if (SupplierOrderList* bag = liveBag())
        for (const auto& entry : *bag)
            if (entry)
                total += entry->UserOwnedItemQuantity;
    for (const auto& line : *OrderedItems)
        if (line)
            total += line->QuantityOfItemPlayerWants;
    return total;
}

void DrugCustomerOrderGenerator::BuySupplies(DrugItemData* data) {
    if (!data || !data->item) {
        Log::warning("DrugCustomerOrderGenerator on " + gameObject().path() +
                     ": a basket row without a purchase record cannot be bought");
        return;
    }
    SupplierOrderList& lines = *OrderedItems;
    // Compared by record, not by drug. Buying 2 and then 3 from one basket row before collecting
    // gives a line of 5, whereas a line restored from the preferences stays separate even for the
    // same drug.
    if (std::find(lines.begin(), lines.end(), data->item) != lines.end()) {
        data->item->QuantityOfItemPlayerWants += data->count;
    } else {
        data->item->QuantityOfItemPlayerWants = data->count;
        lines.push_back(data->item);
    }
    // Stored with the cash just paid; both are written together at the end of the frame.
    storePendingOrder(lines);
    // The purchase is already stored at this point, so a missing supplier does not lose what was
    // paid for.
    if (!supplier) {
        logMissing(*this, "supplier", "the goods cannot be collected");
        return;
    }
    supplier->OrderedItems = OrderedItems;
    supplier->gameObject().setActive(true);
}

// Moves one collected line into the bag. The units are added first, then the line is taken off the
// pending lists, and finally both sides are saved.
void DrugCustomerOrderGenerator::SuccesfullyGetDrugFromSupplier(bagItems* BagItem) {
    if (!BagItem || !BagItem->order) {
        Log::warning("DrugCustomerOrderGenerator on " + gameObject().path() +
                     ": a collected row without a purchase record adds nothing to the bag");
        return;
    }
    SupplierOrderList* bag = liveBag();
    if (!bag)
        return;
    // An own shared pointer keeps the record alive and comparable while the lists drop theirs.
    const std::shared_ptr<SupplierOrderData> order = BagItem->order;
    if (bag->empty())
        IfNotExistAddIntoScriptable(BagItem);
    else
        IfExistIncrementsTheValue(BagItem);
    auto removeFrom = [&order](SupplierOrderList& list) {
        list.erase(std::remove(list.begin(), list.end(), order), list.end());
    };
    removeFrom(*OrderedItems);
    // Needed when the supplier holds a list of its own; normally it is the same one and has just
    // been handled.
    if (supplier && supplier->OrderedItems && supplier->OrderedItems != OrderedItems)
        removeFrom(*supplier->OrderedItems);
    Log::info("SuccessfullyPurchased");
    // The goods moved from the supplier into the bag: saved now, the bag and the pending order
    // together, so that a crash finds them in one place or the other, never in both or neither.
    storePendingOrder(*OrderedItems);
    if (dataManager)
        dataManager->Save();
}

void DrugCustomerOrderGenerator::IfExistIncrementsTheValue(bagItems* BagItem) {
    SupplierOrderList* bag = liveBag();
    if (!bag || !BagItem || !BagItem->order)
        return;
    SupplierOrderData& order = *BagItem->order;
    for (const auto& entry : *bag) {
        if (entry && entry->ItemDrug == order.ItemDrug) {
            // Entry and order may be the same record, when the bag took over a basket row's record
            // earlier and that row was bought again. The units must therefore be added before the
            // next line sets them to zero.
            entry->UserOwnedItemQuantity += order.QuantityOfItemPlayerWants;
            entry->QuantityOfItemPlayerWants = 0;
            return;
        }
    }
    // No entry for this drug yet, so the line becomes a new one.
    IfNotExistAddIntoScriptable(BagItem);
}

void DrugCustomerOrderGenerator::IfNotExistAddIntoScriptable(bagItems* BagItem) {
    SupplierOrderList* bag = liveBag();
    if (!bag || !BagItem || !BagItem->order)
        return;
    SupplierOrderData& order = *BagItem->order;
    // The purchase record itself becomes the bag entry, shared with whoever else holds it. Its
    // pending units turn into owned ones: 4 wanted and 0 owned become 0 and 4.
    bag->push_back(BagItem->order);
    order.UserOwnedItemQuantity += order.QuantityOfItemPlayerWants;
    order.QuantityOfItemPlayerWants = 0;
}

// The first entry for the drug counts; a drug missing from drugItems earns 1 per unit.
int DrugCustomerOrderGenerator::GetProfitValue(DrugItems item) const {
    for (const DrugItemsData& entry : drugItems)
        if (entry.ItemDrug == item)
            return entry.ProfitPerItem;
    return 1;
}

// A drug without an entry leaves the image's present sprite unchanged.
void DrugCustomerOrderGenerator::GetItemImage(DrugItems item, engine::Image* image) const {
    if (!image)
        return;
    for (const DrugItemsData& entry : drugItems)
        if (entry.ItemDrug == item)
            image->sprite = entry.Image;
}

// The argument is a position in drugItems, not a DrugItems value. UnlockItemNo is not updated
// here; GenerateOrder counts again before drawing.
void DrugCustomerOrderGenerator::UnlockDrugsItem(int i) {
    if (i < 0 || i >= static_cast<int>(drugItems.size())) {
        Log::warning("DrugCustomerOrderGenerator on " + gameObject().path() + ": UnlockDrugsItem(" +
                     std::to_string(i) + ") names no entry of drugItems, which has " +
                     std::to_string(drugItems.size()));
        return;
    }
    drugItems[static_cast<std::size_t>(i)].IsUnlock = true;
}

int DrugCustomerOrderGenerator::GetUnlockDrugItemsRange() {
    UnlockItemNo = static_cast<int>(
        std::count_if(drugItems.begin(), drugItems.end(), [](const DrugItemsData& d) { return d.IsUnlock; }));
    return UnlockItemNo;
}

// Closes the order with this Index and pays for it. The caller must have set the mail's IsComplete
// first, because the simulated click, the count of open mails and the save all depend on it.
void DrugCustomerOrderGenerator::UpdateGameMechanics(int index, int amount) {
    // A copy is walked because the loop erases from the real list, which would invalidate its
    // iterators.
    const ActiveOrderList accepted = *CurrentActiveOrders;
    for (const Ref<DrugCustomerHandler>& row : accepted) {
        if (!row || !row->Item || row->Item->Index != index)
            continue;
        // The row may be hidden with the app or locked as the open mail: its bindings run all
        // the same, so the mail reads as delivered when the app is next opened.
        if (row->Btn)
            row->Btn->onClick.invoke();
        auto& list = *CurrentActiveOrders;
        list.erase(std::remove(list.begin(), list.end(), row), list.end());
    }
    // OnSuccessfulDelivery is given no amount, so the payout has to be in this field before the
    // call.
    totalProfitAmount = amount;
    if (profitController)
        profitController->OnSuccessfulDelivery();
    else
        logMissing(*this, "profitController", "the payout of " + std::to_string(amount) + " is not paid");
    // The delivered mail no longer counts as open: with three open before, two remain, which is
    // few enough to draw new ones.
    SendEmailOrLoadEmails();
    // The goods handed over, the mail done and the payout are saved as one.
    if (dataManager)
        dataManager->Save();
}

// Returns null when no usable row can be made, which callers must test. A missing parent is only
// logged, and the row is still created.
DrugCustomerHandler* DrugCustomerOrderGenerator::spawnRow() {
    if (!OrderedObject) {
        logMissing(*this, "OrderedObject", "no mail row can be listed");
        return nullptr;
    }
    if (!OrderedObjectParent)
        logMissing(*this, "OrderedObjectParent", "mail rows are placed outside the phone app");
    engine::GameObject* copy = engine::instantiate(OrderedObject, OrderedObjectParent.get());
    if (!copy)
        return nullptr;
    auto* row = copy->getComponent<DrugCustomerHandler>();
    if (!row) {
        Log::warning("DrugCustomerOrderGenerator on " + gameObject().path() +
                     ": the mail row template has no DrugCustomerHandler; no mail row can be listed");
        // A copy without the handler would stay in the list as a dead row, so it is removed; row
        // is null here and is returned as such.
        gameObject().engine().destroy(copy);
    }
    return row;
}

namespace reflect = engine::reflect;

// The two shared lists are registered through accessors instead of as fields, and TotalAmountInBag
// is worked out by its method, not stored.
KARVOSSA_REFLECT(DrugCustomerOrderGenerator) {
    reflect::Record<DrugItemsData>("DrugItemsData")
        .field("IsUnlock", &DrugItemsData::IsUnlock)
        .field("ItemDrug", &DrugItemsData::ItemDrug)
        .field("Image", &DrugItemsData::Image)
        .field("ProfitPerItem", &DrugItemsData::ProfitPerItem);
    reflect::Record<DrugDealerUI>("DrugDealerUI")
        .field("SplashScreeen", &DrugDealerUI::SplashScreeen)
        .field("MainPage", &DrugDealerUI::MainPage)
        .field("SupplierPanel", &DrugDealerUI::SupplierPanel)
        .field("CustomerPanel", &DrugDealerUI::CustomerPanel)
        .field("GotItBtn", &DrugDealerUI::GotItBtn)
        .field("OrderIsCompleteTxt", &DrugDealerUI::OrderIsCompleteTxt)
        .field("MobileBtn", &DrugDealerUI::MobileBtn)
        .field("AddCash", &DrugDealerUI::AddCash)
        .field("CashPanel", &DrugDealerUI::CashPanel)
        .field("MsgShowIcon", &DrugDealerUI::MsgShowIcon);
    using G = DrugCustomerOrderGenerator;
    reflect::Class<G>("DrugCustomerOrderGenerator")
        .base<engine::Behaviour>()
        .field("CustomerNames", &G::CustomerNames)
        .field("drugItems", &G::drugItems)
        .field("Customers", &G::Customers)
        .field("supplier", &G::supplier)
        .field("CurrentSelectedOrder", &G::CurrentSelectedOrder)
        .property("CurrentActiveOrders", &G::activeOrders)
        .property("OrderedItems", &G::orderedItems)
        .field("OrderedObject", &G::OrderedObject)
        .field("OrderedObjectParent", &G::OrderedObjectParent)
        .field("UI", &G::UI)
        .field("sounds", &G::sounds)
        .field("NotiController", &G::NotiController)
        .field("profitController", &G::profitController)
        .field("NonCompletedEmails", &G::NonCompletedEmails)
        .field("UnlockItemNo", &G::UnlockItemNo)
        .field("progress", &G::progress)
        .field("IsLoadedData", &G::IsLoadedData)
        .field("IsInteracting", &G::IsInteracting)
        .field("IsAppOpened", &G::IsAppOpened)
        .field("totalProfitAmount", &G::totalProfitAmount)
        .field("dataManager", &G::dataManager)
        .field("IsCallDone", &G::IsCallDone)
        .property("TotalAmountInBag", &G::TotalAmountInBag)
        .op("StartDrugDealerMode", &G::StartDrugDealerMode)
        .op("OpenApp", &G::OpenApp)
        .op("CloseApp", &G::CloseApp)
        .op("OpenSupplierPanel", &G::OpenSupplierPanel)
        .op("OpenCustomerPanel", &G::OpenCustomerPanel)
        .op("SendEmailOrLoadEmails", &G::SendEmailOrLoadEmails)
        .op("RefreshData", &G::RefreshData)
        .op("RemoveExtraMails", &G::RemoveExtraMails)
        .op("LoadedData", &G::LoadedData)
        .op("callingToturial", &G::callingToturial)
        .op("GenerateOrder", &G::GenerateOrder)
        .op("AddFunctionToBtnEvent", &G::AddFunctionToBtnEvent)
        .op("RandomNamingOfCustomers", &G::RandomNamingOfCustomers)
        .op("SelectedDrugItem", &G::SelectedDrugItem)
        .op("GotIT", &G::GotIT)
        .op("CustomerAssignToTheOrder", &G::CustomerAssignToTheOrder)
        .op("BuySupplies", &G::BuySupplies)
        .op("SuccesfullyGetDrugFromSupplier", &G::SuccesfullyGetDrugFromSupplier)
        .op("IfExistIncrementsTheValue", &G::IfExistIncrementsTheValue)
        .op("IfNotExistAddIntoScriptable", &G::IfNotExistAddIntoScriptable)
        .op("UnlockDrugsItem", &G::UnlockDrugsItem)
        .op("GetUnlockDrugItemsRange", &G::GetUnlockDrugItemsRange);
}

} // namespace game
