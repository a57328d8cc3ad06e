/*
 * Lends one button to whichever object armed it last. AssignEvents finds and shows the button and
 * attaches Events as its handler; Events raises the authored calls, then removes the handler and
 * hides the button.
 */
#include "game/framework/button_relays.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

void ButtonEventsAssign::AssignEvents() {
    // An authored button wins; the HUD's shared one is taken only when the field is empty, and is
    // then kept for later calls.
    if (!Button) {
        UIManager* ui = UIManager::Instance();
        if (ui)
            Button = ui->ActionButton;
    }
    engine::Button* b = Button.get();
    if (!b)
        return;
    b->gameObject().setActive(true);
    b->onClick.removeAllListeners();
    // The shared action button serves one arming at a time: this handler replaces any other.
    Ref<ButtonEventsAssign> self(this);
    // The handler holds a Ref instead of a bare pointer, so a click after this object is destroyed
    // finds null and does nothing.
    b->onClick.addListener([self] {
        if (ButtonEventsAssign* s = self.get())
            s->Events();
    });
}

// Can also be called directly: without a button both events are still raised, and only the
// disarming is skipped.
void ButtonEventsAssign::Events() {
    OnButtonClick.invoke();
    if (ConditionalTriggerEvents* slot = ConditionalEvents.get())
        slot->OnEvent();
    if (engine::Button* b = Button.get()) {
        b->onClick.removeAllListeners();
        b->gameObject().setActive(false);
    }
}

// Raises the click list itself, without checking here whether the button is shown.
void ButtonInvoker::OnClickInvokeButtton() {
    if (engine::Button* b = Button.get())
        b->onClick.invoke();
}

KARVOSSA_REFLECT(ButtonEventsAssign) {
    reflect::Class<ButtonEventsAssign>("ButtonEventsAssign")
        .base<Behaviour>()
        .field("Button", &ButtonEventsAssign::Button)
        .field("OnButtonClick", &ButtonEventsAssign::OnButtonClick)
        .field("ConditionalEvents", &ButtonEventsAssign::ConditionalEvents)
        .op("AssignEvents", &ButtonEventsAssign::AssignEvents)
        .op("Events", &ButtonEventsAssign::Events)
        .op("AddConditionalEvent", &ButtonEventsAssign::AddConditionalEvent)
        .op("RemoveConditionalEvent", &ButtonEventsAssign::RemoveConditionalEvent);
    reflect::Class<ButtonInvoker>("ButtonInvoker")
        .base<Behaviour>()
        .field("Button", &ButtonInvoker::Button)
        .op("OnClickInvokeButtton", &ButtonInvoker::OnClickInvokeButtton);
}

} // namespace game
