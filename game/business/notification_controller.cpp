/*
 * Shows reminder panels after stretches without player interaction, and a timed alert for new
 * mail. start() finds the order generator on the same object, and update() reads its state each
 * frame to decide which of three timers advance; without a generator it does nothing. The mail
 * alert is a separate coroutine that uses neither the generator nor the timers.
 */
#include "game/business/notification_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"

namespace game {

void NotificationController::start() {
    CustomerOrderGenerator = gameObject().getComponent<DrugCustomerOrderGenerator>();
    if (!CustomerOrderGenerator)
        logMissing(*this, "CustomerOrderGenerator (a DrugCustomerOrderGenerator on the same object)",
                   "no reminders are shown");
}

void NotificationController::update() {
    DrugCustomerOrderGenerator* generator = CustomerOrderGenerator.get();
    if (!generator)
        return;
    // Interaction or an open app restarts all three waits from zero, so a reminder needs its full
    // time uninterrupted by either.
    if (generator->IsInteracting || generator->IsAppOpened) {
        TempcustomerNotificationTime = 0.0f;
        TempSupplierNotificationTime = 0.0f;
        TempAcceptOrderNotification = 0.0f;
        return;
    }
    const float dt = engine::Time::deltaTime();
    const bool accepted = !generator->CurrentActiveOrders->empty();
    const bool pending = !generator->OrderedItems->empty();
    // Accepted and pending orders are timed independently, so both reminders can appear in one
    // frame. Reaching the limit counts, and the excess is dropped: with a limit of 10, a timer at
    // 9.9 and a dt of 0.3 reaches 10.2, shows the panel and restarts at 0, not 0.2.
    if (accepted) {
        TempcustomerNotificationTime += dt;
        if (TempcustomerNotificationTime >= customerNotificationTime) {
            setShown(Notifications.CustomerNotification, true);
            TempcustomerNotificationTime = 0.0f;
        }
    }
    if (pending) {
        TempSupplierNotificationTime += dt;
        if (TempSupplierNotificationTime >= SupplierNotificationTime) {
            setShown(Notifications.SupplierNotification, true);
            TempSupplierNotificationTime = 0.0f;
        }
    }
    // The accept reminder counts only while both order lists are empty. Leaving here pauses its
    // timer without clearing it: 4 seconds counted before an order arrives are still there when
    // the lists empty again, unless an interaction reset them.
    if (accepted || pending)
        return;
    TempAcceptOrderNotification += dt;
    if (TempAcceptOrderNotification >= AcceptOrderNotification) {
        setShown(Notifications.AcceptNotification, true);
        TempAcceptOrderNotification = 0.0f;
    }
}

// The count and the alert reference live in the coroutine's frame, so nothing after a wait reads
// the controller's members.
engine::Routine NotificationController::ShowNewMailNotication(int MailGenerationOneTime) {
    // Held by reference: the controller may go with its scene while the alert waits.
    engine::Ref<engine::GameObject> alert = Notifications.MailNotification;
    co_await engine::waitSeconds(1.0f);
    if (!alert)
        co_return;
    alert->setActive(true);
    setLabel(alert->getComponentInChildren<engine::Text>(true),
             formatBraces("You have {0} new Mails", {std::to_string(MailGenerationOneTime)}));
    co_await engine::waitSeconds(6.0f);
    // Checked again because the alert may have been destroyed during the six seconds it was
    // showing.
    if (alert)
        alert->setActive(false);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(NotificationController) {
    reflect::Record<GameNotifications>("GameNotifications")
        .field("MailNotification", &GameNotifications::MailNotification)
        .field("CustomerNotification", &GameNotifications::CustomerNotification)
        .field("SupplierNotification", &GameNotifications::SupplierNotification)
        .field("AcceptNotification", &GameNotifications::AcceptNotification);
    using N = NotificationController;
    reflect::Class<N>("NotificationController")
        .base<engine::Behaviour>()
        .field("CustomerOrderGenerator", &N::CustomerOrderGenerator)
        .field("Notifications", &N::Notifications)
        .field("customerNotificationTime", &N::customerNotificationTime)
        .field("SupplierNotificationTime", &N::SupplierNotificationTime)
        .field("AcceptOrderNotification", &N::AcceptOrderNotification)
        .field("TempcustomerNotificationTime", &N::TempcustomerNotificationTime)
        .field("TempSupplierNotificationTime", &N::TempSupplierNotificationTime)
        .field("TempAcceptOrderNotification", &N::TempAcceptOrderNotification);
}

} // namespace game
