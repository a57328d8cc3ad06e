/*
 * Reports a screen view when the mode selection screen starts, and turns each of its buttons into
 * a scene name passed to the shared loading screen. The caller's name goes along with each
 * request.
 */
#include "game/menus/mode_selection.h"

#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "game/menus/loading.h"
#include "game/services/analytics.h"

namespace game {

using namespace engine;

void ModeSelection::start() { Analytics::instance().screenView("ModeSelection"); }

void ModeSelection::OnClick_Back() { Loading::loadThroughScreen("MainMenu", "ModeSelection"); }

void ModeSelection::StoryMode() { Loading::loadThroughScreen("LevelSelection", "ModeSelection"); }

void ModeSelection::DrugDealer() {
    // Written before the load is requested, so the preference is already set when the next scene
    // starts.
    Prefs::setInt("Activity", 7);
    Loading::loadThroughScreen("Karvossa", "ModeSelection");
}

KARVOSSA_REFLECT(ModeSelection) {
    reflect::Class<ModeSelection>("ModeSelection")
        .base<Behaviour>()
        .op("OnClick_Back", &ModeSelection::OnClick_Back)
        .op("StoryMode", &ModeSelection::StoryMode)
        .op("DrugDealer", &ModeSelection::DrugDealer);
}

} // namespace game
