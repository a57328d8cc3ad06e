/*
 * Opens and closes the laptop's screens, switches between its supplier and customer panels, and
 * records accepted orders. Opening fades the splash in and shows the main screen when that fade
 * ends; closing fades both out and hides them. Each direction first stops the tweens the other may
 * have left running. Accepting an order adds its record to the shared ordered goods, raises
 * OnOrderAccept and closes the laptop.
 */
#include "game/laptop/laptop_order_manager.h"

#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/fade_group.h"
#include "game/business/business_util.h"
#include "game/framework/ui_manager.h"
#include "game/laptop/customer_handler.h"
#include "game/laptop/item_manager.h"

namespace game {

using engine::FadeGroup;
using engine::Log;
using engine::Ref;

namespace {

// Fades a screen out after a second and switches it off when the fade is done. It takes no
// touches meanwhile: a press on a fading screen would act on a laptop the player has closed.
void fadeOutAndHide(FadeGroup* screen) {
    if (!screen)
        return;
    // An opening fade still running would pull the alpha up against this one, and the splash's
    // would bring the main screen back on completion.
    engine::tween::killTweensOf(*screen);
    screen->interactable = false;
    Ref<FadeGroup> group = screen;
    // The screen stays active for about two seconds after the close: one of delay and one of
    // fading. The callback holds a Ref because the screen may be gone by then.
    engine::tween::fade(*screen, 0.0f, 1.0f).setDelay(1.0f).onComplete([group] {
        if (group)
            group->gameObject().setActive(false);
    });
}

} // namespace

Ref<LaptopOrderManager> LaptopOrderManager::s_instance;

LaptopOrderManager* LaptopOrderManager::instance() {
    return s_instance.get();
}

void LaptopOrderManager::awake() {
    if (!s_instance)
        s_instance = this;
    // Gives the ordered records their carried units back before the laptop is used; a missing list
    // is skipped.
    restoreUserOwnedItemQuantities(DrugItemInformationHolder.get());
}

void LaptopOrderManager::openLaptop() {
    FadeGroup* splash = laptopUI.SplashScreen.get();
    FadeGroup* main = laptopUI.MainScreen.get();
    // The splash is required because the end of its fade is what shows the main screen. Returning
    // here leaves open_ and the UI focus untouched. A missing main screen is tolerated.
    if (!splash) {
        logMissing(*this, "laptopUI.SplashScreen", "the laptop cannot open");
        return;
    }
    open_ = true;
    // Opened again while it still fades out from the last close: the close is called off.
    engine::tween::killTweensOf(*splash);
    // Undoes the lock fadeOutAndHide() put on the screen at the last close; without it a reopened
    // splash would take no touches.
    splash->interactable = true;
    // The main screen has its own pending fade-out, which could otherwise hide it again after the
    // laptop has reopened.
    if (main)
        engine::tween::killTweensOf(*main);
    splash->gameObject().setActive(true);
    if (UIManager* ui = UIManager::Instance())
        ui->Focus(true);
    // The purse at the top of the screen, whichever panel the laptop opens on.
    if (ItemManager* shop = ItemManager::instance())
        shop->refreshCash();
    Ref<FadeGroup> mainRef = main;
    engine::tween::fade(*splash, 1.0f, 0.6f).setEase(engine::Ease::Linear).onComplete([mainRef] {
        if (!mainRef)
            return;
        // A close fades the main screen to 0; shown again at 0, the laptop would open blank.
        mainRef->alpha = 1.0f;
        mainRef->interactable = true;
        mainRef->gameObject().setActive(true);
    });
}

void LaptopOrderManager::CloseLaptop() {
    // Cleared at once, so IsOpen reads false while the screens are still fading.
    open_ = false;
    fadeOutAndHide(laptopUI.SplashScreen.get());
    fadeOutAndHide(laptopUI.MainScreen.get());
    if (UIManager* ui = UIManager::Instance())
        ui->Focus(false);
}

// The two panels exclude each other: this method and OpenCustomerPanel() each set both, so
// whichever was called last decides, whatever was shown before.
void LaptopOrderManager::OpenSupplierPanel() {
    setShown(SupplierPanel, true);
    setShown(CustomerPanel, false);
}

void LaptopOrderManager::OpenCustomerPanel() {
    setShown(SupplierPanel, false);
    setShown(CustomerPanel, true);
}

void LaptopOrderManager::OrderAccept(CustomerHandler* Handle) {
    // The record goes in before the event, so listeners already find the order in the list. The
    // event and the close follow even when nothing was added, for instance because the type was
    // listed already.
    AddDrugItemInToInformationList(Handle);
    OnOrderAccept.invoke();
    CloseLaptop();
}

void LaptopOrderManager::AddDrugItemInToInformationList(CustomerHandler* Handle) {
    if (!Handle || !Handle->Item) {
        Log::warning("LaptopOrderManager on " + gameObject().path() +
                     ": an order without a goods record adds nothing to the ordered goods");
        return;
    }
    ItemDataContainer* ordered = DrugItemInformationHolder.get();
    if (!ordered) {
        logMissing(*this, "DrugItemInformationHolder", "the order cannot be collected at the supplier");
        return;
    }
    // One entry per goods type: if a record of this type is already waiting, a second order adds
    // nothing, even when it comes from a different record. This is broader than
    // ItemDataContainer::contains(), which matches only the same record.
    for (const auto& entry : ordered->Container)
        if (entry && entry->drugType == Handle->Item->drugType)
            return;
    // The list shares the customer's record instead of copying its figures, so a later change to
    // the carried units shows in both places.
    ordered->Container.push_back(Handle->Item);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(LaptopOrderManager) {
    reflect::Record<LaptopUI>("LaptopUI")
        .field("SplashScreen", &LaptopUI::SplashScreen)
        .field("MainScreen", &LaptopUI::MainScreen);
    reflect::Class<LaptopOrderManager>("LaptopOrderManager")
        .base<engine::Behaviour>()
        .field("DrugItemInformationHolder", &LaptopOrderManager::DrugItemInformationHolder)
        .field("laptopUI", &LaptopOrderManager::laptopUI)
        .field("SupplierPanel", &LaptopOrderManager::SupplierPanel)
        .field("CustomerPanel", &LaptopOrderManager::CustomerPanel)
        .field("OnOrderAccept", &LaptopOrderManager::OnOrderAccept)
        .property("IsOpen", &LaptopOrderManager::isOpen)
        .op("openLaptop", &LaptopOrderManager::openLaptop)
        .op("CloseLaptop", &LaptopOrderManager::CloseLaptop)
        .op("OpenSupplierPanel", &LaptopOrderManager::OpenSupplierPanel)
        .op("OpenCustomerPanel", &LaptopOrderManager::OpenCustomerPanel)
        .op("OrderAccept", &LaptopOrderManager::OrderAccept)
        .op("AddDrugItemInToInformationList", &LaptopOrderManager::AddDrugItemInToInformationList);
}

} // namespace game
