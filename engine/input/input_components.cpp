/*
 * Lets scene objects switch the controls context and turn a named input button into a press of an
 * interface button. A context handle is taken on enable and given back on disable, while a
 * shortcut joins a list kept by the input system, where it can see its rivals. On each update a
 * shortcut refreshes its key label, then presses its button if the input went down, the button can
 * act and no rival of lower order can.
 */
#include "engine/input/input_components.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
InputSystem& inputOf(const Component& c) {
    return c.gameObject().engine().subsystem<InputSystem>();
}
} // namespace

void InputContextScope::onEnable() {
    handle_ = inputOf(*this).pushContext(context);
}

void InputContextScope::onDisable() {
    // The lookup is tested for null, so a disable with no input system left only clears the
    // handle.
    if (handle_ != 0)
        if (auto* in = gameObject().engine().findSubsystem<InputSystem>())
            in->popContext(handle_);
    handle_ = 0;
}

Button* ButtonShortcut::pressed() const {
    if (Button* b = target.get())
        return b;
    return attached() ? gameObject().getComponent<Button>() : nullptr;
}

bool ButtonShortcut::canAct() const {
    Button* b = pressed();
    if (!b || !b->isInteractable())
        return false;
    const RectTransform* rt = b->gameObject().getComponent<RectTransform>();
    if (!rt)
        return false;
    const auto hit = gameObject().engine().subsystem<UiSystem>().raycast(rt->screenCenter());
    // The ray may land on a label inside the button, so a hit on a child counts as a hit on the
    // button.
    return hit && hit->object && hit->object->transform().isChildOf(b->gameObject().transform());
}

void ButtonShortcut::onEnable() {
    inputOf(*this).shortcuts().push_back(this);
    hintShown_ = false;
    showHint();
}

void ButtonShortcut::onDisable() {
    if (auto* in = gameObject().engine().findSubsystem<InputSystem>()) {
        auto& all = in->shortcuts();
        // The list holds bare pointers, and other shortcuts follow them in update(), so a disabled
        // shortcut has to leave it.
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
}

void ButtonShortcut::showHint() {
    Text* t = hint.get();
    if (!t)
        return;
    InputSystem& in = inputOf(*this);
    // The label is rebuilt only when the context name changes, not on each update.
    if (hintShown_ && hintContext_ == in.context())
        return;
    hintShown_ = true;
    hintContext_ = in.context();
    std::string label;
    if (const ControlContext* c = in.currentContext())
        for (const ControlRow& row : c->rows)
            if (row.target == ControlTarget::Button && row.name == button)
                for (int i : row.inputs)
                    if (!physical::isGamepad(i)) {
                        label = physical::label(i);
                        break;
                    }
    t->text = label;
}

void ButtonShortcut::update() {
    showHint();
    if (button.empty())
        return;
    InputSystem& in = inputOf(*this);
    if (!in.hasButton(button) || !in.getButtonDown(button) || !canAct())
        return;
    // With orders 0 and 5 on one input, 5 gives way as long as 0 can act, and presses when 0 is
    // covered or disabled.
    for (ButtonShortcut* other : in.shortcuts())
        if (other != this && other->button == button && other->order < order && other->isActiveAndEnabled() &&
            other->canAct())
            return;
    if (Button* b = pressed())
        b->press();
}

KARVOSSA_REFLECT(InputContextScope) {
    reflect::Class<InputContextScope>("InputContextScope")
        .base<Behaviour>()
        .field("context", &InputContextScope::context);
    reflect::Class<ButtonShortcut>("ButtonShortcut")
        .base<Behaviour>()
        .field("button", &ButtonShortcut::button)
        .field("target", &ButtonShortcut::target)
        .field("hint", &ButtonShortcut::hint)
        .field("order", &ButtonShortcut::order);
}

} // namespace engine
