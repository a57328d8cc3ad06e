// The business's alerts: the new-mail alert when mails arrive, and three reminders while the
// player is neither in a hand-over nor in the phone app: deliver the accepted orders, collect
// the goods at the supplier, accept a mail. Its small record, the GameNotifications panels,
// lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class DrugCustomerOrderGenerator;

struct GameNotifications {
    engine::Ref<engine::GameObject> MailNotification; // with a text label among its children
    engine::Ref<engine::GameObject> CustomerNotification;
    engine::Ref<engine::GameObject> SupplierNotification;
    engine::Ref<engine::GameObject> AcceptNotification;
};

class NotificationController : public engine::Behaviour {
public:
    engine::Ref<DrugCustomerOrderGenerator> CustomerOrderGenerator;
    GameNotifications Notifications;
    float customerNotificationTime = 10.0f;
    float SupplierNotificationTime = 10.0f;
    float AcceptOrderNotification = 10.0f;
    float TempcustomerNotificationTime = 0.0f;
    float TempSupplierNotificationTime = 0.0f;
    float TempAcceptOrderNotification = 0.0f;

    void start() override;
    void update() override;

    engine::Routine ShowNewMailNotication(int MailGenerationOneTime);
};

} // namespace game
