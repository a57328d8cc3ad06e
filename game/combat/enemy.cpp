/*
 * Drives an enemy through patrol, chase and attack, with the navigation agent planning the way and
 * the animation's root motion doing the moving. Each fixedUpdate runs the step of one state:
 * Patrol wanders until detect reports a target, chaseStep follows it, and attackStep fires while
 * AttactSphere holds. These steps set the agent's destination, the heading and the animator's
 * parameters; onAnimatorMove turns the resulting motion into a position and reports it to the
 * agent. SetTarget and SetDetectionAfterHit lead straight into the chase. StopAgent ends it all
 * through Dead, which fixedUpdate and onAnimatorMove both test.
 */
#include "game/combat/enemy.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "game/combat/enemy_ai_shooting.h"
#include "game/framework/game_manager.h"

#include <cstdio>
#include <limits>

namespace game {

using namespace engine;

namespace {

// Where the sight and reach rays start, above the character's feet.
constexpr float kEyeHeight = 1.0f;
// How near the animation's steps (an attack's lunge, the end of a run) may carry the enemy to its
// target's centre: about two bodies' width. Nothing else keeps it out of a body that is not an
// agent, and kinematic enemies pass through the player's capsule.
constexpr float kPersonalSpace = 0.7f;

// Gives the zero vector for points that practically coincide, instead of dividing by almost
// nothing. Callers compare with exactly that zero.
Vec3 unitTowards(Vec3 from, Vec3 to) {
    const Vec3 d = to - from;
    const float length = glm::length(d);
    return length < 1e-5f ? Vec3(0.0f) : d / length;
}

// A volume stands for the character it belongs to: its body's object (a character's feet and
// hands carry volumes of their own), or its own object when it has no body.
Transform& candidateOf(Collider& c) {
    if (Rigidbody* body = c.attachedRigidbody())
        return body->transform();
    return c.gameObject().transform();
}

// Whether a ray from `from` along `direction` for `length` metres meets anything on the mask.
bool blocked(Vec3 from, Vec3 direction, float length, int mask) {
    // Nothing to cross counts as a clear line.
    if (!(length > 0.0f) || direction == Vec3(0.0f))
        return false;
    return Physics::raycast(from, direction, length, static_cast<std::uint32_t>(mask)).has_value();
}

} // namespace

void Enemy::awake() {
    GameObject& self = gameObject();
    Anim = self.getComponent<Animator>();
    Agent = self.getComponent<NavMeshAgent>();
    AIShoot = self.getComponent<EnemyAIShooting>();
    collider = self.getComponent<Collider>();
    Rigid = self.getComponent<Rigidbody>();
    Audio = self.getComponent<AudioSource>();
    if (NavMeshAgent* agent = Agent.get())
        agent->speed = AgentSpeed;
    // The enemy places itself from the animation's root motion (onAnimatorMove).
    if (Animator* a = Anim.get())
        a->rootMotionHandledByScript = true;
    if (!Anim || !Agent || !collider || !AIShoot)
        Log::warning("Enemy on '" + self.path() +
                     "': an enemy needs an Animator, a NavMeshAgent, a collider and an attack component"
                     " (EnemyAIShooting or FightingAI); it stands still without them");
}

void Enemy::start() {
    EnemyState = State::Patrol;
    // Starts the timer full, so that the first patrol step picks a destination instead of waiting
    // out a period.
    PatrolTimer = PatrolTime;
    // The character may have been placed after its agent joined the mesh (a landmark, a spawn
    // point): the agent starts where the character stands.
    if (NavMeshAgent* agent = Agent.get())
        agent->warp(transform().position());
}

void Enemy::fixedUpdate() {
    Animator* anim = Anim.get();
    // During a hit reaction the whole step is skipped, so the timers and the detection stand still
    // as well.
    if (Dead || (anim && anim->getBool("DamageReceiving")))
        return;
    // The agent only plans; if it moved the transform too, it would compete with onAnimatorMove.
    if (NavMeshAgent* agent = Agent.get())
        agent->updatePosition = false;
    const float step = Time::deltaTime();
    switch (EnemyState) {
    case State::Patrol:
        Patrol();
        break;
    case State::Chase:
        chaseStep(step);
        break;
    case State::Attack:
        attackStep(step);
        break;
    case State::None:
        break;
    }
}

void Enemy::onAnimatorMove() {
    Animator* anim = Anim.get();
    NavMeshAgent* agent = Agent.get();
    if (Dead || !anim || !agent)
        return;
    Transform& t = transform();
    Vec3 root = anim->rootPosition();
    // The height comes from the agent, so the enemy follows the mesh up and down and not the clip.
    root.y = agent->nextPosition().y;
    keepOutOfTarget(t.position(), root);
    t.setPosition(root);
    agent->setNextPosition(root);
    // The agent may correct the position it was given, for instance at the edge of the mesh. Its
    // answer is taken over once it differs by 0.00001 m or more (1e-10 squared).
    const Vec3 next = agent->nextPosition();
    const Vec3 d = next - t.position();
    if (glm::dot(d, d) >= 1e-10f)
        t.setPosition(next);
}

// Works on the ground plane only. A step from 0.8 m to 0.5 m off the target is held at 0.7 m,
// while one from 0.4 m to 0.5 m passes, so that an enemy already inside the circle can walk out.
void Enemy::keepOutOfTarget(Vec3 from, Vec3& to) const {
    const Transform* target = Target.get();
    if (!target)
        return;
    const Vec3 c = target->position();
    const Vec2 before(from.x - c.x, from.z - c.z), after(to.x - c.x, to.z - c.z);
    const float d = glm::length(after);
    // Only a step that closes in on it inside the circle is held at the circle's edge.
    if (d >= kPersonalSpace || d >= glm::length(before))
        return;
    // A step that lands on the target's centre has no direction of its own, so the side it came
    // from is used, and failing that the z axis.
    const Vec2 edge = d > 1e-4f                     ? after / d * kPersonalSpace
                      : glm::length(before) > 1e-4f ? before / glm::length(before) * kPersonalSpace
                                                    : Vec2(0.0f, kPersonalSpace);
    to.x = c.x + edge.x;
    to.z = c.z + edge.y;
}

void Enemy::setWalk(float value, float damping, float step) {
    if (Animator* a = Anim.get())
        a->setFloat("Walk", value, damping, step);
}

void Enemy::Patrol() {
    NavMeshAgent* agent = Agent.get();
    if (!agent)
        return;
    const float step = Time::deltaTime();
    // Set on every step, because the chase leaves AttackDistance in its place.
    agent->stoppingDistance = 2.0f;
    PatrolTimer += step;
    if (PatrolTimer > PatrolTime) {
        newPatrolDestination();
        PatrolTimer = 0.0f;
    }
    const float speed = std::min(glm::length(agent->velocity()), 1.0f);
    // Patrol uses the lower half of the Walk range: an agent at 3 m/s counts as 1 and gives 0.5,
    // where the chase gives up to 1.
    setWalk(speed > 0.0f && !ReachDestination() ? 0.5f * speed : 0.0f, 0.1f, step);
    detect();
    if (Detected) {
        if (Audio && StopClip)
            Audio->playOneShot(StopClip);
        EnemyState = State::Chase;
    }
}

void Enemy::newPatrolDestination() {
    NavMeshAgent* agent = Agent.get();
    if (!agent)
        return;
    Random& random = Random::global();
    const Vec3 at = transform().position();
    for (int tries = 0; tries < kPatrolTries; ++tries) {
        // The same r scales the random offset and bounds the search for the mesh around it. With r
        // = 10 the point lies up to 10 m away and the spot found up to 10 m further.
        const float r = random.range(PatrolRadiusMin, PatrolRadiusMax);
        const Vec3 point = at + r * random.insideUnitSphere();
        // GroundLayer serves as the mask of navigation areas here and as the physics mask of sight
        // blockers in detect and AttactSphere, so a change to it affects both.
        if (auto hit = Navigation::samplePosition(point, r, GroundLayer)) {
            agent->setDestination(hit->position);
            return;
        }
        // Off the mesh, no try can succeed: wait for the next patrol period.
        if (!agent->isOnNavMesh())
            return;
        if (tries == 0)
            Log::info("Calling");
    }
    // Nothing of the mesh's areas in GroundLayer lies within reach: wait here.
    agent->setDestination(at);
    // Warns once per enemy; the search may fail again in each patrol period.
    if (!warnedNoPatrolPoint_) {
        warnedNoPatrolPoint_ = true;
        char reach[32];
        std::snprintf(reach, sizeof reach, "%g", static_cast<double>(PatrolRadiusMax));
        Log::warning("Enemy on '" + gameObject().path() + "': no patrol point found in " +
                     std::to_string(kPatrolTries) + " tries within " + reach +
                     " m on the navigation areas of GroundLayer " + std::to_string(GroundLayer) +
                     "; it waits where it stands");
    }
}

// The order of the tests matters: the remaining distance means nothing while a path is still being
// computed. An agent that is near enough but still moving along its path has not arrived, and
// neither has one whose path is only partial.
bool Enemy::ReachDestination() const {
    const NavMeshAgent* agent = Agent.get();
    if (!agent)
        return false;
    if (agent->pathPending() || agent->remainingDistance() > agent->stoppingDistance)
        return false;
    const Vec3 v = agent->velocity();
    if (agent->hasPath() && glm::dot(v, v) != 0.0f)
        return false;
    return agent->pathStatus() == NavMeshPathStatus::PathComplete;
}

// Needed wherever DetectLayer may contain the enemy's own layer; otherwise it would find its own
// colliders first.
bool Enemy::ownVolume(const Collider* c) const {
    return c && c->transform().isChildOf(transform());
}

// Target becomes the nearest candidate that is inside the view cone and not hidden. Enemies does
// not list everyone in sight, only those nearer than the ones accepted before: visible candidates
// met at 8, 5 and 6 m leave the first two in it and the second as Target.
void Enemy::detect() {
    Enemies.clear();
    const Vec3 o = transform().position();
    std::vector<Collider*> found = Physics::overlapSphere(
        o, viewRadius, static_cast<std::uint32_t>(DetectLayer), TriggerHandling::Ignore);
    std::erase_if(found, [&](const Collider* c) { return !c || ownVolume(c); });
    if (found.empty()) {
        // Target keeps its last value, which lets chaseStep go on after a character that has
        // dropped out of range.
        Detected = false;
        return;
    }
    const Vec3 forward = transform().forward();
    float best = std::numeric_limits<float>::infinity();
    for (Collider* c : found) {
        Transform& candidate = candidateOf(*c);
        const Vec3 p = candidate.position();
        const Vec3 d = unitTowards(o, p);
        const float off = d == Vec3(0.0f) ? 0.0f : angle(d, forward);
        // viewAngle is the full cone, so 90 accepts less than 45 to either side. Height
        // differences count too, as the angle is measured in space.
        if (!(off < 0.5f * viewAngle)) {
            Detected = false;
            continue;
        }
        const float distance = glm::length(p - o);
        // The direction is taken between the two origins but the ray starts 1 m higher, so it runs
        // parallel to that line and passes over low obstacles.
        if (blocked(o + Vec3(0.0f, kEyeHeight, 0.0f), d, distance, GroundLayer)) {
            Detected = false;
            continue;
        }
        if (distance < best) {
            Target = &candidate;
            Detected = true;
            Enemies.emplace_back(&candidate);
            best = distance;
        }
    }
}

// Decides whether something can be attacked from here. It ignores the view angle and leaves Target
// alone.
bool Enemy::AttactSphere() const {
    const Vec3 o = transform().position();
    for (Collider* c : Physics::overlapSphere(o, AttackDistance, static_cast<std::uint32_t>(DetectLayer),
                                              TriggerHandling::Ignore)) {
        if (!c || ownVolume(c))
            continue;
        // Only the first result counts.
        const Vec3 from = o + Vec3(0.0f, kEyeHeight, 0.0f);
        const Vec3 p = candidateOf(*c).position();
        // The length is measured from the feet although the ray starts at eye height. On level
        // ground at 3 m the full way would be about 3.16 m; cut to 3 m, the ray ends some 5 cm
        // above the floor and does not take it for an obstacle.
        return !blocked(from, unitTowards(from, p), glm::length(p - o), GroundLayer);
    }
    return false;
}

void Enemy::chaseStep(float step) {
    detect();
    // Damaged stands in for sight: an enemy that has been hit keeps chasing an unseen target as
    // long as that target exists.
    if ((!Detected && !Damaged) || !Target) {
        // Counts seconds out of sight, despite its name. Without a target the chase is given up at
        // once, otherwise when the count reaches 6; only then does it return to 0.
        currentPatrolDistance += step;
        if (currentPatrolDistance >= 6.0f || !Target) {
            EnemyState = State::Patrol;
            Detected = false;
            currentPatrolDistance = 0.0f;
        }
    }
    NavMeshAgent* agent = Agent.get();
    if (!agent)
        return;
    if (Transform* target = Target.get()) {
        // Renewed on every step because the target moves. The stopping distance halts the agent
        // about where it can attack.
        agent->setDestination(target->position());
        agent->stoppingDistance = AttackDistance;
    }
    const float speed = glm::length(agent->velocity());
    if (speed > 0.0f && agent->hasPath()) {
        setWalk(std::min(speed, 1.0f), 0.5f, step);
    } else {
        // Standing still, the enemy turns by itself; on the move the heading is left to the agent.
        turnToTarget(step);
        setWalk(0.0f, 0.0f, step);
    }
    if (AttactSphere()) {
        EnemyState = State::Attack;
        if (Animator* a = Anim.get())
            a->setInteger("State", 1);
    }
}

void Enemy::attackStep(float step) {
    setWalk(0.0f, 0.05f, step);
    turnToTarget(step);
    if (!AttactSphere()) {
        // Also seconds: the target may be out of reach for ChaseAfterAttackDistance of them before
        // the chase resumes, so that a short step back does not end the attack.
        CurrentChaseDistance += step;
        if (CurrentChaseDistance >= ChaseAfterAttackDistance) {
            EnemyState = State::Chase;
            CurrentChaseDistance = 0.0f;
        }
        if (Animator* a = Anim.get())
            a->setInteger("State", 0);
        return;
    }
    // Called on every step in reach; no rate of fire is kept here.
    if (Transform* target = Target.get())
        if (EnemyAIShooting* gun = AIShoot.get())
            gun->Fire(&target->gameObject());
}

void Enemy::turnToTarget(float step) {
    const Transform* target = Target.get();
    if (!target)
        return;
    Transform& t = transform();
    const Vec3 d = unitTowards(t.position(), target->position());
    if (d == Vec3(0.0f))
        return;
    Quat look = lookRotation(d);
    // Without x and z only the turn about the vertical axis is left once normalized, so a target
    // higher or lower does not tilt the enemy.
    look.x = 0.0f;
    look.z = 0.0f;
    if (glm::dot(look, look) < 1e-8f)
        return; // straight above or below: no heading to take
    // The share of the turn taken grows with the step: 0.01 s covers half of what is left, 0.02 s
    // all of it.
    t.setRotation(slerp(t.rotation(), normalize(look), 50.0f * step));
}

// Null without a game manager; a chase started with that falls back to patrol in its next step.
Transform* Enemy::playerTransform() const {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->playerTransform() : nullptr;
}

void Enemy::SetDetectionAfterHit() {
    Target = playerTransform();
    // A dead enemy keeps the None state that StopAgent gave it.
    if (!Dead)
        EnemyState = State::Chase;
    Damaged = true;
}

// Unlike SetDetectionAfterHit it leaves Damaged alone, so a player who stays out of sight is given
// up through the timer in chaseStep.
void Enemy::SetTarget() {
    Target = playerTransform();
    if (!Dead)
        EnemyState = State::Chase;
}

void Enemy::StopAgent() {
    Dead = true;
    if (NavMeshAgent* agent = Agent.get()) {
        agent->updateRotation = false;
        agent->updatePosition = false;
        agent->setIsStopped(true);
    }
    if (Collider* c = collider.get())
        c->setEnabled(false);
    // With its collider off, a body still under gravity would sink through the floor.
    if (Rigidbody* body = Rigid.get())
        body->setIsKinematic(true);
    // Its own position as destination leaves the agent nowhere to go.
    if (NavMeshAgent* agent = Agent.get())
        agent->setDestination(transform().position());
    EnemyState = State::None;
}

KARVOSSA_REFLECT(Enemy) {
    reflect::Enum<Enemy::State>("Enemy.State", {{"Patrol", 0}, {"Chase", 1}, {"Attack", 2}, {"None", 3}});
    reflect::Class<Enemy>("Enemy")
        .base<Behaviour>()
        .field("Enemies", &Enemy::Enemies)
        .field("EnemyState", &Enemy::EnemyState)
        .field("Anim", &Enemy::Anim)
        .field("Agent", &Enemy::Agent)
        .field("AgentSpeed", &Enemy::AgentSpeed)
        .field("CurrentChaseDistance", &Enemy::CurrentChaseDistance)
        .field("currentPatrolDistance", &Enemy::currentPatrolDistance)
        .field("AttackDistance", &Enemy::AttackDistance)
        .field("ChaseAfterAttackDistance", &Enemy::ChaseAfterAttackDistance)
        .field("viewAngle", &Enemy::viewAngle)
        .field("viewRadius", &Enemy::viewRadius)
        .field("OffSetUp", &Enemy::OffSetUp)
        .field("PatrolRadiusMin", &Enemy::PatrolRadiusMin)
        .field("PatrolRadiusMax", &Enemy::PatrolRadiusMax)
        .field("PatrolTime", &Enemy::PatrolTime)
        .field("PatrolTimer", &Enemy::PatrolTimer)
        .field("GroundLayer", &Enemy::GroundLayer)
        .field("DetectLayer", &Enemy::DetectLayer)
        .field("Target", &Enemy::Target)
        .field("Damaged", &Enemy::Damaged)
        .field("Dead", &Enemy::Dead)
        .field("Detected", &Enemy::Detected)
        .field("Audio", &Enemy::Audio)
        .field("Rigid", &Enemy::Rigid)
        .field("collider", &Enemy::collider)
        .field("LastPostionOfTarget", &Enemy::LastPostionOfTarget)
        .field("TimeToSetTargetChaseMode", &Enemy::TimeToSetTargetChaseMode)
        .field("AIShoot", &Enemy::AIShoot)
        .field("StopClip", &Enemy::StopClip)
        .op("SetDetectionAfterHit", &Enemy::SetDetectionAfterHit)
        .op("SetTarget", &Enemy::SetTarget)
        .op("StopAgent", &Enemy::StopAgent);
}

} // namespace game
