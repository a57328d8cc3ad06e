/*
 * Turns a car controller's state into sound. start() sets up the engine and tyre loops, then
 * update() sets their pitch and volume each frame and starts or stops them as needed. The screech
 * level and the crash count already heard are kept in rt_ between frames. onDisable() stops both
 * loops, and a later update() can start them again.
 */
#include "engine/vehicle/vehicle_audio.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/car_controller.h"

#include <algorithm>

namespace engine {

namespace {

void startLoop(AudioSource* s, const AssetRef<AudioClip>& clip) {
    if (!s || !clip.ptr)
        return;
    if (s->clip.ptr != clip.ptr)
        s->setClip(clip);
    s->loop = true;
}

} // namespace

void VehicleAudio::start() {
    if (!car)
        car = gameObject().getComponent<CarController>();
    startLoop(engineSource.get(), engineClip);
    startLoop(tyreSource.get(), tyreClip);
    // Crashes counted before this point are taken as heard, so the first update() stays silent
    // about them.
    if (CarController* c = car.get())
        rt_.crashesHeard = c->crashCount();
}

void VehicleAudio::update() {
    CarController* c = car.get();
    AudioSource* engine = engineSource.get();
    AudioSource* tyres = tyreSource.get();
    const bool running = c && c->isActiveAndEnabled() && c->engineRunning();

    if (engine && engine->isActiveAndEnabled()) {
        if (running && engineClip.ptr) {
            const float revs = inverseLerp(c->idleRpm, c->maxRpm, c->rpm());
            rt_.pitch = lerp(idlePitch, redlinePitch, revs);
            engine->setPitch(rt_.pitch);
            // The larger of the throttle and half the revs counts, so high revs stay audible off
            // throttle: revs of 1 with no throttle and the default idleVolume give 0.35 + 0.65 ×
            // 0.5 = 0.675.
            engine->setVolume(lerp(idleVolume, 1.0f, std::max(c->throttle(), revs * 0.5f)));
            if (!engine->clipSounding())
                engine->play();
        } else if (engine->clipSounding()) {
            engine->stop();
        }
    }

    // The screech swells and fades rather than switching.
    const float target = c && c->isActiveAndEnabled() ? c->skid() : 0.0f;
    const float dt = gameObject().engine().time().deltaTime;
    // Rises by 6 per second and falls by 3, so 0 to 1 takes about 0.17 s and the way back about
    // 0.33 s. A missing or disabled car has target 0 and fades out too.
    rt_.tyre = moveTowards(rt_.tyre, target, dt * (target > rt_.tyre ? 6.0f : 3.0f));
    if (tyres && tyres->isActiveAndEnabled() && tyreClip.ptr) {
        if (rt_.tyre > 0.05f) {
            tyres->setVolume(rt_.tyre * screechVolume);
            tyres->setPitch(0.9f + 0.2f * rt_.tyre);
            if (!tyres->clipSounding())
                tyres->play();
        } else if (tyres->clipSounding()) {
            tyres->stop();
        }
    }

    if (c && c->crashCount() != rt_.crashesHeard) {
        // Marked as heard before the source is checked, so a crash with no usable source is
        // dropped, not played late. Several crashes since the last frame make one sound.
        rt_.crashesHeard = c->crashCount();
        AudioSource* crash = crashSource.get();
        const float impact = c->lastImpactSpeed();
        const bool heavy = impact >= heavyCrashSpeed;
        // A hard hit falls back to the light clip when no heavy one is set.
        const AssetRef<AudioClip>& clip = heavy && heavyCrashClip.ptr ? heavyCrashClip : lightCrashClip;
        if (crash && crash->isActiveAndEnabled() && clip.ptr) {
            // Reaches 1 at 1.5 times heavyCrashSpeed, 15 m/s by default.
            const float strength = clamp01(impact / (heavyCrashSpeed * 1.5f));
            crash->playOneShot(clip, 0.35f + 0.65f * strength);
        }
    }
}

void VehicleAudio::onDisable() {
    if (AudioSource* s = engineSource.get())
        s->stop();
    if (AudioSource* s = tyreSource.get())
        s->stop();
}

KARVOSSA_REFLECT(VehicleAudio) {
    reflect::Class<VehicleAudio>("VehicleAudio")
        .base<Behaviour>()
        .field("car", &VehicleAudio::car)
        .field("engineSource", &VehicleAudio::engineSource)
        .field("tyreSource", &VehicleAudio::tyreSource)
        .field("crashSource", &VehicleAudio::crashSource)
        .field("engineClip", &VehicleAudio::engineClip)
        .field("tyreClip", &VehicleAudio::tyreClip)
        .field("lightCrashClip", &VehicleAudio::lightCrashClip)
        .field("heavyCrashClip", &VehicleAudio::heavyCrashClip)
        .field("idlePitch", &VehicleAudio::idlePitch)
        .field("redlinePitch", &VehicleAudio::redlinePitch)
        .field("idleVolume", &VehicleAudio::idleVolume)
        .field("screechVolume", &VehicleAudio::screechVolume)
        .field("heavyCrashSpeed", &VehicleAudio::heavyCrashSpeed)
        .property("enginePitch", &VehicleAudio::enginePitch)
        .property("tyreVolume", &VehicleAudio::tyreVolume);
}

} // namespace engine
