// Costs of melee: ten fighters with their hit boxes open at once (five pairs squaring up) in a
// street of the city's size, among 400 blocks, 40 bystanders and the ground.
// Goal: the overlap queries and deliveries of all ten boxes in one physics step <= 10 us.
// Costs of a gun: one rifle shot from the camera down the same street at a man 20 m away: the
// ray, the receiver lookup and delivery, the muzzle flash and the blood effect made from their
// templates, the camera impulse and the kick. Goal: <= 20 us.
#include "engine/camera/camera.h"
#include "engine/camera/impulse_source.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/recoil.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/cameras/camera_manager.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_box.h"
#include "game/combat/hit_data.h"
#include "game/combat/rifle.h"
#include "game/combat/weapon_data_container.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr int kPlayerLayer = 8;
constexpr int kEnemyLayer = 9;
constexpr int kGroundLayer = 10;

// A receiver that takes every hit: each step delivers, as to a victim that is not recovering.
class Victim : public Behaviour, public game::IDamageAble {
public:
    int hits = 0;
    void Damage(game::HitData&) override { ++hits; }
};

struct Street {
    std::unique_ptr<Engine> engine;
    std::vector<game::HitBox*> boxes;

    Street() {
        EngineConfig config;
        config.paths =
            Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
        config.loadPrefs = false;
        engine = std::make_unique<Engine>(config);
        Engine& e = *engine;
        GameObject& ground = e.createObject("Ground");
        ground.layer = kGroundLayer;
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({400, 1, 400});
        for (int i = 0; i < 400; ++i) {
            GameObject& block = e.createObject("Block");
            block.transform().setPosition({(i / 20 - 10) * 12.0f + 6.0f, 5.0f, (i % 20 - 10) * 12.0f + 6.0f});
            block.addComponent<BoxCollider>().setSize({6, 10, 6});
        }
        auto fighter = [&](Vec3 at, float yaw, int layer, int strikes) -> game::HitBox& {
            GameObject& c = e.createObject("Fighter");
            c.layer = layer;
            c.transform().setPositionAndRotation(at, euler(0, yaw, 0));
            c.addComponent<Rigidbody>().setIsKinematic(true);
            auto& capsule = c.addComponent<CapsuleCollider>();
            capsule.setRadius(0.3f);
            capsule.setHeight(1.8f);
            capsule.setCenter({0, 0.95f, 0});
            c.addComponent<Victim>();
            auto& box = c.addComponent<game::HitBox>();
            box.BoxPosition = {0, 1.2f, 0.7f};
            box.BoxSize = {0.3f, 0.45f, 0.4f};
            box.mask = 1 << strikes;
            box.hitData = std::make_shared<game::HitData>();
            box.hitData->Damage = 10;
            return box;
        };
        for (int i = 0; i < 5; ++i) {
            const float x = -20.0f + 10.0f * static_cast<float>(i);
            boxes.push_back(&fighter({x, 0, 0}, 0, kPlayerLayer, kEnemyLayer));
            boxes.push_back(&fighter({x, 0, 1.0f}, 180, kEnemyLayer, kPlayerLayer));
        }
        for (int i = 0; i < 40; ++i) { // bystanders on other layers, some close by
            GameObject& p = e.createObject("Bystander");
            p.layer = 14;
            p.transform().setPosition({-22.0f + 1.1f * static_cast<float>(i), 0, 2.5f});
            auto& capsule = p.addComponent<CapsuleCollider>();
            capsule.setRadius(0.3f);
            capsule.setHeight(1.8f);
            capsule.setCenter({0, 0.95f, 0});
        }
        engine->frame(0.02f);
        for (game::HitBox* b : boxes)
            b->startCheckingCollision();
    }
};

void TenOpenHitBoxesInOnePhysicsStep(benchmark::State& state) {
    Street street;
    for (auto _ : state)
        for (game::HitBox* b : street.boxes)
            b->checkCollision();
    for (game::HitBox* b : street.boxes)
        if (b->_state != game::HitBox::ColliderState::Colliding)
            state.SkipWithError("a box found nobody to strike");
}
BENCHMARK(TenOpenHitBoxesInOnePhysicsStep)->Unit(benchmark::kMicrosecond);

void OneRifleShotAtAManDownTheStreet(benchmark::State& state) {
    Street street;
    Engine& e = *street.engine;
    GameObject& target = e.createObject("Target");
    target.layer = kEnemyLayer;
    target.transform().setPosition({-12, 0, 22}); // a lane between the blocks and the fighters
    auto& body = target.addComponent<CapsuleCollider>();
    body.setRadius(0.3f);
    body.setHeight(1.8f);
    body.setCenter({0, 0.95f, 0});
    auto& victim = target.addComponent<Victim>();

    GameObject& rig = e.createObject("CameraRig");
    auto& manager = rig.addComponent<game::CameraManager>();
    manager.DefaultCameraShaker = &rig.addComponent<ImpulseSource>();
    GameObject& eye = e.createObject("MainCamera");
    eye.transform().setPositionAndRotation({-12, 1.6f, -2.5f}, lookRotation(Vec3(0, -0.4f, 24.5f)));
    auto& camera = eye.addComponent<Camera>();

    GameObject& gun = e.createObject("Rifle");
    gun.transform().setPosition({-11.8f, 1.3f, 0.4f});
    gun.addComponent<Recoil>();
    gun.addComponent<AimIK>();
    auto& rifle = gun.addComponent<game::Rifle>();
    rifle.Cam = &camera;
    rifle.CamManager = &manager;
    rifle.DetectionLayer = (1 << kEnemyLayer) | 1 | (1 << kGroundLayer);
    rifle.CameraShakeValue = 0.2f;
    rifle.MuzzleFlash = TemplateRef{"weapons/muzzle_flash", {}};
    rifle.WeaponParticleData.ptr = std::make_shared<game::WeaponDataContainer>();
    rifle.WeaponParticleData->HumanHitParticle = TemplateRef{"weapons/blood_hit", {}};
    rifle.WeaponParticleData->RockParticle = TemplateRef{"weapons/rock_impact", {}};
    rifle.hitData->Damage = 15;
    e.frame(0.02f);

    int shots = 0;
    for (auto _ : state) {
        rifle.AimIKSet = true;
        rifle.Ammo = 30;
        rifle.Weapon::Fire();
        if (++shots % 64 == 0) { // the effects of earlier shots go, as they do after a second
            state.PauseTiming();
            e.frame(1.1f);
            state.ResumeTiming();
        }
    }
    if (victim.hits != shots)
        state.SkipWithError("a shot missed the man");
}
BENCHMARK(OneRifleShotAtAManDownTheStreet)->Unit(benchmark::kMicrosecond);

} // namespace
