// The player's shooting controller: weapon changes and their refusals, the put-away slot, the
// driving permission, the stance and control gates, and the HUD's weapon buttons.
#include "tests/game/combat/range_fixture.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/key_code.h"
#include "engine/ui/graphic.h"
#include "game/combat/guns_managing.h"
#include "game/combat/shooting_relay.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"
#include "game/player/character_controller.h"
#include "game/player/controller_input_manager.h"

using namespace engine;
using namespace combat_test;

namespace {

class ShootingControl : public RangeFixture {
protected:
    bool canDrive() { return game::GameManager::Instance()->CanDrive; }
    GameObject& ammoUI() { return at("HUD/Controls/GunAmmo"); }
    Qv::CharacterController& motor() { return *player().getComponent<Qv::CharacterController>(); }
};

} // namespace

TEST_F(ShootingControl, AGunComesOutAfterHalfASecondWithEverythingPutAwayAndForbidsDriving) {
    drawGun(2);
    shooting().GunChange(1);
    EXPECT_TRUE(shooting().changing());
    EXPECT_FALSE(rifle().gameObject().activeSelf()) << "every weapon goes away at once";
    EXPECT_FALSE(motor().Strafe);
    w().stepSeconds(0.45f);
    EXPECT_FALSE(pistol().gameObject().activeSelf());
    w().stepSeconds(0.1f);
    EXPECT_TRUE(pistol().gameObject().activeSelf());
    EXPECT_EQ(shooting().GetCurrentWeapon(), &pistol());
    EXPECT_FALSE(shooting().changing());
    EXPECT_FALSE(canDrive());
    EXPECT_TRUE(ammoUI().activeSelf());
    EXPECT_TRUE(motor().Strafe) << "the pistol's pose strafes";
    EXPECT_EQ(playerAnimator().getInteger("State"), 1);
    w().step();
    EXPECT_FLOAT_EQ(playerAnimator().layerWeight(game::Shooting::kWeaponLayer), 1.0f);
    EXPECT_EQ(game::GameManager::Instance()->shooting.get(), &shooting()) << "the facade finds it";
}

TEST_F(ShootingControl, TheFistsHideTheMagazineClearTheWeaponAndAllowDriving) {
    drawGun(1);
    ASSERT_FALSE(canDrive());
    shooting().GunChange(0);
    w().stepSeconds(0.6f);
    EXPECT_EQ(shooting().GetCurrentWeapon(), nullptr);
    EXPECT_TRUE(at("Player/Fists").activeSelf());
    EXPECT_FALSE(ammoUI().activeSelf());
    EXPECT_TRUE(canDrive());
    EXPECT_FALSE(motor().Strafe);
    w().step();
    EXPECT_FLOAT_EQ(playerAnimator().layerWeight(game::Shooting::kWeaponLayer), 0.0f);
}

TEST_F(ShootingControl, AChangeDuringAChangeOrWhileInteractingDoesNothing) {
    shooting().GunChange(1);
    w().stepSeconds(0.2f);
    shooting().GunChange(2);
    w().stepSeconds(0.5f);
    EXPECT_EQ(shooting().GetCurrentWeapon(), &pistol());
    EXPECT_FALSE(rifle().gameObject().activeSelf());

    playerAnimator().setBool("Interacting", true);
    shooting().GunChange(2);
    EXPECT_FALSE(shooting().changing());
    w().stepSeconds(0.7f);
    EXPECT_EQ(shooting().GetCurrentWeapon(), &pistol());
    EXPECT_TRUE(pistol().gameObject().activeSelf());
}

TEST_F(ShootingControl, SlotThreePutsEveryWeaponAwayAtOnceAllowsDrivingAndTakesTheNextRequest) {
    drawGun(2);
    shooting().GunChange(3);
    EXPECT_FALSE(shooting().changing()) << "no wait";
    EXPECT_FALSE(rifle().gameObject().activeSelf());
    EXPECT_FALSE(ammoUI().activeSelf());
    EXPECT_TRUE(canDrive()) << "empty hands may drive";
    EXPECT_EQ(shooting().GetCurrentWeapon(), &rifle()) << "the last gun stays current";
    EXPECT_EQ(playerAnimator().getInteger("State"), 0);
    w().stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(playerAnimator().layerWeight(game::Shooting::kWeaponLayer), 1.0f);
    EXPECT_EQ(playerAnimator().currentStateInfo(game::Shooting::kWeaponLayer).name, "Empty")
        << "the weapon layer lets go of the gun pose";
    press(keys::F, 0.2f);
    w().stepSeconds(0.3f);
    EXPECT_EQ(rifle().Ammo, 30) << "a gun put away never fires";

    shooting().GunChange(1);
    EXPECT_TRUE(shooting().changing());
    w().stepSeconds(0.6f);
    EXPECT_EQ(shooting().GetCurrentWeapon(), &pistol());
}

TEST_F(ShootingControl, ASlotTheControllerDoesNotHaveIsRefusedWithAWarning) {
    LogCapture log;
    shooting().GunChange(7);
    shooting().GunChange(-1);
    EXPECT_FALSE(shooting().changing());
    EXPECT_TRUE(log.contains("there is no weapon slot 7"));
    EXPECT_TRUE(log.contains("there is no weapon slot -1"));
    EXPECT_TRUE(canDrive());
}

TEST_F(ShootingControl, WithTheStanceOffNothingFiresOrReloadsAndTheCountIsNotRefreshed) {
    drawGun(1);
    game::Pistol& gun = pistol();
    gun.Ammo = 5;
    motor().Strafe = false;
    press(keys::F);
    w().step(2);
    press(keys::R);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 5);
    EXPECT_FALSE(gun.IsReloading);
    EXPECT_NE(at("HUD/Controls/GunAmmo/Magazine/Count").getComponent<Text>()->text, "5");
    EXPECT_FLOAT_EQ(playerAnimator().layerWeight(game::Shooting::kWeaponLayer), 1.0f);
}

TEST_F(ShootingControl, NothingFiresWhileThePlayerCannotBeControlledOrTheGameIsFrozen) {
    drawGun(1);
    game::Pistol& gun = pistol();
    auto* input = player().getComponent<game::ControllerInputManager>();
    input->CanControl = false; // a cut-scene, a dialogue or a result panel
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 12);
    input->CanControl = true;
    Time::setTimeScale(0.0f); // the pause panel
    press(keys::F);
    w().step(2);
    press(keys::R);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 12);
    Time::setTimeScale(1.0f);
    press(keys::F);
    w().step(2);
    EXPECT_EQ(gun.Ammo, 11);
}

TEST_F(ShootingControl, TheSceneOffersTheWeaponButtonsItAllows) {
    game::UIManager* hud = game::UIManager::Instance();
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->gunsData.GunsBtn.size(), 3u);
    EXPECT_TRUE(hud->gunsData.MainBtn->activeSelf()) << "the range offers every gun";
    auto& offer = at("Range").addComponent<game::GunsManaging>();
    struct Case {
        bool wheel, fist, pistol, rifle;
    };
    for (const Case c : {Case{true, true, true, false}, Case{true, false, false, true}, Case{false, true, true, true}}) {
        offer.MainGunWheel = c.wheel;
        offer.Fist = c.fist;
        offer.Pistol = c.pistol;
        offer.Rifle = c.rifle;
        offer.SetGuns();
        EXPECT_EQ(hud->gunsData.MainBtn->activeSelf(), c.wheel);
        EXPECT_EQ(hud->gunsData.GunsBtn[0]->activeSelf(), c.fist);
        EXPECT_EQ(hud->gunsData.GunsBtn[1]->activeSelf(), c.pistol);
        EXPECT_EQ(hud->gunsData.GunsBtn[2]->activeSelf(), c.rifle);
    }
}

TEST_F(ShootingControl, ALevelHandsThePlayerAGunThroughItsRelay) {
    auto& relay = at("Range").addComponent<game::ShootingRelay>();
    relay.GunChange(1);
    w().stepSeconds(0.6f);
    EXPECT_EQ(shooting().GetCurrentWeapon(), &pistol());
    LogCapture log;
    game::GameManager::Instance()->shooting = nullptr;
    relay.GunChange(0);
    EXPECT_TRUE(log.contains("no shooting controller"));
}
