/*
 * Hands a text to the current Info: SetInfoText also has the panel unfold a second later,
 * SetTextOnly changes just the text, and with no Info registered the text is dropped.
 */
#include "game/framework/info_controller.h"

#include "engine/reflect/reflect.h"
#include "game/framework/info.h"

namespace game {

using namespace engine;

void InfoController::SetInfoText(std::string str) {
    if (Info* i = Info::instance())
        i->DialogFromTaskStart(std::move(str));
}

void InfoController::SetTextOnly(std::string str) {
    if (Info* i = Info::instance())
        i->SetTaskStart(std::move(str));
}

KARVOSSA_REFLECT(InfoController) {
    reflect::Class<InfoController>("InfoController")
        .base<Behaviour>()
        .op("SetInfoText", &InfoController::SetInfoText)
        .op("SetTextOnly", &InfoController::SetTextOnly);
}

} // namespace game
