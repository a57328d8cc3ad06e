/*
 * Builds a whole dealer mode out of game objects and components, then gives tests short calls to
 * drive it and to read its state. The constructor builds the parts under one inactive root in a
 * fixed order (HUD, app, dealer, city), because later steps use pointers that earlier ones stored.
 * After activate(), tests act through the generator, through button presses or through scripted
 * pointer drags, and the helpers step the world where a result needs frames. The query helpers
 * read live child lists and the data holder afresh on each call, so they keep no copy that could
 * go stale. Listeners on the game's events count into fields of the rig, so the rig has to outlive
 * the events it listens to.
 */
#include "tests/game/business/dealer_rig.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/business/bag_items.h"
#include "game/business/collect_drug_item.h"
#include "game/business/data_manager.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_handler.h"
#include "game/business/drug_customer_manager.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_dealer_toturial.h"
#include "game/business/drug_item_data.h"
#include "game/business/drug_items_manager.h"
#include "game/business/drug_music.h"
#include "game/business/drug_supplier.h"
#include "game/business/drug_supplier_manager.h"
#include "game/business/notification_controller.h"
#include "game/business/profit_controller.h"
#include "game/business/progess_controller.h"
#include "game/business/ui_drag.h"
#include "game/cameras/camera_focus.h"
#include "game/framework/ui_manager.h"

#include <algorithm>

namespace dealer_test {

using namespace engine;
using namespace game;

namespace {

// Makes a short clip in memory from 480 constant samples, so no asset file is needed. The name
// serves as both path and clip name, and plays() matches on the clip name, so two clips with one
// name would be counted together.
AssetRef<AudioClip> clip(const std::string& name) {
    AssetRef<AudioClip> ref;
    ref.path = name;
    ref.ptr = std::make_shared<AudioClip>(name, std::vector<float>(480, 0.1f));
    return ref;
}

// The one source of prices for both the basket rows and the entries made by giveBag(), so a drug
// put straight into the bag costs the same as one on sale: 4 for Herion, 2 for the others.
int unitPrice(DrugItems drug) {
    return drug == DrugItems::Herion ? 4 : 2;
}

} // namespace

// The data holder is created outside the root, so the root's inactive state does not hold it back.
// buildApp() must run before buildDealer(), which reads the pages and the mail template, and
// buildDealer() before buildCity(), which registers the supplier and customers with the generator.
DealerRig::DealerRig(testing::TestWorld& world, RigOptions options) : w(world), engine(world.engine()) {
    engine.subsystem<AudioMixer>();
    clickClip = clip("click");
    appClip = clip("app");
    notificationClip = clip("notification");
    errorClip = clip("error");

    data = &w.create("DataManager").addComponent<DataManager>();

    root_ = &w.create("Rig");
    // Switched off before anything is added below it, so that the references between components
    // can be filled in first. If the root were active, components could wake while their fields
    // were still empty.
    root_->setActive(false);
    GameObject& templates = w.create("Templates", root_);
    // The templates carry their own inactive flag, so they stay off when activate() turns the root
    // on, and only copies made from them come to life.
    templates.setActive(false);
    GameObject& canvas = w.create("Canvas", root_);
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();

    buildHud(canvas);
    buildApp(canvas, templates);
    buildDealer(*root_, templates, options);
    buildCity(*root_, canvas, templates, options);

    // The buttons' authored bindings.
    DrugCustomerManager* view = detail;
    // The listeners capture plain component pointers, not the rig, so these bindings depend only
    // on the components themselves.
    gotIt->onClick.addListener([view] { view->GotIt(); });
    DrugCustomerOrderGenerator* g = generator;
    mobileBtn->getComponent<Button>()->onClick.addListener([g] { g->OpenApp(); });
    ProfitController* p = profit;
    addCash->getComponent<Button>()->onClick.addListener([p] { p->FreeCash(); });
}

// Only the root's flag changes. Objects that were switched off on their own, such as the supplier,
// the customers and the panels, stay off until game code shows them. The step then runs one frame,
// so the woken components have had it before a test looks.
void DealerRig::activate() {
    root_->setActive(true);
    w.step();
}

// The base of the other UI helpers. The world creates the object and the rig keeps only plain
// references to it, so nothing here is ever deleted by the rig.
GameObject& DealerRig::element(GameObject& parent, const std::string& name, Vec2 anchored, Vec2 size) {
    GameObject& g = w.create(name, &parent);
    auto& rt = g.addComponent<RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(anchored);
    return g;
}

// Labels do not catch the pointer. A bag row's Name label lies over the row's centre, which is
// just where drag() puts the pointer down, so a label that took the hit would get in the way of
// the row.
Text& DealerRig::label(GameObject& parent, const std::string& name, Vec2 anchored) {
    Text& t = element(parent, name, anchored, {160, 30}).addComponent<Text>();
    t.raycastTarget = false;
    return t;
}

// The Image gives the button a graphic for the pointer to hit, as the labels let the pointer
// through.
Button& DealerRig::button(GameObject& parent, const std::string& name, Vec2 anchored, Vec2 size) {
    GameObject& g = element(parent, name, anchored, size);
    g.addComponent<Image>();
    return g.addComponent<Button>();
}

// Makes a small panel that starts off, so a test can tell from its active flag whether the game
// has shown it. A label placed inside it stays hidden with it.
GameObject& DealerRig::hidden(GameObject& parent, const std::string& name) {
    GameObject& g = element(parent, name, {0, 0}, {10, 10});
    g.setActive(false);
    return g;
}

// Creates the HUD pieces and hands the sliders to the UIManager. The other pieces are only stored
// here, and buildDealer() passes most of them on to the generator, the profit display and the
// alerts.
void DealerRig::buildHud(GameObject& canvas) {
    GameObject& hudObject = element(canvas, "HUD", {0, 0}, {1280, 720});
    hud = &hudObject.addComponent<UIManager>();
    GameObject& bar = element(hudObject, "LevelBar", {0, 320}, {300, 20});
    bar.setActive(false);
    levelBar = &bar.addComponent<Slider>();
    levelLabel = &label(bar, "LevelText");
    playerSlider = &element(hudObject, "PlayerSlider", {0, 300}, {300, 20});
    playerSlider->addComponent<Slider>();
    hud->ProgressSlider = levelBar;
    hud->ProgressSliderInsideTxt = levelLabel;
    hud->PlayerSlider = playerSlider->getComponent<Slider>();

    // The object is kept instead of the Button because it is the object that gets switched on and
    // off. The constructor fetches the Button again to bind it.
    mobileBtn = &button(hudObject, "MobileBtn", {560, -300}).gameObject();
    mobileBtn->setActive(false);
    addCash = &button(hudObject, "AddCash", {560, -240}).gameObject();
    addCash->setActive(false);
    cashPanel = &element(hudObject, "CashPanel", {500, 320}, {160, 40});
    cashLabel = &label(*cashPanel, "Cash");
    cashPanel->setActive(false);
    msgIcon = &hidden(hudObject, "MsgShowIcon");
    unreadCount = &label(*msgIcon, "Count");

    mailAlert = &hidden(hudObject, "MailNotification");
    mailAlertText = &label(*mailAlert, "Text");
    customerAlert = &hidden(hudObject, "CustomerNotification");
    supplierAlert = &hidden(hudObject, "SupplierNotification");
    acceptAlert = &hidden(hudObject, "AcceptNotification");

    GameObject& payout = element(hudObject, "Payout", {0, 0}, {400, 200});
    payout.setActive(false);
    payoutPanel = &payout.addComponent<FadeGroup>();
}

// Builds the phone app and the row templates. The splash and main page start off. The customer
// page is on by its own flag and so appears with the main page, while the supplier page has to be
// switched on separately.
void DealerRig::buildApp(GameObject& canvas, GameObject& templates) {
    app = &element(canvas, "App", {0, 0}, {1000, 700});
    GameObject& splashObject = element(*app, "Splash", {0, 0}, {1000, 700});
    splashObject.setActive(false);
    splash = &splashObject.addComponent<FadeGroup>();
    GameObject& pageObject = element(*app, "MainPage", {0, 0}, {1000, 700});
    pageObject.setActive(false);
    mainPage = &pageObject.addComponent<FadeGroup>();

    customerPage = &element(pageObject, "CustomerPanel", {0, 0}, {1000, 700});
    mailList = &element(*customerPage, "MailList", {-300, 0}, {300, 600});
    mailList->addComponent<VerticalLayoutGroup>().spacing = 4.0f;
    // With the pivot on the top edge the list hangs downwards from its position. The position is
    // set again because it now means the top edge: y 300 with a height of 600 covers 300 down to
    // -300, the same area as the centred box had.
    mailList->getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
    mailList->getComponent<RectTransform>()->setAnchoredPosition({-300, 300});
    GameObject& detailObject = element(*customerPage, "Detail", {200, 0}, {500, 600});
    detail = &detailObject.addComponent<DrugCustomerManager>();
    detailText = &label(detailObject, "CustomerDetail", {0, 200});
    statusText = &label(detailObject, "UserDetail", {0, 150});
    stockText = &label(detailObject, "ItemTxt", {0, 100});
    gotIt = &button(detailObject, "GotIt", {0, -200});
    notEnoughItemPanel = &hidden(detailObject, "NotEnoughItemPanel");
    notEnoughForAllPanel = &hidden(detailObject, "NotEnoughEnoughItemsToAcptOrder");
    threeOrdersPanel = &hidden(detailObject, "ThreeOrderAtATime");
    noFreeCustomerPanel = &hidden(detailObject, "NoFreeCustomerPanel");
    // The detail view works on the same objects that the rig's fields point to, so a test sees a
    // warning panel open or a text change without asking the view.
    detail->UI.NotEnoughItemPanel = notEnoughItemPanel;
    detail->UI.NotEnoughEnoughItemsToAcptOrder = notEnoughForAllPanel;
    detail->UI.ThreeOrderAtATime = threeOrdersPanel;
    detail->UI.NoFreeCustomerPanel = noFreeCustomerPanel;
    detail->UI.CustomerDetailTxt = detailText;
    detail->UI.UserDetailTxt = statusText;
    detail->UI.ItemTxt = stockText;
    orderLine = &label(pageObject, "OrderIsComplete", {200, -250});
    orderLine->gameObject().setActive(false);

    supplierPage = &element(pageObject, "SupplierPanel", {0, 0}, {1000, 700});
    supplierPage->setActive(false);
    GameObject& basketObject = element(*supplierPage, "Basket", {0, 0}, {1000, 700});
    basket = &basketObject.addComponent<DrugItemsManager>();
    basket->BuyBtn = &button(basketObject, "Buy", {0, -300});
    confirmPanel = &hidden(basketObject, "ConfirmPanel");
    notEnoughCashPanel = &hidden(basketObject, "NotEnoughPanel");
    bagCapacityPanel = &hidden(basketObject, "BagCapacityPanel");
    basket->ConfirmPanel = confirmPanel;
    basket->NotEnoughPanel = notEnoughCashPanel;
    basket->BagCapacityPanel = bagCapacityPanel;
    basket->PlayerCash = &label(basketObject, "PlayerCash", {400, 300});
    itemsOwned = &label(basketObject, "ItemsOwned", {400, 250});
    capacityLabel = &label(basketObject, "TotalItems", {400, 200});
    basket->ItemsOwned = itemsOwned;
    basket->TotalItems = capacityLabel;
    // row() uses the enum value as an index into rows, so this order has to follow the numeric
    // order of DrugItems, starting at 0. A drug added in another place would make row() return the
    // wrong line.
    const DrugItems drugs[] = {DrugItems::Marijuana, DrugItems::BathSalt, DrugItems::Herion};
    // The rows sit at y 200, 120 and 40. Each is 60 high, so a step of 80 leaves a gap of 20
    // between them.
    float y = 200;
    for (DrugItems drug : drugs) {
        GameObject& r = element(basketObject, "Row" + drugItemName(drug), {-200, y}, {500, 60});
        auto& row = r.addComponent<DrugItemData>();
        // item is written to at once without being assigned here, so a DrugItemData must already
        // have one when the component has just been added.
        row.item->ItemDrug = drug;
        row.item->Price = unitPrice(drug);
        row.LeftBtn = &button(r, "Minus", {-200, 0}, {40, 40});
        row.RightBtn = &button(r, "Plus", {200, 0}, {40, 40});
        row.ItemName = &label(r, "Name", {-100, 0});
        row.ItemNo = &label(r, "Quantity", {0, 0});
        row.ItemPrice = &label(r, "Price", {100, 0});
        rows.push_back(&row);
        y -= 80;
    }
    GameObject& screen = element(*supplierPage, "SupplierInfo", {300, 0}, {300, 300});
    supplierScreen = &screen.addComponent<DrugSupplierManager>();
    supplierScreen->UI.supplierImage =
        &element(screen, "Picture", {0, 100}, {100, 100}).addComponent<Image>();
    supplierScreen->UI.supplierNameTxt = &label(screen, "Name", {0, 0});
    supplierScreen->UI.supplierDetail = &label(screen, "Detail", {0, -50});
    totalPrice = &label(screen, "Total", {0, -100});
    supplierScreen->UI.TotalAmountText = totalPrice;

    // The mail row.
    GameObject& mailRow = element(templates, "MailRow", {0, 0}, {300, 60});
    mailRow.addComponent<Image>();
    auto& rowButton = mailRow.addComponent<Button>();
    label(mailRow, "Sender");
    auto& handler = mailRow.addComponent<DrugCustomerHandler>();
    handler.CustomerDetail = "Bring me {0} of {1}";
    handler.Btn = &rowButton;
    auto& status = element(mailRow, "Status", {130, 0}, {20, 20}).addComponent<Image>();
    status.raycastTarget = false;
    status.color = Color::red();
    handler.StatusImage = &status;
    mailTemplate_ = &mailRow;

    // The bag row, and the supplier's drop slot.
    GameObject& bagRow = element(templates, "BagRow", {0, 0}, {200, 40});
    // The row's own Image takes the pointer, and its picture and labels are set to ignore it, so a
    // press anywhere on the row reaches the object that holds the UIDrag.
    bagRow.addComponent<Image>();
    bagRow.addComponent<BoxCollider2D>();
    auto& bag = bagRow.addComponent<bagItems>();
    bag.ItemImage = &element(bagRow, "Picture", {-80, 0}, {30, 30}).addComponent<Image>();
    bag.ItemImage->raycastTarget = false;
    bag.ItemName = &label(bagRow, "Name");
    bag.ItemQuantity = &label(bagRow, "Quantity", {60, 0});
    // Dragging is disabled on the template, so a copied row stays put until something enables its
    // UIDrag.
    bagRow.addComponent<UIDrag>().setEnabled(false);
    bagRowTemplate_ = &bagRow;

    GameObject& slot = element(templates, "Slot", {0, 0}, {200, 40});
    slot.addComponent<Image>().raycastTarget = false;
    // The slot's collider is a trigger and the bag row's is not, so a row dropped here overlaps
    // the slot and is not pushed away. Its Image ignores the pointer so that it cannot take a
    // press meant for a row.
    slot.addComponent<BoxCollider2D>().isTrigger = true;
    slot.addComponent<CollectDrugItem>();
    slotTemplate_ = &slot;
}

// Creates the controllers on one object and connects them to the HUD and app pieces built before.
// All of it happens while the root is inactive, so the fields are filled before the components
// wake.
void DealerRig::buildDealer(GameObject& root, GameObject& templates, const RigOptions& options) {
    (void)templates;
    GameObject& dealer = w.create("Dealer", &root);
    generator = &dealer.addComponent<DrugCustomerOrderGenerator>();
    progress = &dealer.addComponent<ProgessController>();
    profit = &dealer.addComponent<ProfitController>();
    alerts = &dealer.addComponent<NotificationController>();

    generator->CustomerNames = {"Dex", "Mara", "Jules", "Ossie"};
    generator->drugItems = {{false, DrugItems::Marijuana, "drugs/marijuana", 2},
                            {false, DrugItems::BathSalt, "drugs/bathsalt", 4},
                            {false, DrugItems::Herion, "drugs/herion", 6}};
    // The generator gets the inactive template and the list that its copies go under. mailRows()
    // reads that same list.
    generator->OrderedObject.object = mailTemplate_;
    generator->OrderedObjectParent = &mailList->transform();
    generator->UI.SplashScreeen = splash;
    generator->UI.MainPage = mainPage;
    generator->UI.SupplierPanel = supplierPage;
    generator->UI.CustomerPanel = customerPage;
    generator->UI.GotItBtn = gotIt;
    generator->UI.OrderIsCompleteTxt = orderLine;
    generator->UI.MobileBtn = mobileBtn;
    generator->UI.AddCash = addCash;
    generator->UI.CashPanel = cashPanel;
    generator->UI.MsgShowIcon = msgIcon;
    generator->sounds.AppOpnClip = appClip;
    generator->sounds.NotificationClip = notificationClip;
    generator->sounds.ClickSound = clickClip;
    generator->sounds.ErrorSound = errorClip;
    generator->NotiController = alerts;
    generator->profitController = profit;

    // Without this option no level entries or level listeners are added here, and the counts in
    // levels stay at zero. The listeners hold the address of that field, so a copied rig would go
    // on counting in the original.
    if (options.levelUnlocks) {
        DrugCustomerOrderGenerator* g = generator;
        LevelEventCounts* counts = &levels;
        // The bound of 3 matches the arrays in LevelEventCounts, so a further level needs larger
        // arrays too. Each listener captures its own copy of level, and a reached level is counted
        // only after its unlock call has returned.
        for (int level = 0; level < 3; ++level) {
            Progresslevels entry;
            entry.LevelNo = level;
            entry.OnLevelReached.addListener([g, counts, level] {
                g->UnlockDrugsItem(level);
                ++counts->reached[level];
            });
            entry.OnLevelOneTimeReached.addListener([counts, level] { ++counts->oneTime[level]; });
            progress->progessLevel.push_back(entry);
        }
        progress->OnLevelUpgrade.addListener([counts] { ++counts->upgrades; });
    }

    profit->cash = {cashLabel};
    profit->profitUi.Panel = payoutPanel;
    GameObject& payout = payoutPanel->gameObject();
    profit->profitUi.respectIncreased = &element(payout, "Respect", {0, 50}, {60, 60});
    payoutFigure = &label(payout, "CashText", {0, 0});
    profit->profitUi.CashText = payoutFigure;
    profit->profitUi.RespectTxt = &label(payout, "RespectTxt", {0, -50});
    profit->profitUi.RealCash = &cashPanel->transform();

    alerts->Notifications.MailNotification = mailAlert;
    alerts->Notifications.CustomerNotification = customerAlert;
    alerts->Notifications.SupplierNotification = supplierAlert;
    alerts->Notifications.AcceptNotification = acceptAlert;

    GameObject& musicObject = w.create("Music", &root);
    audio = &musicObject.addComponent<AudioSource>();
    music = &musicObject.addComponent<DrugMusic>();
    music->Audio = audio;

    // With no pages the tutorial object is not created at all, so tutorial stays null and pages
    // stays empty. Otherwise pages and the tutorial's own list hold the same objects in the same
    // order, named from Page1.
    if (options.tutorialPages > 0) {
        GameObject& tutorialObject = w.create("Tutorial", &root);
        tutorial = &tutorialObject.addComponent<DrugDealerToturial>();
        for (int i = 0; i < options.tutorialPages; ++i) {
            GameObject& page = w.create("Page" + std::to_string(i + 1), &tutorialObject);
            page.setActive(false);
            pages.push_back(&page);
            tutorial->Toturials.push_back(&page);
        }
    }
}

// Builds the supplier and the customers with their hand-over panels. The panels hang on the canvas
// and not on the characters, so a panel and its character are shown and hidden independently.
void DealerRig::buildCity(GameObject& root, GameObject& canvas, GameObject& templates,
                          const RigOptions& options) {
    (void)templates;
    GameObject& city = w.create("City", &root);

    GameObject& supplierObject = w.create("Supplier", &city);
    supplierObject.setActive(false);
    supplier = &supplierObject.addComponent<DrugSupplier>();
    supplierTrigger = &w.create("Trigger", &supplierObject);
    supplierPanel = &element(canvas, "SupplierHandOver", {0, 0}, {1280, 720});
    supplierPanel->addComponent<FadeGroup>();
    supplierPanel->setActive(false);
    // The rows and the slots mirror each other at x -300 and 300, with the same top edge, spacing
    // and child height, so a row lies level with the slot of the same position and can be dragged
    // straight across.
    supplierRows = &element(*supplierPanel, "Rows", {-300, 300}, {240, 600});
    supplierRows->getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
    supplierRows->addComponent<VerticalLayoutGroup>().spacing = 20.0f;
    supplierSlots = &element(*supplierPanel, "Slots", {300, 300}, {240, 600});
    supplierSlots->getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
    supplierSlots->addComponent<VerticalLayoutGroup>().spacing = 20.0f;
    supplierExit = &button(*supplierPanel, "Exit", {560, 320});
    supplier->BagItemPrefab.object = bagRowTemplate_;
    supplier->BagItemDropper.object = slotTemplate_;
    supplier->Container = &supplierRows->transform();
    supplier->ContainerDropper = &supplierSlots->transform();
    supplier->Trigger = supplierTrigger;
    supplier->Panel = supplierPanel;
    supplier->ExitButton = supplierExit;
    // Captures the rig itself, so the rig must stay where it was built for as long as the supplier
    // can fire this event.
    supplier->OnComplete.addListener([this] { ++supplierCompletes; });
    generator->supplier = supplier;

    // Sized before the customers are made, since each listener below writes to its own index:
    // Customer1 counts at 0, Customer2 at 1.
    customerCompletes.assign(static_cast<std::size_t>(options.customers), 0);
    for (int i = 0; i < options.customers; ++i) {
        GameObject& c = w.create("Customer" + std::to_string(i + 1), &city);
        c.setActive(false);
        auto& customer = c.addComponent<DrugCustomer>();
        GameObject& focus = w.create("Focus", &c);
        auto& shot = focus.addComponent<CameraFocus>();
        shot.EndManually = true;
        customer.Focus = &shot;
        GameObject& panel = element(canvas, "CustomerHandOver" + std::to_string(i + 1), {0, 0}, {1280, 720});
        panel.addComponent<FadeGroup>();
        panel.setActive(false);
        GameObject& list = element(panel, "Rows", {-300, 300}, {240, 600});
        list.getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
        list.addComponent<VerticalLayoutGroup>().spacing = 20.0f;
        // The zone spans x 200 to 400 and the list x -420 to -180, so a row cannot touch the zone
        // before it is dragged there.
        GameObject& zone = element(panel, "Zone", {300, 0}, {200, 200});
        zone.addComponent<Image>().raycastTarget = false;
        zone.addComponent<BoxCollider2D>().isTrigger = true;
        customer.CustomerCollector = &zone.addComponent<DrugCustomerCollectItem>();
        customer.BagItemsPrefab.object = bagRowTemplate_;
        customer.Container = &list.transform();
        customer.Panel = &panel;
        customer.CustomerRequiredQuantityTxt = &label(panel, "Wanted", {0, 300});
        customer.GivedQuantityTxt = &label(panel, "Given", {0, 260});
        customer.ItemName = &label(panel, "Drug", {0, 220});
        customer.OnComplete.addListener([this, i] { ++customerCompletes[static_cast<std::size_t>(i)]; });
        // Both lists are filled in the same order, so customers[i] belongs to
        // customerCompletes[i]. The rig's own list keeps that link whatever happens to the
        // generator's.
        customers.push_back(&customer);
        generator->Customers.push_back(&customer);
    }
}

// Runs one frame after the call, so that work left for the next frame has had its turn. The rig
// has to be activated first.
void DealerRig::startDealerMode() {
    generator->StartDrugDealerMode();
    w.step();
}

// A destroyed object can stay among the children until it is removed, so rows waiting for that are
// skipped. Otherwise a list that was just rebuilt would show old and new rows together.
std::vector<DrugCustomerHandler*> DealerRig::mailRows() const {
    std::vector<DrugCustomerHandler*> out;
    for (const auto& child : mailList->children())
        if (auto* h = child->getComponent<DrugCustomerHandler>(); h && !child->pendingDestroy())
            out.push_back(h);
    return out;
}

// Gives the live container even though the method is const, so a change made through it alters the
// saved data directly. The pointers on the way are not checked, so the holder must already have
// its data.
std::vector<std::shared_ptr<CustomerOrderData>>& DealerRig::mails() const {
    return data->Data->DataContainerList->Container;
}

std::vector<std::shared_ptr<SupplierOrderData>>& DealerRig::bag() const {
    return data->Data->PlayerOwnedItemsContainer->PlayerOwnedItems;
}

// Adds to the first entry of the drug, or appends a new one. Giving 3 Herion to an empty bag makes
// one entry of 3 at price 4, and giving 2 more raises it to 5 and leaves the price alone.
void DealerRig::giveBag(DrugItems drug, int units) {
    for (auto& entry : bag())
        if (entry->ItemDrug == drug) {
            entry->UserOwnedItemQuantity += units;
            return;
        }
    auto entry = std::make_shared<SupplierOrderData>();
    entry->ItemDrug = drug;
    entry->UserOwnedItemQuantity = units;
    entry->Price = unitPrice(drug);
    bag().push_back(entry);
}

// Changes only the saved data, and no row is created here. The counter is raised before it is
// used, so with a counter of 4 the new mail gets Index 5. The returned pointer shares the stored
// object, which lets customerFor() find it later.
std::shared_ptr<CustomerOrderData> DealerRig::addMail(DrugItems drug, int quantity, bool complete) {
    auto& list = *data->Data->DataContainerList;
    auto mail = std::make_shared<CustomerOrderData>();
    mail->Index = ++list.TotalMailsCounter;
    mail->drugType = drug;
    mail->QuantityOfItemCustomerWants = quantity;
    mail->IsComplete = complete;
    list.Container.insert(list.Container.begin(), mail);
    return mail;
}

// Calls the generator directly, so it works even while the phone button is hidden. The 2.1 seconds
// of stepping give the opening time to run before the test goes on.
void DealerRig::openApp() {
    generator->OpenApp();
    w.stepSeconds(2.1f);
}

// The supplier page is inside the main page, so the app is opened first. The last step gives the
// newly shown rows the frame they need to start.
void DealerRig::openSupplierPage() {
    openApp();
    generator->OpenSupplierPanel();
    w.step();
}

void DealerRig::openMail(DrugCustomerHandler& row) {
    press(row.Btn.get());
    w.step();
}

// The index is not checked, so the drug must be one of the three that have a row.
DrugItemData& DealerRig::row(DrugItems drug) const {
    return *rows[static_cast<std::size_t>(drug)];
}

// A null button is ignored, so a missing one shows up in a test only as an effect that never came.
void DealerRig::press(Button* b) {
    if (b)
        b->press();
}

// All the presses happen without a frame between them, and a count of zero or less presses
// nothing.
void DealerRig::plus(DrugItems drug, int times) {
    for (int i = 0; i < times; ++i)
        press(row(drug).RightBtn.get());
}

// Does not step the world, so a test has to do so itself before it checks anything that takes a
// frame.
void DealerRig::buy() {
    press(basket->BuyBtn.get());
}

// The target's centre is read once at the start, so a target that moves during the drag is not
// followed.
void DealerRig::drag(GameObject& from, GameObject& to, float seconds) {
    dragTo(from, to.getComponent<RectTransform>()->screenCenter(), seconds);
}

// Starts the pointer at the element's centre and steps until the drag reports that it is done. The
// limit of 600 steps ends the wait even if it never does. The two fixed steps at the end let the
// colliders register where the element was dropped.
void DealerRig::dragTo(GameObject& from, Vec2 to, float seconds) {
    UiSystem& ui = engine.subsystem<UiSystem>();
    const int id = ui.startScriptedDrag(from.getComponent<RectTransform>()->screenCenter(), to, seconds);
    for (int i = 0; i < 600 && !ui.scriptedDragDone(id); ++i)
        w.step();
    w.stepFixed(2);
}

// Compares addresses and not contents, so the mail must be the stored object itself, such as the
// one from addMail() or mails(). A copy with equal values finds no customer.
DrugCustomer* DealerRig::customerFor(const CustomerOrderData& mail) const {
    for (DrugCustomer* c : customers)
        if (c->IsCustomerDeployed && c->ItemNeeded.get() == &mail)
            return c;
    return nullptr;
}

// Reads the direct children of the customer's list, so a row that was moved under another parent
// no longer counts. Rows about to be destroyed are left out, as in mailRows().
std::vector<bagItems*> DealerRig::customerRows(const DrugCustomer& customer) const {
    std::vector<bagItems*> out;
    for (const auto& child : customer.Container->gameObject().children())
        if (auto* b = child->getComponent<bagItems>(); b && !child->pendingDestroy())
            out.push_back(b);
    return out;
}

// Returns the first row for the drug, or null if there is none. Rows that have no order yet are
// passed over.
bagItems* DealerRig::customerRow(const DrugCustomer& customer, DrugItems drug) const {
    for (bagItems* b : customerRows(customer))
        if (b->order && b->order->ItemDrug == drug)
            return b;
    return nullptr;
}

// Lists what is still on the bag side of the supplier's panel. The slots are under another parent
// and are not looked at.
std::vector<bagItems*> DealerRig::supplierBagRows() const {
    std::vector<bagItems*> out;
    for (const auto& child : supplierRows->children())
        if (auto* b = child->getComponent<bagItems>(); b && !child->pendingDestroy())
            out.push_back(b);
    return out;
}

// Gives the object to use as the target of drag() when handing over a row, or null if the customer
// has no collector.
GameObject* DealerRig::customerZone(const DrugCustomer& customer) const {
    return customer.CustomerCollector ? &customer.CustomerCollector->gameObject() : nullptr;
}

// Counts one-shot records by clip name over the mixer's whole history, whichever source played
// them, so looped music is left out. The count adds up: two clicks before an action and one during
// it give 3, so compare the values before and after. No mixer or an empty clip gives 0.
int DealerRig::plays(const AssetRef<AudioClip>& c) const {
    const AudioMixer* mixer = engine.findSubsystem<AudioMixer>();
    if (!mixer || !c)
        return 0;
    return static_cast<int>(
        std::count_if(mixer->history().begin(), mixer->history().end(),
                      [&](const AudioMixer::PlayRecord& r) { return r.oneShot && r.clip == c->name(); }));
}

} // namespace dealer_test
