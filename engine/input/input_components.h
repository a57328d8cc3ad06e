// Components that tie the controls table to scene content:
// - InputContextScope puts a context of play in force while its object is switched on (a
//   menu scene's canvas, the pause panel, the phone): pushed when enabled, popped when
//   disabled, so panels opened over each other come back in order.
// - ButtonShortcut presses an interface button when a named input button goes down (the
//   HUD's pause button on "Pause", the phone button on "Phone", the action and drive buttons
//   on "Interact"), only while the button can be pressed and is not covered by a panel; of
//   several shortcuts on one input the one with the lowest order that can act wins, so one
//   key never presses two buttons. It can show the key that presses it in a label.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {

class Button;
class Text;

class InputContextScope final : public Behaviour {
public:
    std::string context = "Menu";

    void onEnable() override;
    void onDisable() override;

private:
    int handle_ = 0;
};

class ButtonShortcut final : public Behaviour {
public:
    std::string button;   // the input button, such as "Phone"
    Ref<Button> target;   // the button pressed; the object's own when not set
    Ref<Text> hint;       // shows the keyboard input that presses it ("Tab"), or nothing
    int order = 0;

    // The button can be pressed now and a touch at its centre would reach it.
    bool canAct() const;

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    Button* pressed() const;
    void showHint();
    std::string hintContext_;
    bool hintShown_ = false;
};

} // namespace engine
