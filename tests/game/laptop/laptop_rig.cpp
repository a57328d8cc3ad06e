/*
 * Builds a small laptop shop out of plain objects and wires its components together by setting
 * their fields, then offers helpers that play it. The constructor assembles everything under a
 * switched-off root, and activate() must be called before any helper that plays the shop. Goods
 * flow through two shared lists: the laptop and the stall hold the ordered one, the stall and both
 * customers the owned one. Listeners count the completions and accepted orders in the rig's own
 * fields. They keep the rig's address, so it must stay where it was built for as long as its
 * events can fire.
 */
#include "tests/game/laptop/laptop_rig.h"

#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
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
#include "game/business/ui_drag.h"
#include "game/cameras/camera_focus.h"
#include "game/framework/ui_manager.h"
#include "game/laptop/customer.h"
#include "game/laptop/customer_collect_drug_item.h"
#include "game/laptop/customer_handler.h"
#include "game/laptop/customer_manager.h"
#include "game/laptop/item_data.h"
#include "game/laptop/item_manager.h"
#include "game/laptop/laptop_order_manager.h"
#include "game/laptop/supplier.h"
#include "game/laptop/supplier_data_handler.h"
#include "game/laptop/supplier_manager.h"

namespace laptop_test {

using namespace engine;
using namespace game;

namespace {

// Makes an asset in memory and loads nothing; the name just fills in the path. Copies of the
// returned reference share one object, which is how the laptop, the stall and the customers come
// to see the same lists.
template <class T> AssetRef<T> asset(const std::string& name) {
    AssetRef<T> ref;
    ref.path = name;
    ref.ptr = std::make_shared<T>();
    return ref;
}

} // namespace

// The row and slot templates are made before the three builders run, since the stall and the
// customers store pointers to them.
LaptopRig::LaptopRig(testing::TestWorld& world) : w(world) {
    goods = asset<ItemCreator>("laptop/marijuana");
    goods->QuantityOfItemCustomerWants = 2;
    goods->Image = "Disc";
    ordered = asset<ItemDataContainer>("laptop/ordered_goods");
    owned = asset<ItemDataContainer>("laptop/owned_goods");

    root_ = &w.create("Rig");
    // Off while the rig is being built, so that no component wakes before its fields are set.
    root_->setActive(false);
    GameObject& templates = w.create("Templates", root_);
    // Switched off in its own right, so the templates stay hidden when the root is turned on.
    templates.setActive(false);
    GameObject& canvas = w.create("Canvas", root_);
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    // Placed on the canvas ahead of the laptop, so it comes first in the hierarchy order in which
    // the components wake.
    hud = &element(canvas, "HUD", {0, 0}, {1280, 720}).addComponent<UIManager>();

    // The business's bag row and pairing slot, as the row templates hold them.
    bagRow_ = &element(templates, "BagRow", {0, 0}, {200, 40});
    bagRow_->addComponent<Image>();
    bagRow_->addComponent<BoxCollider2D>();
    auto& bag = bagRow_->addComponent<bagItems>();
    bag.ItemImage = &element(*bagRow_, "Picture", {-80, 0}, {30, 30}).addComponent<Image>();
    // The picture and the labels let the pointer through, so a drag that starts at the row's
    // centre takes hold of the row itself.
    bag.ItemImage->raycastTarget = false;
    bag.ItemName = &label(*bagRow_, "Name");
    bag.ItemQuantity = &label(*bagRow_, "Quantity", {60, 0});
    // Off on the template: a row has to have its dragging enabled before it can be moved.
    bagRow_->addComponent<UIDrag>().setEnabled(false);
    bagSlot_ = &element(templates, "Slot", {0, 0}, {200, 40});
    // The slot ignores the pointer and offers a trigger collider instead, for the dragged row's
    // collider to meet.
    bagSlot_->addComponent<Image>().raycastTarget = false;
    bagSlot_->addComponent<BoxCollider2D>().isTrigger = true;
    bagSlot_->addComponent<CollectDrugItem>();

    buildLaptop(canvas);
    buildStall(*root_, canvas, templates);
    buildCustomers(*root_, canvas, templates);
}

// Fields that a test changes before this call are in place when the components wake.
void LaptopRig::activate() {
    root_->setActive(true);
    w.step();
}

// Positions are offsets within the parent and add up. The first row's Minus is at (-100, 0) in a
// row at (0, 60) in a catalogue at (150, -80), so it lies at (50, -20) from the supplier panel's
// centre.
GameObject& LaptopRig::element(GameObject& parent, const std::string& name, Vec2 anchored, Vec2 size) {
    GameObject& g = w.create(name, &parent);
    auto& rt = g.addComponent<RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(anchored);
    return g;
}

// Text never takes the pointer here, so a label lying over a button or a row does not block it.
Text& LaptopRig::label(GameObject& parent, const std::string& name, Vec2 anchored) {
    Text& t = element(parent, name, anchored, {160, 30}).addComponent<Text>();
    t.raycastTarget = false;
    return t;
}

// The Image gives the pointer something to hit. The Button sits on the same object, where choose()
// looks for it.
Button& LaptopRig::button(GameObject& parent, const std::string& name, Vec2 anchored, Vec2 size) {
    GameObject& g = element(parent, name, anchored, size);
    g.addComponent<Image>();
    return g.addComponent<Button>();
}

// Stands in for a whole panel: the tests need just its active flag, so its size does not matter.
GameObject& LaptopRig::hidden(GameObject& parent, const std::string& name) {
    GameObject& g = element(parent, name, {0, 0}, {10, 10});
    g.setActive(false);
    return g;
}

// Sets up the start screen, the main screen and the two tabs inside it. The cash label is made
// before the catalogue, which takes a pointer to it.
void LaptopRig::buildLaptop(GameObject& canvas) {
    GameObject& screen = element(canvas, "Laptop", {0, 0}, {1100, 620});
    laptop = &screen.addComponent<LaptopOrderManager>();
    laptop->DrugItemInformationHolder = ordered;
    laptop->OnOrderAccept.addListener([this] { ++orderAccepts; });
    GameObject& splashObject = element(screen, "Splash", {0, 0}, {1100, 620});
    splashObject.setActive(false);
    splash = &splashObject.addComponent<FadeGroup>();
    // Starts both inactive and fully transparent, so opening the laptop has to bring it up.
    splash->alpha = 0.0f;
    GameObject& mainObject = element(screen, "Main", {0, 0}, {1100, 620});
    mainObject.setActive(false);
    mainScreen = &mainObject.addComponent<FadeGroup>();
    laptop->laptopUI.SplashScreen = splash;
    laptop->laptopUI.MainScreen = mainScreen;
    // A child of the main screen and not of a tab, so it stays in view when the tabs change.
    cashLabel = &label(mainObject, "Cash", {450, 280});

    supplierPanel = &element(mainObject, "SupplierPanel", {0, 0}, {1100, 560});
    customerPanel = &element(mainObject, "CustomerPanel", {0, 0}, {1100, 560});
    // The supplier tab is the one showing at first, and choose() switches to the customers.
    customerPanel->setActive(false);
    laptop->SupplierPanel = supplierPanel;
    laptop->CustomerPanel = customerPanel;

    GameObject& profile = element(*supplierPanel, "Profile", {150, 150}, {600, 160});
    supplierProfile = &profile.addComponent<SupplierManager>();
    supplierProfile->UI.supplierImage =
        &element(profile, "Picture", {-220, 0}, {100, 100}).addComponent<Image>();
    supplierProfile->UI.supplierNameTxt = &label(profile, "Name", {60, 40});
    supplierProfile->UI.supplierDetail = &label(profile, "Detail", {60, -20});
    Button& entry = button(*supplierPanel, "VerdantRow", {-380, 150}, {280, 100});
    supplierButton = &entry.gameObject().addComponent<SupplierDataHandler>();
    supplierButton->SupplierName = "Verdant Row";
    supplierButton->SupplierImage = "Ring";
    supplierButton->SupplierDetail = "Greenhouse growers";

    GameObject& catalogue = element(*supplierPanel, "Catalogue", {150, -80}, {700, 240});
    shop = &catalogue.addComponent<ItemManager>();
    shop->BuyBtn = &button(catalogue, "Buy", {0, -100});
    shop->PlayerCash = cashLabel;
    confirmPanel = &hidden(catalogue, "ConfirmPanel");
    notEnoughPanel = &hidden(catalogue, "NotEnoughPanel");
    shop->ConfirmPanel = confirmPanel;
    shop->NotEnoughPanel = notEnoughPanel;
    // Rows are 70 high and 80 apart. The first, at y 60, spans 95 to 25 and the second, at y -20,
    // spans 15 to -55. The Buy button's top is at -80, so nothing overlaps; a third row would
    // cover that button.
    const int prices[] = {100, 40};
    float y = 60;
    for (int price : prices) {
        GameObject& r = element(catalogue, "Row" + std::to_string(price), {0, y}, {700, 70});
        auto& row = r.addComponent<ItemData>();
        row.Price = price;
        row.LeftBtn = &button(r, "Minus", {-100, 0}, {40, 40});
        row.RightBtn = &button(r, "Plus", {100, 0}, {40, 40});
        row.ItemNo = &label(r, "Quantity");
        row.ItemPrice = &label(r, "Total", {200, 0});
        rows.push_back(&row);
        y -= 80;
    }

    customerView = &customerPanel->addComponent<CustomerManager>();
    notEnoughItemPanel = &hidden(*customerPanel, "NotEnoughItemPanel");
    requestText = &label(*customerPanel, "Request", {150, 100});
    statusText = &label(*customerPanel, "Status", {150, 0});
    stockText = &label(*customerPanel, "Stock", {150, 50});
    customerView->UI.NotEnoughItemPanel = notEnoughItemPanel;
    customerView->UI.CustomerDetailTxt = requestText;
    customerView->UI.UserDetailTxt = statusText;
    customerView->UI.ItemTxt = stockText;
    const char* names[] = {"Dex", "Mara"};
    // Sized before the listeners below, which write to it by index.
    accepted.assign(2, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        Button& b =
            button(*customerPanel, names[i], {-380, 150.0f - 120.0f * static_cast<float>(i)}, {280, 100});
        auto& handler = b.gameObject().addComponent<CustomerHandler>();
        // Both entries point to the same record, so changing the wanted quantity for one customer
        // changes it for the other.
        handler.Item = goods;
        handler.CustomerDetail = std::string(names[i]) + " wants {0} of {1}";
        // The index is captured by value, so each button keeps its own counter after the loop has
        // ended.
        handler.OnOrderAccepted.addListener([this, i] { ++accepted[i]; });
        customerButtons.push_back(&handler);
    }
}

// The stall itself is a world object under the root, while its panel lives on the canvas; the
// component's fields join the two.
void LaptopRig::buildStall(GameObject& root, GameObject& canvas, GameObject& templates) {
    (void)templates;
    GameObject& stall = w.create("Stall", &root);
    supplier = &stall.addComponent<Supplier>();
    stallPanel = &element(canvas, "StallPanel", {0, 0}, {1280, 720});
    stallPanel->addComponent<FadeGroup>();
    stallPanel->setActive(false);
    stallRows = &element(*stallPanel, "Rows", {-300, 300}, {240, 600});
    // With the pivot at the top, the list hangs down from y 300 to -300. Around its centre it
    // would reach up to 600, past the screen's top edge at 360. Rows 40 high with 20 between them
    // then come every 60 pixels.
    stallRows->getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
    stallRows->addComponent<VerticalLayoutGroup>().spacing = 20.0f;
    stallSlots = &element(*stallPanel, "Slots", {300, 300}, {240, 600});
    stallSlots->getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
    stallSlots->addComponent<VerticalLayoutGroup>().spacing = 20.0f;
    // Goods come in from the laptop's list and go out to the one the customers draw on.
    supplier->OrderedItems = ordered;
    supplier->PlayerOwnedItems = owned;
    supplier->BagItemPrefab.object = bagRow_;
    supplier->BagItemDropper.object = bagSlot_;
    supplier->Container = &stallRows->transform();
    supplier->ContainerDropper = &stallSlots->transform();
    supplier->Panel = stallPanel;
    supplier->OnComplete.addListener([this] { ++supplierCompletes; });
}

void LaptopRig::buildCustomers(GameObject& root, GameObject& canvas, GameObject& templates) {
    (void)templates;
    // Sized once, before the loop: each listener below keeps the address of its customer's
    // counter, and growing the vector later would leave those addresses dangling.
    customers.resize(2);
    for (std::size_t i = 0; i < 2; ++i) {
        WorldCustomer& c = customers[i];
        GameObject& door = w.create(i == 0 ? "Dex" : "Mara", &root);
        c.customer = &door.addComponent<Customer>();
        GameObject& focusObject = w.create("Focus", &door);
        c.focus = &focusObject.addComponent<CameraFocus>();
        c.focus->EndManually = true;
        c.focus->DisableAtEnd = false;
        c.focus->FocusTimer = 1.0f;
        c.camera = &w.create("Camera", &focusObject).addComponent<VirtualCamera>();
        c.focus->VirtualCameraFocus = c.camera;
        c.panel = &element(canvas, std::string("HandOver") + door.name, {0, 0}, {1280, 720});
        c.panel->addComponent<FadeGroup>();
        c.panel->setActive(false);
        GameObject& list = element(*c.panel, "Rows", {-300, 300}, {240, 600});
        list.getComponent<RectTransform>()->setPivot({0.5f, 1.0f});
        list.addComponent<VerticalLayoutGroup>().spacing = 20.0f;
        c.zone = &element(*c.panel, "Zone", {300, 0}, {200, 200});
        // As with the stall's slots, the zone is found through its trigger collider and does not
        // catch the pointer.
        c.zone->addComponent<Image>().raycastTarget = false;
        c.zone->addComponent<BoxCollider2D>().isTrigger = true;
        Customer& k = *c.customer;
        k.Focus = c.focus;
        // Both customers draw on one list, so goods handed to Dex are gone for Mara.
        k.PlayerOwnedDrugItems = owned;
        k.CustomerCollector = &c.zone->addComponent<CustomerCollectDrugItem>();
        // No slot template is set here: a customer's rows are all dropped on the single zone,
        // where the stall uses a slot template.
        k.BagItemsPrefab.object = bagRow_;
        k.Container = &list.transform();
        k.Panel = c.panel;
        c.wanted = &label(*c.panel, "Wanted", {0, 300});
        c.given = &label(*c.panel, "Given", {0, 260});
        k.CustomerRequiredQuantityTxt = c.wanted;
        k.GivedQuantityTxt = c.given;
        int* completes = &c.completes;
        k.OnComplete.addListener([completes] { ++*completes; });
    }
}

// Calls the manager directly, without an action button, and then waits out the start screen.
void LaptopRig::openLaptop() {
    laptop->openLaptop();
    w.stepSeconds(0.7f);
}

// Fires the button without a pointer or a hit test, so a covered button still responds. A null
// button is passed over silently, and a miss shows up just in the test's later checks.
void LaptopRig::press(Button* b) {
    if (b)
        b->press();
}

void LaptopRig::plus(ItemData& row, int times) {
    for (int i = 0; i < times; ++i)
        press(row.RightBtn.get());
}

void LaptopRig::buy() {
    press(shop->BuyBtn.get());
}

// Customer 0 is Dex and 1 is Mara; the index is not checked. The step lets the panel come up
// before its button is pressed.
void LaptopRig::choose(std::size_t customer) {
    laptop->OpenCustomerPanel();
    w.step();
    press(customerButtons[customer]->gameObject().getComponent<Button>());
}

// The rig has no button for this, so the manager's method is called directly.
void LaptopRig::gotIt() {
    customerView->GotIt();
}

static std::vector<bagItems*> rowsUnder(const GameObject& list) {
    std::vector<bagItems*> out;
    // An object marked for destruction can still be among the children, so it is skipped;
    // otherwise a row already used up would be counted. The children's order is kept.
    for (const auto& child : list.children())
        if (auto* b = child->getComponent<bagItems>(); b && !child->pendingDestroy())
            out.push_back(b);
    return out;
}

std::vector<bagItems*> LaptopRig::stallBagRows() const {
    return rowsUnder(*stallRows);
}

std::vector<bagItems*> LaptopRig::customerRows(std::size_t customer) const {
    return rowsUnder(customers[customer].customer->Container->gameObject());
}

// The pointer's path is fixed when the drag starts, so both elements must be laid out by then. The
// loop gives up after 600 steps if the drag never ends.
void LaptopRig::drag(GameObject& from, GameObject& to, float seconds) {
    UiSystem& ui = w.engine().subsystem<UiSystem>();
    const int id = ui.startScriptedDrag(from.getComponent<RectTransform>()->screenCenter(),
                                        to.getComponent<RectTransform>()->screenCenter(), seconds);
    for (int i = 0; i < 600 && !ui.scriptedDragDone(id); ++i)
        w.step();
    // Two fixed steps after the release give the colliders time to report the drop.
    w.stepFixed(2);
}

// Reads the stored number and not the lists, so a test can check the one against the other.
int LaptopRig::counter() {
    return Prefs::getInt("MarijuanaItemsToBeDelivered");
}

int LaptopRig::carried() {
    return Prefs::getInt("MarijuanaUserOwnedItemQuantity");
}

} // namespace laptop_test
