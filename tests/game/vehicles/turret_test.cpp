// The chase car's turret: the target search in the view cone (nothing in range, just outside
// the cone, equal distances, the nearest), and the machine gun's rate, heat and overheat, what
// its rays damage and what they only chip.
#include "tests/game/vehicles/vehicle_action_fixture.h"

#include "engine/camera/camera.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/physics/collider.h"
#include "engine/ui/controls.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"
#include "game/vehicles/car_gun.h"
#include "game/vehicles/machine_gun.h"

#include <cmath>
#include <vector>

using namespace engine;
using namespace vehicle_action_test;

namespace {

constexpr int kVehicleLayer = 11;

// Stands in for a car's damage role and notes each hit.
class CarTarget : public Behaviour, public game::IDamageAbleCar {
public:
    std::vector<float> hits;
    void KillAI(float damage) override { hits.push_back(damage); }
};

class Turret : public VehicleAction {
protected:
    game::CarGun& gun() {
        GameObject& view = world.create("MainCamera");
        view.tag = "MainCamera";
        view.transform().setPosition({0, 3, -8});
        view.addComponent<Camera>();
        GameObject& t = world.create("Turret");
        t.transform().setPosition({0, 1, 0});
        auto& g = t.addComponent<game::CarGun>();
        g.Gun = &world.create("Base", &t).transform();
        g.GunInner = &world.create("Barrel", &t).transform();
        g.DetectLayer = 1 << kVehicleLayer;
        GameObject& cross = world.create("CrossHair", &ui->gameObject());
        cross.setActive(false);
        g.ImageCrossHair = &cross.transform();
        return g;
    }
    // A target box on the vehicle layer at a bearing (degrees off +Z) and distance from the turret.
    GameObject& target(const std::string& name, float bearing, float distance) {
        const float r = glm::radians(bearing);
        GameObject& g = box(name, Vec3(std::sin(r) * distance, 1.0f, std::cos(r) * distance), Vec3(1.0f));
        g.layer = kVehicleLayer;
        return g;
    }
    static float yawOf(const Transform& t) {
        const Vec3 f = t.forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    game::MachineGun& machineGun(float fireRate) {
        GameObject& g = world.create("MachineGun");
        g.setActive(false);
        g.transform().setPosition({0, 1, 0});
        auto& mg = g.addComponent<game::MachineGun>();
        mg.FireRate = fireRate;
        mg.hitData->Damage = 5.0f;
        g.setActive(true);
        world.step();
        return mg;
    }
    void holdFire(bool down) { Input::system().virtualKey(keys::E, down); }
};

} // namespace

TEST_F(Turret, WithNothingInRangeTheCrosshairHidesAndTheTurretTurnsBackAhead) {
    game::CarGun& g = gun();
    GameObject& t = target("Car", 30.0f, 20.0f);
    run(0.5f);
    EXPECT_NEAR(yawOf(*g.Gun), 30.0f, 1.0f);
    EXPECT_NEAR(yawOf(*g.GunInner), 30.0f, 1.0f);
    EXPECT_TRUE(g.ImageCrossHair->gameObject().activeSelf());
    EXPECT_EQ(g.currentTarget(), &t.transform());
    world->destroy(&t);
    run(0.5f);
    EXPECT_FALSE(g.ImageCrossHair->gameObject().activeSelf());
    EXPECT_NEAR(yawOf(*g.Gun), 0.0f, 1.0f);
    EXPECT_EQ(g.currentTarget(), nullptr);
}

TEST_F(Turret, ATargetJustOutsideTheHalfAngleIsIgnoredAndTheAimStays) {
    game::CarGun& g = gun();
    GameObject& first = target("Inside", 20.0f, 20.0f);
    run(0.5f);
    world->destroy(&first);
    target("Outside", -45.2f, 10.0f);
    run(0.5f);
    EXPECT_NEAR(yawOf(*g.Gun), 20.0f, 1.0f) << "the last aim is kept";
    EXPECT_TRUE(g.ImageCrossHair->gameObject().activeSelf()) << "and the crosshair's state";
}

TEST_F(Turret, TheNearestTargetInTheConeWinsAndEqualDistancesKeepTheFirst) {
    game::CarGun& g = gun();
    GameObject& a = target("A", -10.0f, 15.0f);
    target("B", 10.0f, 15.0f);
    target("Far", 0.0f, 40.0f);
    target("Behind", 180.0f, 5.0f);
    world.step();
    EXPECT_EQ(g.currentTarget(), &a.transform());
    GameObject& close = target("Close", 25.0f, 8.0f);
    world.step();
    EXPECT_EQ(g.currentTarget(), &close.transform());
    run(0.5f);
    EXPECT_NEAR(yawOf(*g.Gun), 25.0f, 1.5f);
}

TEST_F(Turret, HeldFireShootsAtTheRateUntilOverheatedAndResumesAboutElevenSecondsLater) {
    game::MachineGun& mg = machineGun(10.0f);
    EXPECT_EQ(mg.CoolDownSlider.get(), heatGauge);
    GameObject& t = box("Car", {0, 1, 20}, Vec3(2.0f));
    auto& hits = t.addComponent<CarTarget>().hits;
    holdFire(true);
    std::vector<float> shotTimes;
    float lastHeat = 0.0f;
    bool gaugeFell = false;
    while (mg.CanShoot && Time::time() < 15.0f) {
        const int before = mg.shotsFired();
        world.step();
        if (mg.shotsFired() != before)
            shotTimes.push_back(Time::time());
        gaugeFell = gaugeFell || heatGauge->value() < lastHeat - 1e-6f;
        lastHeat = heatGauge->value();
    }
    ASSERT_FALSE(mg.CanShoot) << "overheated";
    EXPECT_FALSE(gaugeFell) << "shots under a second apart keep the gauge from falling";
    EXPECT_EQ(mg.shotsFired(), 101) << "the 101st shot overheats it";
    EXPECT_GE(heatGauge->value(), 1.0f);
    // One shot a tenth of a second, to the frame.
    for (std::size_t i = 1; i < shotTimes.size(); ++i) {
        EXPECT_GE(shotTimes[i] - shotTimes[i - 1], 0.1f - 1e-4f);
        EXPECT_LE(shotTimes[i] - shotTimes[i - 1], 0.1f + 1.0f / 60.0f + 1e-4f);
    }
    EXPECT_GE(shotTimes.back() - shotTimes.front(), 9.9f);
    EXPECT_LE(shotTimes.back() - shotTimes.front(), 11.7f);
    ASSERT_EQ(hits.size(), 101u);
    EXPECT_EQ(hits[0], 5.0f);

    const float lastShot = shotTimes.back();
    const int shots = mg.shotsFired();
    while (mg.shotsFired() == shots && Time::time() < lastShot + 13.0f)
        world.step();
    EXPECT_NEAR(Time::time() - lastShot, 11.0f, 0.15f) << "1 s before cooling, 10 s from 1 to 0.5";
    holdFire(false);
}

TEST_F(Turret, ARayOnSomethingWithoutTheDamageRoleOnlyChipsItAndAMissStillCounts) {
    game::MachineGun& mg = machineGun(10.0f);
    GameObject& rock = world.create("Rock");
    rock.setActive(false);
    mg.RockParticle.object = &rock;
    GameObject& wall = box("Wall", {0, 1, 20}, Vec3(4.0f, 4.0f, 1.0f));
    GameObject& carBody = world.create("CarBody");
    auto& role = carBody.addComponent<CarTarget>(); // on the car, not on the wall's own object
    wall.transform().setParent(&carBody.transform());
    mg.Firing();
    EXPECT_TRUE(role.hits.empty()) << "the role is looked up on the hit shape's own object only";
    int rocks = 0;
    for (Transform* tr : world->findObjectsOfType<Transform>(true))
        rocks += tr->gameObject().name.rfind("Rock", 0) == 0 && &tr->gameObject() != &rock;
    EXPECT_EQ(rocks, 1);
    world->destroy(&carBody);
    world.step();
    mg.Firing();
    EXPECT_EQ(mg.shotsFired(), 2) << "a shot into nothing is still a shot";
}
