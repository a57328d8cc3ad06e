#include "game/vehicles/vehicle_wreck.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_shape.h"
#include "engine/scene/instantiate.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"

namespace game::wreck {

using namespace engine;

GameObject* spawnEffect(const TemplateRef& effect, Vec3 at, Transform* parent) {
    if (!effect)
        return nullptr;
    GameObject* g = instantiate(effect, at, lookRotation(vec3::up));
    if (g && parent)
        g->transform().setParent(parent, true);
    return g;
}

void stopDriving(GameObject& car) {
    // The driver first: losing it leaves the car empty with its engine running, which is
    // what the controller then winds down.
    if (AIDriver* driver = car.getComponent<AIDriver>())
        car.engine().destroy(driver);
    if (CarController* controller = car.getComponent<CarController>())
        car.engine().destroy(controller);
}

void setOwnColliders(GameObject& car, bool on) {
    for (Collider* c : car.getComponents<Collider>())
        c->setEnabled(on);
}

void darken(GameObject& car) {
    // Paint, glass and chrome alike end up near black with a trace of their hue.
    constexpr float kSoot = 0.18f;
    for (RenderShape* s : car.getComponentsInChildren<RenderShape>(true)) {
        s->color = Color(s->color.r * kSoot + 0.03f, s->color.g * kSoot + 0.025f, s->color.b * kSoot + 0.02f,
                         s->color.a);
        s->emission = Color(0.0f, 0.0f, 0.0f, 1.0f);
        s->windows = false;
    }
}

void kickUp(Rigidbody& body, Transform& car, float upForce, float tip) {
    body.setMass(1.0f);
    body.addForce(vec3::up * upForce * 5.0f, ForceMode::Impulse);
    body.addForce(car.forward() * upForce * -5.0f, ForceMode::Impulse);
    body.addRelativeTorque(vec3::right * tip, ForceMode::Impulse);
}

} // namespace game::wreck
