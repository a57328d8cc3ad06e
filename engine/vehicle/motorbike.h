// A motorbike: a CarController on two wheels in line, kept upright by a balance assist while
// it has its rider (or the player at its handlebars, status PlayerDriving) and its controller,
// and the rider, who can be thrown off.
//
// The assist leans the bike into its turns as a rider would (the lean that balances the
// turn's pull, at most `maxLean`) and damps the rocking. Without a rider, or once the
// controller is gone, the bike falls over as it rolls to rest.
//
// dismountRider() throws the rider off: the rider object leaves the bike (keeping its place
// in the world), its bodies turn dynamic (one is added to the rider's root when it has none)
// and its colliders are switched on, it flies off with the bike's speed, a little up and to
// the side, it is removed `riderLifetime` seconds later, one of `riderSounds` plays, the
// bike's `rider` is cleared and the bike is left empty with its engine running.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"

#include <vector>

namespace engine {

class AudioSource;
class CarController;
class GameObject;

class Motorbike final : public Behaviour {
public:
    Ref<GameObject> rider;
    float maxLean = 35.0f;          // degrees
    float balanceStiffness = 60.0f; // angular acceleration per radian off the wanted lean
    float balanceDamping = 12.0f;   // per radian per second of roll
    float riderLifetime = 10.0f;    // seconds a thrown rider stays
    float riderMass = 75.0f;        // of the body given to a rider that has none
    float throwSpeed = 4.0f;        // m/s up and sideways added to the bike's speed
    Ref<AudioSource> soundSource;   // plays the rider's cry; the object's own when unset
    std::vector<AssetRef<AudioClip>> riderSounds;
    Event riderThrown;

    bool hasRider() const { return rider.get() != nullptr; }
    // False (and nothing happens) when there is no rider to throw.
    bool dismountRider();
    void throwRider() { dismountRider(); } // for authored events
    // Degrees the bike leans now: positive to the right.
    float lean() const;
    float wantedLean() const { return rt_.wantedLean; }

    void awake() override;
    void fixedUpdate() override;

private:
    struct Runtime {
        Ref<CarController> car;
        float wantedLean = 0.0f;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
