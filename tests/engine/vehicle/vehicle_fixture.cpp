/*
 * Builds the flat world the vehicle tests drive in and fills it with vehicles and obstacles. A
 * Yard sets up the asset loaders and the ground first, since spawning reads templates and the cars
 * need something to stand on. Tests then place things, set inputs on the controller and let
 * runUntil step the physics while they watch.
 */
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/audio/audio_source.h"
#include "engine/camera/virtual_camera.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/render/render_shape.h"
#include "engine/scene/instantiate.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/chase_camera.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_audio.h"
#include "engine/vehicle/vehicle_driver_input.h"
#include "engine/vehicle/vehicle_paint.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace engine;

// Every type the templates name, so that their registrations are linked in. External, so that
// the optimiser keeps the references.
extern const std::type_info* const kVehicleTemplateTypes[];
const std::type_info* const kVehicleTemplateTypes[] = {
    &typeid(Rigidbody),     &typeid(BoxCollider),   &typeid(CapsuleCollider),   &typeid(WheelVehicleBody),
    &typeid(CarController), &typeid(AudioSource),   &typeid(VehicleAudio),      &typeid(VehiclePaint),
    &typeid(GetInTrigger),  &typeid(VirtualCamera), &typeid(ChaseCamera),       &typeid(RenderShape),
    &typeid(Motorbike),     &typeid(AIDriver),      &typeid(VehicleDriverInput)};

namespace vehicle_test {

// The ground is 1 m thick and centred at y = -0.5, so its top is exactly y = 0, the height the
// tests measure against.
Yard::Yard() : world(1.0f / 50.0f) {
    registerEngineAssetLoaders();
    ground = &world.create("Ground");
    ground->layer = 10;
    ground->transform().setPosition({0.0f, -0.5f, 0.0f});
    ground->addComponent<BoxCollider>().setSize({4000.0f, 1.0f, 4000.0f});
}

// A missing template fails the test but does not stop it, and the caller gets null.
GameObject* Yard::spawn(const std::string& name, Vec3 at, float yaw) {
    GameObject* g = instantiate(TemplateRef{"vehicles/" + name, {}}, at, euler(0.0f, yaw, 0.0f));
    EXPECT_NE(g, nullptr) << name;
    return g;
}

GameObject& Yard::box(const std::string& name, Vec3 center, Vec3 size, float yaw) {
    GameObject& g = world.create(name);
    g.transform().setPositionAndRotation(center, euler(0.0f, yaw, 0.0f));
    g.addComponent<BoxCollider>().setSize(size);
    return g;
}

float Yard::runUntil(float seconds, const std::function<bool()>& done) {
    // Adding a half rounds to the nearest step, so a product just under a whole number does not
    // lose one: 4 s gives 200 steps.
    const int steps = static_cast<int>(seconds * 50.0f + 0.5f);
    for (int i = 0; i < steps; ++i) {
        world.stepFixed(1);
        // The condition is asked only after a step, so the shortest time returned is 0.02 s, even
        // if it already held at the start.
        if (done())
            return static_cast<float>(i + 1) / 50.0f;
    }
    return -1.0f;
}

// The object must carry a CarController, because a reference is returned and there is no way to
// hand back none.
CarController& controller(GameObject& car) {
    CarController* c = car.getComponent<CarController>();
    EXPECT_NE(c, nullptr) << car.name;
    return *c;
}

} // namespace vehicle_test
