// A keyboard or gamepad shortcut for an interface button: when one of its keys or named input
// buttons goes down, the button on the same object is pressed, as a click at its centre would
// press it. Only then, though: a panel drawn over the button (a pause panel), a button moved
// off the screen or one that is not interactable takes no shortcut either, so a key never
// reaches what a touch could not. It acts after the frame's updates, so that the press that
// ends a dialogue is not also seen as a jump by the character getting its control back.
#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace engine {

class ButtonShortcut final : public Behaviour {
public:
    std::vector<std::string> keys;    // key names ("Return", "Escape", "E") or codes
    std::vector<std::string> buttons; // named input buttons ("Jump")

    void awake() override;
    void lateUpdate() override;

    // A shortcut went down this frame.
    bool pressedThisFrame() const;
    // A click at the button's centre would reach it.
    bool reachable() const;

private:
    std::vector<int> codes_;
};

} // namespace engine
