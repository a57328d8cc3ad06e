// CharacterRagdoll: how a dead character falls and goes. CharacterHealth calls Die() on
// death: the "Die" clip plays for LimpDelay seconds, then the skeleton goes limp (the animator
// stops and the main bones become bodies on the "Ragdoll" layer, tied by ragdoll joints and
// pushed back a little), and a character that is not the player is removed RemoveDelay
// seconds after its death. The player's body stays for the failed panel.
//
// The ragdoll is built only when it is needed, from the humanoid bones it finds by name under
// the object; a missing bone leaves out its limb (and the limbs hanging from it).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class CharacterRagdoll : public engine::Behaviour {
public:
    float LimpDelay = 0.7f;    // seconds of "Die" before the body goes limp
    float RemoveDelay = 10.0f; // seconds from death to removal (not the player)
    float Mass = 70.0f;        // of the whole body, shared among the limbs
    float Push = 1.2f;         // metres per second backwards as it goes limp
    bool IsLimp = false;

    // The character has died; keepBody for the player.
    void Die(bool keepBody);
    // Goes limp now (once).
    void GoLimp();

private:
    engine::Routine limpLater();
};

} // namespace game
