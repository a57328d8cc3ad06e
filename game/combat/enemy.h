// Enemy: a hostile human on foot. A four-state machine (Patrol, Chase, Attack, None) stepped on
// every physics step: it patrols to random points of the navigation mesh, spots a target in a
// vision cone with a clear line of sight, chases it, and in attack reach hands the target to
// its attack component (a gun, EnemyAIShooting, or fists, FightingAI) every step. It walks by
// the root motion of its animation; the navigation agent only plans the way, keeps the
// character on the mesh and turns it.
//
// Timers advance by the physics step, so a time scale of 0 freezes the machine. While the
// animation bool "DamageReceiving" is up (a hit reaction plays) no state step runs. A hit
// (SetDetectionAfterHit) turns the enemy on the player for good: a damaged enemy never gives up
// the chase while its target exists. StopAgent() ends it for good (state None).
//
// The sight and reach rays start one metre above the character's position (its feet): at the
// height of a standing figure's chest they are blocked by the walls and fences of GroundLayer.
// Sight and reach look for bodies, not sensors: trigger volumes are left out, and a volume found
// stands for the character it belongs to (the object of its body). The enemy never takes its
// own volumes for a target, and the animation's steps never carry it into its target (it keeps
// 0.7 m from its centre). A patrol point search that finds no
// point of the mesh gives up after kPatrolTries tries (one warning) and the enemy waits where
// it stands until the next patrol period.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"

#include <vector>

namespace engine {
class Animator;
class AudioSource;
class Collider;
class NavMeshAgent;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class EnemyAIShooting;

class Enemy : public engine::Behaviour {
public:
    enum class State { Patrol = 0, Chase = 1, Attack = 2, None = 3 };

    // Refilled by every detection pass: each result that became the nearest visible one.
    std::vector<engine::Ref<engine::Transform>> Enemies;
    State EnemyState = State::Patrol;
    engine::Ref<engine::Animator> Anim;
    engine::Ref<engine::NavMeshAgent> Agent;
    float AgentSpeed = 1.0f;
    float CurrentChaseDistance = 0.0f;  // seconds out of reach while attacking
    float currentPatrolDistance = 0.0f; // seconds chased without sight
    float AttackDistance = 1.5f;
    float ChaseAfterAttackDistance = 2.0f; // seconds out of reach before chasing again
    float viewAngle = 5.0f;                // full opening of the vision cone, degrees
    float viewRadius = 5.0f;
    engine::Vec3 OffSetUp{0.0f}; // authored; nothing reads it
    float PatrolRadiusMin = 20.0f;
    float PatrolRadiusMax = 40.0f;
    float PatrolTime = 15.0f;
    float PatrolTimer = 0.0f;
    // Blocks sight; its value is also the navigation area mask of patrol points.
    int GroundLayer = 0;
    int DetectLayer = 0; // the layers of possible targets
    engine::Ref<engine::Transform> Target;
    bool Damaged = false;
    bool Dead = false;
    bool Detected = false;
    engine::Ref<engine::AudioSource> Audio;
    engine::Ref<engine::Rigidbody> Rigid;
    engine::Ref<engine::Collider> collider;
    engine::Vec3 LastPostionOfTarget{0.0f}; // nothing reads it
    float TimeToSetTargetChaseMode = 1.0f;  // nothing reads it
    engine::Ref<EnemyAIShooting> AIShoot;
    engine::AssetRef<engine::AudioClip> StopClip; // played on spotting a target while patrolling

    // Tries of one patrol point search before the enemy waits for the next patrol period.
    static constexpr int kPatrolTries = 12;

    void awake() override;
    // The start step.
    void start() override;
    void fixedUpdate() override;
    void onAnimatorMove() override;

    // The patrol state's step.
    virtual void Patrol();

    void SetDetectionAfterHit();
    void SetTarget();
    void StopAgent();
    bool ReachDestination() const;
    // Something on DetectLayer within AttackDistance with a clear line to it.
    bool AttactSphere() const;

    // One detection pass (what the patrol and chase steps run).
    void detect();
    // Turns towards Target about the vertical axis, by the step's share.
    void turnToTarget(float step);

protected:
    void chaseStep(float step);
    void attackStep(float step);
    void setWalk(float value, float damping, float step);
    // A new random patrol destination on the mesh.
    void newPatrolDestination();
    bool ownVolume(const engine::Collider* c) const;
    // Holds a step from `from` to `to` at the edge of the target's personal space.
    void keepOutOfTarget(engine::Vec3 from, engine::Vec3& to) const;
    engine::Transform* playerTransform() const;

private:
    bool warnedNoPatrolPoint_ = false;
};

} // namespace game
