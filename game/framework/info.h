// The mission objective panel: a mission step passes a text, the panel unfolds a second later,
// and the info button reopens the last text for a few seconds. InfoController
// (info_controller.h) forwards authored events to it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <string>

namespace engine {
class Text;
class Button;
} // namespace engine

namespace game {

class Info : public engine::Behaviour {
public:
    // The panel that registered last.
    static Info* instance();

    engine::Ref<engine::Text> InfoText;
    engine::Ref<engine::GameObject> InfoPanel;
    engine::Ref<engine::Button> InfoBtn;
    std::string str;

    void awake() override;

    void DialogFromTaskStart(std::string strr);
    void SetTaskStart(std::string strr);
    void turnOn();
    void InfoTextOn();
    void OnClickInfoPanel();
    void OnClickInfoPanelOff();
    void BtnDefault();

private:
    engine::Routine openAfter(float seconds);
    engine::Routine closeAfter(float seconds);
    engine::Routine unfold(float fromY, float toY, bool thenDefault);
    void showText(const std::string& s);
    engine::RoutineHandle scaleTween_;
    static engine::Ref<Info> s_instance;
};

} // namespace game
