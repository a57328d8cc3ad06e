// The player's guns: the input gates of the pistol and the rifle, the aim blend-in, refusals
// during hit reactions, the magazine and the reload through the reload clip's event, and what a
// shot does to what it strikes.
#include "tests/game/combat/range_fixture.h"

#include "engine/camera/camera.h"
#include "engine/camera/camera_system.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/second_hand_on_gun.h"
#include "engine/input/key_code.h"
#include "engine/physics/collider.h"
#include "engine/ui/graphic.h"
#include "game/cameras/camera_manager.h"
#include "game/combat/animation_events.h"
#include "game/combat/character_health.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"

#include <vector>

using namespace engine;
using namespace combat_test;

namespace {

// A vehicle's damage role, and a person's too: a gun must prefer the vehicle's.
class TestCar : public Behaviour, public game::IDamageAbleCar, public game::IDamageAble {
public:
    int kills = 0;
    float damage = 0.0f;
    int personHits = 0;
    void KillAI(float d) override {
        ++kills;
        damage += d;
    }
    void Damage(game::HitData&) override { ++personHits; }
};

class Weapons : public RangeFixture {
protected:
    std::string magazineText() {
        auto* t = at("HUD/Controls/GunAmmo/Magazine/Count").getComponent<Text>();
        return t ? t->text : "";
    }
    // Steps a frame with F held (held by a press lasting past it).
    void holdF(float seconds) {
        press(keys::F, seconds);
        w().stepSeconds(seconds + 2.0f / 60.0f);
    }
};

} // namespace

TEST_F(Weapons, ThePistolFiresOncePerPressOfF) {
    drawGun(1);
    game::Pistol& gun = pistol();
    ASSERT_EQ(gun.Ammo, 12);
    holdF(0.5f);
    EXPECT_EQ(gun.Ammo, 11) << "holding F fires one shot";
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 10) << "a new press fires again";
    EXPECT_EQ(magazineText(), "10");
}

TEST_F(Weapons, TheRifleFiresAtItsRateWhileFIsHeld) {
    drawGun(2);
    game::Rifle& gun = rifle();
    ASSERT_FLOAT_EQ(gun.FireRate, 10.0f);
    std::vector<float> shots;
    int last = gun.Ammo;
    press(keys::F, 1.0f);
    for (int i = 0; i < 70; ++i) {
        w().step();
        if (gun.Ammo != last) {
            EXPECT_EQ(gun.Ammo, last - 1) << "one shot per frame at most";
            shots.push_back(Time::time());
            last = gun.Ammo;
        }
    }
    ASSERT_GE(shots.size(), 9u);
    EXPECT_LE(shots.size(), 11u);
    for (std::size_t i = 1; i < shots.size(); ++i)
        EXPECT_GE(shots[i] - shots[i - 1], 0.1f - 1e-4f) << "shot " << i;
    EXPECT_EQ(magazineText(), std::to_string(gun.Ammo));
    const int after = gun.Ammo;
    w().stepSeconds(0.3f);
    EXPECT_EQ(gun.Ammo, after) << "letting go of F stops the fire";
}

TEST_F(Weapons, ARifleWithoutAFireRateFiresOnceAndNeverAgain) {
    drawGun(2);
    game::Rifle& gun = rifle();
    gun.FireRate = 0.0f;
    holdF(0.6f);
    EXPECT_EQ(gun.Ammo, 29);
    holdF(0.3f);
    EXPECT_EQ(gun.Ammo, 29);
}

TEST_F(Weapons, NoShotBeforeTheAimHasBlendedIn) {
    shooting().GunChange(1);
    game::Pistol& gun = pistol();
    ASSERT_TRUE(stepUntil([&] { return gun.m_Aim && gun.m_Aim->enabled(); })) << "the draw ends";
    EXPECT_FALSE(gun.AimIKSet);
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 12) << "still blending in";
    EXPECT_GT(gun.m_Aim->weight, 0.0f);
    EXPECT_LT(gun.m_Aim->weight, 1.0f);
    // The blend runs at half speed: 2 x idleTime after the draw.
    ASSERT_TRUE(stepUntil([&] { return gun.AimIKSet; }, 2.0f * gun.idleTime + 0.1f));
    EXPECT_FLOAT_EQ(gun.m_Aim->weight, 1.0f);
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 11);
}

TEST_F(Weapons, AShotDuringAHitReactionIsRefusedAndSpendsNothing) {
    drawGun(1);
    game::Pistol& gun = pistol();
    const std::size_t impulses = engine().subsystem<CameraSystem>().activeImpulseCount();
    playerAnimator().setBool("DamageReceiving", true);
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 12);
    EXPECT_EQ(countNamed("MuzzleFlash"), 0);
    EXPECT_EQ(engine().subsystem<CameraSystem>().activeImpulseCount(), impulses);
    playerAnimator().setBool("DamageReceiving", false);
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 11);
    EXPECT_EQ(countNamed("MuzzleFlash"), 1);
}

TEST_F(Weapons, AnEmptyMagazineReloadsInsteadOfFiringAndIsFullOnlyAfterTheReloadClipsEvent) {
    drawGun(1);
    game::Pistol& gun = pistol();
    gun.Ammo = 0;
    press(keys::F);
    w().step();
    EXPECT_TRUE(gun.IsReloading);
    EXPECT_EQ(gun.Ammo, 0);
    EXPECT_EQ(countNamed("MuzzleFlash"), 0) << "nothing fired";
    EXPECT_FALSE(gun.SecondHand->enabled()) << "the second hand lets go to reload";
    EXPECT_FALSE(game::AnimationEvents::AnimEvents.empty());
    ASSERT_TRUE(stepUntil([&] { return playerAnimator().currentStateInfo(3).name == "PistolReload"; }, 0.5f));
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 0) << "no shot while reloading";
    w().stepSeconds(0.6f);
    EXPECT_EQ(gun.Ammo, 0) << "the event comes late in the clip";
    EXPECT_EQ(magazineText(), "0");
    ASSERT_TRUE(stepUntil([&] { return gun.Ammo == gun.TotalAmmo; }, 1.0f));
    EXPECT_FALSE(gun.IsReloading);
    EXPECT_TRUE(gun.SecondHand->enabled());
    EXPECT_TRUE(game::AnimationEvents::AnimEvents.empty()) << "the slot is cleared";
    w().step();
    EXPECT_EQ(magazineText(), "12");
}

TEST_F(Weapons, RReloadsOnlyWhenTheMagazineIsNotFull) {
    drawGun(2);
    game::Rifle& gun = rifle();
    press(keys::R);
    w().step(2);
    EXPECT_FALSE(gun.IsReloading);
    holdF(0.05f);
    ASSERT_EQ(gun.Ammo, 29);
    press(keys::R);
    w().step();
    EXPECT_TRUE(gun.IsReloading);
    ASSERT_TRUE(stepUntil([&] { return !gun.IsReloading; }, 2.5f));
    EXPECT_EQ(gun.Ammo, 30);
}

TEST_F(Weapons, LeavingTheReloadStateWithoutItsEventEndsTheReloadWithoutARefill) {
    drawGun(1);
    game::Pistol& gun = pistol();
    gun.Ammo = 3;
    press(keys::R);
    ASSERT_TRUE(stepUntil([&] { return playerAnimator().currentStateInfo(3).name == "PistolReload"; }, 0.5f));
    playerAnimator().play("PistolAim"); // cut short before the clip's event
    w().step(2);
    EXPECT_FALSE(gun.IsReloading);
    EXPECT_EQ(gun.Ammo, 3);
    EXPECT_TRUE(gun.SecondHand->enabled()) << "both hands back on the gun";
    holdF(0.05f);
    EXPECT_EQ(gun.Ammo, 2) << "the gun fires again";
}

TEST_F(Weapons, TheReloadEventFinishesOnlyTheReloadStartedLast) {
    game::Pistol& p = pistol();
    game::Rifle& r = rifle();
    game::AnimationEvents* slot = player().getComponent<game::AnimationEvents>();
    ASSERT_NE(slot, nullptr);
    slot->AnimationCall(); // an empty slot does nothing
    p.Ammo = 2;
    r.Ammo = 5;
    p.Reload();
    r.Reload();
    slot->AnimationCall();
    EXPECT_EQ(r.Ammo, 30);
    EXPECT_FALSE(r.IsReloading);
    EXPECT_EQ(p.Ammo, 2);
    EXPECT_TRUE(p.IsReloading);
    slot->AnimationCall();
    EXPECT_EQ(p.Ammo, 2) << "the slot was cleared by the finished reload";
}

TEST_F(Weapons, AShotHandsItsHitToTheStruckObjectItself) {
    drawGun(1);
    game::Pistol& gun = pistol();
    auto& car = at("Car").addComponent<TestCar>();
    // A volume of the dummy's that carries no receiver of its own: a shot there only chips it.
    GameObject& plate = engine().createObject("Plate", &at("TrainingDummy"));
    plate.transform().setLocalPosition({0, 1.2f, 0.6f});
    plate.addComponent<BoxCollider>().setSize({0.6f, 0.3f, 0.05f});
    GameObject& eye = engine().createObject("TestEye");
    gun.Cam = &eye.addComponent<Camera>();
    auto& dummy = *at("TrainingDummy").getComponent<game::CharacterHealth>();

    struct Case {
        const char* what;
        Vec3 aim;
        const char* effect; // spawned where the shot lands, or null
        int kills;
        float dummyHealth;
    };
    const float full = dummy.currentHealth;
    const float damage = gun.hitData->Damage;
    const Case cases[] = {
        {"the car takes it as a vehicle", {4, 0.8f, 10}, "MetalImpact", 1, full},
        {"the dummy takes the record", {0, 0.6f, 8}, "BloodHit", 1, full - damage},
        {"the plate is scenery", {0, 1.2f, 7.4f}, "RockImpact", 1, full - damage},
        {"the wall is scenery", {-4, 1.5f, 10}, "RockImpact", 1, full - damage},
        {"the sky is nothing", {0, 30, 1}, nullptr, 1, full - damage},
    };
    int ammo = gun.Ammo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eye.transform().setPosition({0, 1.3f, -1});
        eye.transform().setRotation(lookRotation(c.aim - eye.transform().position()));
        gun.AimIKSet = true;
        w().stepSeconds(0.3f); // the dummy's recovery from the last hit is over
        const int before = c.effect ? countNamed(c.effect) : 0;
        const int flashes = countNamed("MuzzleFlash");
        const std::size_t shakes = engine().subsystem<CameraSystem>().activeImpulseCount();
        gun.Weapon::Fire();
        if (c.effect) {
            EXPECT_EQ(countNamed(c.effect), before + 1);
        }
        EXPECT_EQ(car.kills, c.kills);
        EXPECT_FLOAT_EQ(dummy.currentHealth, c.dummyHealth);
        EXPECT_EQ(gun.Ammo, --ammo) << "every shot spends a round";
        EXPECT_EQ(countNamed("MuzzleFlash"), flashes + 1);
        EXPECT_GT(engine().subsystem<CameraSystem>().activeImpulseCount(), shakes) << "hit or miss, it shakes";
    }
    EXPECT_FLOAT_EQ(car.damage, damage) << "the weapon's damage reaches the car";
    EXPECT_EQ(car.personHits, 0) << "a vehicle is damaged as a vehicle only";
    w().stepSeconds(1.1f);
    EXPECT_EQ(countNamed("MetalImpact") + countNamed("BloodHit") + countNamed("RockImpact"), 0)
        << "the effects go after a second";
    EXPECT_EQ(countNamed("MuzzleFlash"), 0);
}

TEST_F(Weapons, AGunOutSetsTheLookSensitivityAndPuttingItAwayRestoresIt) {
    auto* rig = game::CameraManager::Instance();
    ASSERT_NE(rig, nullptr);
    drawGun(2);
    EXPECT_FLOAT_EQ(rig->Senstivity, rifle().AimCameraSentivity);
    shooting().GunChange(3);
    w().step();
    EXPECT_FLOAT_EQ(rig->Senstivity, 1.0f);
}
