/*
 * Keeps a pedestrian strolling between random points of the navigation mesh until a vehicle hits
 * it hard enough, then hands its body over to a ragdoll. Each frame waits for a finished path,
 * picks a new destination if the agent has all but stopped, and passes the agent's wish on to the
 * motor. The physics hooks work beside this: one remembers the pedestrian's own velocity, the
 * other adds it to a collision's relative velocity to learn how fast the other body came. A flag
 * lets a strike be handled only once.
 */
#include "game/vehicles/ai_character_control.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/traffic/traffic_system.h"
#include "game/combat/character_ragdoll.h"
#include "game/player/character_controller.h"

#include <cmath>

namespace game {

using namespace engine;

namespace {

// The mesh's bounding box, walked once per baked mesh rather than once per pedestrian: the
// city's triangulation is large and every pedestrian asks for the same box.
struct MeshBox {
    // Together these tell which bake the box was measured from. The address alone would not do, as
    // a new bake may fill the same mesh object; a null address matches no mesh, so the first call
    // measures.
    const void* mesh = nullptr;
    int polygons = -1;
    int sources = -1;
    Vec3 min{0.0f}, max{0.0f};
};

const MeshBox& meshBox(Engine& engine) {
    static MeshBox box;
    NavSystem& nav = engine.subsystem<NavSystem>();
    const NavMesh& mesh = nav.mesh();
    const NavBakeInfo& bake = nav.lastBake();
    if (box.mesh != &mesh || box.polygons != bake.polygons || box.sources != bake.sources) {
        box.mesh = &mesh;
        box.polygons = bake.polygons;
        box.sources = bake.sources;
        constexpr float inf = std::numeric_limits<float>::infinity();
        // Starting inside out lets the first vertex set both corners. With no vertices the corners
        // stay infinite, and so does the diagonal that GetRandomTargetPoint tests.
        box.min = Vec3(inf);
        box.max = Vec3(-inf);
        for (const Vec3& v : Navigation::calculateTriangulation().vertices) {
            box.min = glm::min(box.min, v);
            box.max = glm::max(box.max, v);
        }
    }
    return box;
}

} // namespace

void AICharacterControl::start() {
    // The agent may sit on a child, but the motor is looked for on this object alone. Without a
    // motor, update still picks destinations.
    agent = gameObject().getComponentInChildren<NavMeshAgent>();
    character = gameObject().getComponent<Qv::CharacterController>();
    if (NavMeshAgent* a = agent.get()) {
        a->updateRotation = false;
        a->updatePosition = true;
    } else {
        Log::warning("AICharacterControl on '" + gameObject().path() + "': no NavMeshAgent on it or its children");
    }
}

void AICharacterControl::update() {
    NavMeshAgent* a = agent.get();
    // Leaving while a path is pending keeps MuckAbout from replacing a destination whose route is
    // not ready yet.
    if (!a || !a->isActiveAndEnabled() || a->pathPending())
        return;
    MuckAbout();
    Qv::CharacterController* c = character.get();
    if (!c)
        return;
    // An agent wishing for 3 m/s gives the motor 1.5. Within the stopping distance the motor is
    // still called, with zero, so that it is told to stand.
    if (a->remainingDistanceExceeds(a->stoppingDistance))
        c->Move(a->desiredVelocity() * 0.5f, false);
    else
        c->Move(vec3::zero, false);
}

void AICharacterControl::MuckAbout() {
    NavMeshAgent* a = agent.get();
    // The test is on speed, not arrival, so a pedestrian that is stuck or was never sent anywhere
    // also gets a target.
    if (a && glm::length(a->desiredVelocity()) < 0.1f)
        a->setDestination(GetRandomTargetPoint());
}

Vec3 AICharacterControl::GetRandomTargetPoint() {
    Engine& engine = gameObject().engine();
    // A negative size means the box has not been copied yet; a size of zero or more is used as it
    // stands, together with its two corners.
    if (boundsSize < 0.0f) {
        const MeshBox& box = meshBox(engine);
        minBoundsPoint = box.min;
        maxBoundsPoint = box.max;
        boundsSize = glm::distance(minBoundsPoint, maxBoundsPoint);
    }
    const Vec3 here = transform().position();
    if (!std::isfinite(boundsSize))
        return here; // no mesh at all
    Random& random = engine.subsystem<TrafficSystem>().random();
    const Vec3 p{random.range(minBoundsPoint.x, maxBoundsPoint.x), random.range(minBoundsPoint.y, maxBoundsPoint.y),
                 random.range(minBoundsPoint.z, maxBoundsPoint.z)};
    const NavMeshAgent* a = agent.get();
    const int mask = a ? a->areaMask : 1;
    // The search radius grows with the mesh: a box with a 500 m diagonal allows a 5 m search
    // around the random point.
    if (const auto hit = Navigation::samplePosition(p, boundsSize / 100.0f, mask))
        return hit->position;
    return here;
}

void AICharacterControl::DisableRagdoll(bool active) {
    Transform* root = playerRoot.get();
    if (!root)
        return;
    std::vector<Rigidbody*> bodies = root->gameObject().getComponentsInChildren<Rigidbody>(true);
    if (active && bodies.empty()) {
        // No ragdoll laid out in advance: the character's own is built now, from its bones.
        if (CharacterRagdoll* ragdoll = gameObject().getComponent<CharacterRagdoll>())
            ragdoll->GoLimp();
        // The first list was empty, so the bodies GoLimp has just built must be fetched again. The
        // colliders below are queried after this for the same reason.
        bodies = root->gameObject().getComponentsInChildren<Rigidbody>(true);
    }
    for (Rigidbody* b : bodies)
        b->setIsKinematic(!active);
    for (Collider* c : root->gameObject().getComponentsInChildren<Collider>(true))
        c->setEnabled(active);
}

void AICharacterControl::fixedUpdate() {
    if (const Rigidbody* body = gameObject().getComponent<Rigidbody>())
        stepVelocity_ = body->velocity();
}

bool AICharacterControl::IsStrike(const Collision& collision) const {
    const Collider* other = collision.collider;
    // A tagged shape without a rigidbody, such as a static one, is no strike.
    if (!other || !other->gameObject().compareTag("Vehicle") || !collision.rigidbody)
        return false;
    // The other body's velocity in the step before they met: what the solver took off it in
    // the step that met does not count.
    const Vec3 came = collision.relativeVelocity + stepVelocity_;
    // If a car at 10 m/s meets a pedestrian walking at 1 m/s towards it, the relative speed is 11;
    // adding the pedestrian's -1 gives 10, which is not above the limit.
    return glm::length(came) > kStrikeSpeed;
}

void AICharacterControl::onCollisionEnter(const Collision& collision) {
    if (!struck_ && IsStrike(collision))
        Struck(collision.relativeVelocity + stepVelocity_);
}

void AICharacterControl::Struck(Vec3 came) {
    struck_ = true;
    GameObject& self = gameObject();
    Engine& engine = self.engine();
    // The rest of the method still uses this component's members, so it counts on the removal not
    // happening within this call.
    engine.destroy(this);
    if (Rigidbody* body = self.getComponent<Rigidbody>())
        body->setIsKinematic(true);
    for (Collider* c : self.getComponents<Collider>())
        c->setIsTrigger(true);
    if (Animator* animator = self.getComponent<Animator>())
        animator->setEnabled(false);
    if (NavMeshAgent* a = agent.get())
        engine.destroy(a);
    if (Qv::CharacterController* c = character.get())
        c->setEnabled(false);
    DisableRagdoll(true);
    // Thrown the way the car came, up off the road and to one side, so that the body clears
    // the car instead of piling up in front of it.
    Random& random = engine.subsystem<TrafficSystem>().random();
    const Vec3 along{came.x, 0.0f, came.z};
    // A car moving along +x at 20 m/s gives 11 m/s forward, 2 to 3.5 up and 3 to 5 towards +z or
    // -z. A purely vertical hit has no sideways direction to normalize, so right stands in.
    const Vec3 side = glm::length(along) > 1e-3f ? glm::normalize(glm::cross(vec3::up, along)) : vec3::right;
    const Vec3 throwBy = along * 0.55f + vec3::up * random.range(2.0f, 3.5f) +
                         side * (random.value() < 0.5f ? -1.0f : 1.0f) * random.range(3.0f, 5.0f);
    // Every body gets the same velocity, so the ragdoll sets off as one piece. This must follow
    // DisableRagdoll, which may have only just built the bodies and made them dynamic.
    if (Transform* root = playerRoot.get())
        for (Rigidbody* b : root->gameObject().getComponentsInChildren<Rigidbody>(true))
            b->setVelocity(throwBy);
    if (AudioSource* source = self.getComponent<AudioSource>(); source && !deathSoundClips.empty()) {
        const auto pick = static_cast<std::size_t>(engine.subsystem<TrafficSystem>().random().range(0, static_cast<int>(deathSoundClips.size())));
        source->setClip(deathSoundClips[pick]);
        source->play();
    }
    engine.destroy(&self, kRemoveDelay);
}

KARVOSSA_REFLECT(AICharacterControl) {
    reflect::Class<AICharacterControl>("AICharacterControl")
        .base<Behaviour>()
        .field("agent", &AICharacterControl::agent)
        .field("character", &AICharacterControl::character)
        .field("playerRoot", &AICharacterControl::playerRoot)
        .field("deathSoundClips", &AICharacterControl::deathSoundClips)
        .field("minBoundsPoint", &AICharacterControl::minBoundsPoint)
        .field("maxBoundsPoint", &AICharacterControl::maxBoundsPoint)
        .field("boundsSize", &AICharacterControl::boundsSize)
        .field("findTarget", &AICharacterControl::findTarget)
        .property("isStruck", &AICharacterControl::isStruck)
        .op("MuckAbout", &AICharacterControl::MuckAbout)
        .op("DisableRagdoll", &AICharacterControl::DisableRagdoll);
}

} // namespace game
