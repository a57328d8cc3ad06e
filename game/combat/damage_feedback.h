// DamageFeedback: what the player sees of his own wounds, on the HUD. Every time the player's
// health drops, the HUD's blood image flashes (up in 0.15 s, held 1 s, down in 0.4 s); while
// his health is below InjuredBelow of its maximum (or he is dead) the injured effect object
// (an InjuredVolume's) is on, so the screen's edges pulse; it is switched when he crosses that
// line, so a mission may switch it too. It watches the player's
// CharacterHealth each frame, so it needs no wiring on the player's side.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Image;
}

namespace game {

class CharacterHealth;

class DamageFeedback : public engine::Behaviour {
public:
    // The player's health; found on the game manager's player when empty.
    engine::Ref<CharacterHealth> Health;
    // The HUD's blood image; the UIManager's BloodImage when empty.
    engine::Ref<engine::GameObject> BloodImage;
    engine::Ref<engine::GameObject> InjuredEffect;
    float FlashAlpha = 0.22f;
    float InjuredBelow = 0.35f;

    void update() override;

    void Flash();

private:
    engine::Routine flash(engine::Ref<engine::Image> image, bool hideAfter, float restAlpha);
    engine::RoutineHandle flashing_;
    float lastHealth_ = -1.0f;
    bool shownByFlash_ = false;
    bool wasHurt_ = false;
    float restAlpha_ = -1.0f;
};

} // namespace game
