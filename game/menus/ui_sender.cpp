#include "game/menus/ui_sender.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/fade_group.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

void UISender::update() {
    if (!GameManager::Instance())
        return;
    UIManager* ui = UIManager::Instance();
    FadeGroup* controls = ui ? ui->ControlsGroup.get() : nullptr;
    // The game manager may come a frame before the HUD's controls: wait for them as well.
    if (!controls)
        return;
    gameObject().setParent(&controls->gameObject(), false);
    gameObject().engine().destroy(this);
}

KARVOSSA_REFLECT(UISender) {
    reflect::Class<UISender>("UISender").base<Behaviour>();
}

} // namespace game
