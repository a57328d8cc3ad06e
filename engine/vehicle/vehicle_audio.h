// The sound of a vehicle: an engine loop whose pitch follows the revs and whose loudness
// follows the throttle, a tyre screech that swells with the car's sliding, and a crash for
// each impact, the heavy one above `heavyCrashSpeed`, louder the harder the hit. The three
// sources are the object's own (or set); a source left unset stays silent. Sound follows the
// car's state of the last physics step, each frame.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"

namespace engine {

class AudioSource;
class CarController;

class VehicleAudio final : public Behaviour {
public:
    Ref<CarController> car; // the object's own when not set
    Ref<AudioSource> engineSource;
    Ref<AudioSource> tyreSource;
    Ref<AudioSource> crashSource;
    AssetRef<AudioClip> engineClip;
    AssetRef<AudioClip> tyreClip;
    AssetRef<AudioClip> lightCrashClip;
    AssetRef<AudioClip> heavyCrashClip;

    float idlePitch = 0.6f;    // engine pitch at idle revs
    float redlinePitch = 2.0f; // at the rev limiter
    float idleVolume = 0.35f;  // off throttle; full throttle is full volume
    float screechVolume = 0.8f;
    float heavyCrashSpeed = 10.0f; // m/s

    // Live values, for the debug overlay and tests.
    float enginePitch() const { return rt_.pitch; }
    float tyreVolume() const { return rt_.tyre; }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    struct Runtime {
        float pitch = 1.0f;
        float tyre = 0.0f;
        int crashesHeard = 0;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
