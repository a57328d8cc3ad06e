/*
 * Turns the key names into codes once, in awake, and after each frame's updates looks for a press.
 * A press counts only if a ray cast at the button's centre comes back to this object.
 */
#include "engine/input/button_shortcut.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

void ButtonShortcut::awake() {
    // Later changes to keys take effect only when awake runs again, whereas buttons is read afresh
    // at each check.
    codes_.clear();
    for (const std::string& k : keys) {
        if (auto code = parseKey(k))
            codes_.push_back(*code);
        else
            Log::warning("ButtonShortcut on " + gameObject().path() + ": unknown key \"" + k + "\"");
    }
}

bool ButtonShortcut::pressedThisFrame() const {
    for (int code : codes_)
        if (Input::getKeyDown(code))
            return true;
    for (const std::string& b : buttons)
        if (Input::getButtonDown(b))
            return true;
    return false;
}

bool ButtonShortcut::reachable() const {
    const Button* button = gameObject().getComponent<Button>();
    const RectTransform* rect = gameObject().getComponent<RectTransform>();
    if (!button || !rect || !button->isInteractable())
        return false;
    auto hit = gameObject().engine().subsystem<UiSystem>().raycast(rect->screenCenter());
    // The ray may hit another object, such as a caption on the button, so the object that would
    // take the click is compared.
    return hit && UiSystem::clickTargetOf(hit->object) == &gameObject();
}

void ButtonShortcut::lateUpdate() {
    // The input test comes first, so the ray cast runs only on frames with a press.
    if (!pressedThisFrame() || !reachable())
        return;
    if (Button* button = gameObject().getComponent<Button>())
        button->press();
}

KARVOSSA_REFLECT(ButtonShortcut) {
    reflect::Class<ButtonShortcut>("ButtonShortcut")
        .base<Behaviour>()
        .field("keys", &ButtonShortcut::keys)
        .field("buttons", &ButtonShortcut::buttons);
}

} // namespace engine
