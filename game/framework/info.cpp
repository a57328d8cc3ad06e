/*
 * Shows a text panel that folds open and shut by scaling its height. DialogFromTaskStart stores
 * the text and opens the panel a second later, while OnClickInfoPanel opens it at once and folds
 * it up after three seconds. When the fold ends, BtnDefault hides the panel and frees the button.
 */
#include "game/framework/info.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace game {

using namespace engine;

Ref<Info> Info::s_instance;

Info* Info::instance() { return s_instance.get(); }

void Info::awake() { s_instance = this; }

void Info::showText(const std::string& s) {
    if (Text* t = InfoText.get())
        t->text = s;
}

// Starts no closing timer: the panel stays open until OnClickInfoPanelOff or BtnDefault is called.
void Info::DialogFromTaskStart(std::string strr) {
    str = strr;
    showText(strr);
    startRoutine(openAfter(1.0f));
}

void Info::SetTaskStart(std::string strr) {
    str = strr;
    showText(strr);
}

Routine Info::openAfter(float seconds) {
    co_await waitSeconds(seconds);
    turnOn();
}

Routine Info::closeAfter(float seconds) {
    co_await waitSeconds(seconds);
    OnClickInfoPanelOff();
}

void Info::turnOn() {
    if (GameObject* p = InfoPanel.get())
        p->setActive(true);
    if (Button* b = InfoBtn.get())
        b->interactable = false;
    // Two tweens would both write the scale each frame. Stopping a fold in progress also keeps it
    // from reaching BtnDefault, which would hide the panel just reopened.
    scaleTween_.stop();
    scaleTween_ = startRoutine(unfold(0.0f, 1.0f, false));
}

void Info::InfoTextOn() { showText(str); }

void Info::OnClickInfoPanel() {
    turnOn();
    startRoutine(closeAfter(3.0f));
}

void Info::OnClickInfoPanelOff() {
    scaleTween_.stop();
    scaleTween_ = startRoutine(unfold(1.0f, 0.0f, true));
}

void Info::BtnDefault() {
    if (GameObject* p = InfoPanel.get())
        p->setActive(false);
    if (Button* b = InfoBtn.get())
        b->interactable = true;
}

// The panel's vertical scale moves linearly over one second of game time.
Routine Info::unfold(float fromY, float toY, bool thenDefault) {
    float t = 0.0f;
    for (;;) {
        // Read again after every wait, as the panel can be destroyed in between.
        GameObject* p = InfoPanel.get();
        if (!p)
            co_return;
        // At t = 0.25 an opening panel (0 to 1) has height 0.25 and a closing one (1 to 0) has
        // 0.75.
        const float y = fromY + (toY - fromY) * clamp01(t);
        p->transform().setLocalScale({1.0f, y, 1.0f});
        // Tested after the scale is written, so the end value is always set exactly, even when a
        // long frame carries t past 1.
        if (t >= 1.0f)
            break;
        co_await nextFrame();
        t += Time::deltaTime();
    }
    if (thenDefault)
        BtnDefault();
}

KARVOSSA_REFLECT(Info) {
    reflect::Class<Info>("Info")
        .base<Behaviour>()
        .field("InfoText", &Info::InfoText)
        .field("InfoPanel", &Info::InfoPanel)
        .field("InfoBtn", &Info::InfoBtn)
        .field("str", &Info::str)
        .op("DialogFromTaskStart", &Info::DialogFromTaskStart)
        .op("SetTaskStart", &Info::SetTaskStart)
        .op("turnOn", &Info::turnOn)
        .op("InfoTextOn", &Info::InfoTextOn)
        .op("OnClickInfoPanel", &Info::OnClickInfoPanel)
        .op("OnClickInfoPanelOff", &Info::OnClickInfoPanelOff)
        .op("BtnDefault", &Info::BtnDefault);
}

} // namespace game
