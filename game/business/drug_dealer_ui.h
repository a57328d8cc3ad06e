// DrugDealerUI: the record of the phone app's screens and the HUD objects of the dealer mode,
// held by the order generator in its UI field and used by the tutorial too.
#pragma once

#include "engine/core/object.h"

namespace engine {
class Button;
class FadeGroup;
class GameObject;
class Text;
} // namespace engine

namespace game {

struct DrugDealerUI {
    engine::Ref<engine::FadeGroup> SplashScreeen;
    engine::Ref<engine::FadeGroup> MainPage;
    engine::Ref<engine::GameObject> SupplierPanel;
    engine::Ref<engine::GameObject> CustomerPanel;
    engine::Ref<engine::Button> GotItBtn;
    engine::Ref<engine::Text> OrderIsCompleteTxt;
    engine::Ref<engine::GameObject> MobileBtn;
    engine::Ref<engine::GameObject> AddCash;
    engine::Ref<engine::GameObject> CashPanel;
    engine::Ref<engine::GameObject> MsgShowIcon;
};

} // namespace game
