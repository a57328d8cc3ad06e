/*
 * Answers a foot's contact with a track print, dust or a splash, and a random sound, depending on
 * what lies below the foot. EnterStep is the entry point; waitrack closes it after an accepted
 * call until the clearWaitrack routine opens it again. The emitters start as templates and are
 * replaced by live copies on the first accepted step, after which the same fields refer to the
 * copies.
 */
#include "game/player/steps_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "game/player/step_trigger.h"

namespace game {

using namespace engine;

namespace {

// A reference that still has a path is a template not yet instantiated, and gives null so that
// nothing is emitted from it.
ParticleEffect* effectOf(const TemplateRef& ref) {
    GameObject* obj = ref.path.empty() ? ref.object.get() : nullptr;
    return obj ? obj->getComponent<ParticleEffect>() : nullptr;
}

} // namespace

void StepsManager::onEnable() {
    // The routine that ends the interval stops when the character is switched off; without
    // this the manager would stay closed for good.
    waitRoutine_.stop();
    waitrack = false;
}

// EnterStep keeps the handle in waitRoutine_, which is what lets onEnable stop a pending wait
// before it reopens a newer interval.
Routine StepsManager::clearWaitrack(float wait) {
    co_await waitSeconds(wait);
    waitrack = false;
}

void StepsManager::EnableSteps(bool value) {
    active = value;
}

void StepsManager::spawnEmitters() {
    struct Emitter {
        TemplateRef* ref;
        bool scaled;
    };
    // The list holds pointers to the member fields, so the assignment at the end of the loop
    // replaces the members themselves. Dust and tracks take Scale; the splash keeps its own.
    for (const Emitter e : {Emitter{&Tracks, true}, Emitter{&Dust, true}, Emitter{&WaterSplash, false}}) {
        if (e.ref->path.empty())
            continue; // not set, or already a live object
        GameObject* copy = instantiate(*e.ref, &transform());
        if (copy && e.scaled)
            copy->transform().setLocalScale(Scale);
        *e.ref = TemplateRef{"", copy};
    }
}

void StepsManager::EnterStep(StepTrigger* foot, float wait) {
    // One gate serves all feet: with a wait of 0.2, a second foot landing 0.1 s later is dropped.
    if (waitrack || !foot)
        return;
    waitforNextStep = wait;
    waitrack = true;
    waitRoutine_ = startRoutine(clearWaitrack(wait));
    spawnEmitters();
    // Checked after the interval has started and the emitters exist, so a switched-off manager or
    // a foot already in contact still uses up the interval.
    if (!active || foot->hastrack)
        return;

    const Transform& f = foot->transform();
    const Vec3 footPos = f.position();
    const Vec3 down = -transform().up();
    const std::vector<AssetRef<AudioClip>>* sounds = nullptr;
    // The ray follows the character's own down axis for one unit. Water is tried only when no
    // ground is hit, so ground under shallow water counts as ground.
    if (const auto ground = Physics::raycast(footPos, down, 1.0f, static_cast<std::uint32_t>(GroundLayer))) {
        // Only the height comes from the hit: ground at 2.0 with an offset of 0.05 puts the print
        // at 2.05, straight above or below the foot.
        const Vec3 at{footPos.x, ground->point.y + trackOffset, footPos.z};
        // Tilts the foot's rotation so that its backward axis points along the surface normal,
        // which keeps prints flat on slopes.
        const Quat rotation = fromToRotation(-f.forward(), ground->normal) * f.rotation();
        if (ParticleEffect* tracks = effectOf(Tracks)) {
            ParticleEmitParams print;
            print.position = at;
            print.rotation3D = eulerAngles(rotation);
            tracks->emitOne(print);
        }
        if (ParticleEffect* dust = effectOf(Dust)) {
            dust->transform().setPositionAndRotation(at, rotation);
            // A further quarter turn about its own x axis, for the dust only; the print uses the
            // rotation as computed.
            dust->transform().rotate({-90.0f, 0.0f, 0.0f}, Space::Self);
            dust->emit(DustParticles);
        }
        sounds = &clips;
    } else if (const auto water =
                   Physics::raycast(footPos, down, 1.0f, static_cast<std::uint32_t>(WaterMask))) {
        if (ParticleEffect* splash = effectOf(WaterSplash)) {
            splash->transform().setPosition({footPos.x, water->point.y + trackOffset, footPos.z});
            splash->emit(DustParticles);
        }
        sounds = &WaterClips;
    } else {
        // Neither surface is in reach, so sounds is still null and must not be used below.
        return;
    }

    AudioSource* source = foot->StepAudio.get();
    // An empty clip list ends here, before an index is drawn from it.
    if (!source || sounds->empty())
        return;
    const auto& clip =
        (*sounds)[static_cast<std::size_t>(Random::global().range(0, static_cast<int>(sounds->size())))];
    source->playOneShot(clip);
}

KARVOSSA_REFLECT(StepsManager) {
    reflect::Class<StepsManager>("StepsManager")
        .base<Behaviour>()
        .field("Tracks", &StepsManager::Tracks)
        .field("Dust", &StepsManager::Dust)
        .field("WaterSplash", &StepsManager::WaterSplash)
        .field("StepsVolume", &StepsManager::StepsVolume)
        .field("waitforNextStep", &StepsManager::waitforNextStep)
        .field("DustParticles", &StepsManager::DustParticles)
        .field("GroundLayer", &StepsManager::GroundLayer)
        .field("WaterMask", &StepsManager::WaterMask)
        .field("Scale", &StepsManager::Scale)
        .field("clips", &StepsManager::clips)
        .field("WaterClips", &StepsManager::WaterClips)
        .field("trackOffset", &StepsManager::trackOffset)
        .field("waitrack", &StepsManager::waitrack)
        .field("active", &StepsManager::active)
        .op("EnableSteps", &StepsManager::EnableSteps);
}

} // namespace game
