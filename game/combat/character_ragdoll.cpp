/*
 * Turns a dying character's skeleton into linked physics bodies. Die schedules limpLater, which
 * waits and then calls GoLimp; GoLimp can also be called directly, and IsLimp lets only the first
 * call build anything. The build goes down the kLimbs table: each bone is found by name, given a
 * shape and a body, and, except for the hips, tied to the nearest limb above it that already has a
 * body. The order of the table therefore matters as much as its numbers.
 */
#include "game/combat/character_ragdoll.h"

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

#include <array>
#include <cmath>

namespace game {

using namespace engine;

namespace {

using B = HumanBodyBone;

enum class Piece { Box, Sphere, Capsule };

// One limb of the ragdoll: its bone, the bone its shape reaches to, how it is shaped, its
// share of the mass and the joint to the limb above it (twist about the bone, swing across).
struct Limb {
    B bone;
    B reach;
    Piece piece;
    float radius;
    float extend; // the shape reaches this share beyond the next bone (a hand, a foot)
    // A relative weight, not kilograms: GoLimp divides it by the sum over the table.
    float mass;
    float twist, swing1, swing2;
};

// A limb must stand after the one it hangs from, because GoLimp looks for the limb above only
// among the bodies made so far. An arm listed before the chest would not find the chest's body.
constexpr std::array<Limb, 11> kLimbs{{
    {B::Hips, B::Spine, Piece::Box, 0.13f, 1.5f, 11.0f, 0, 0, 0},
    {B::Chest, B::Neck, Piece::Box, 0.13f, 0.3f, 13.0f, 15, 25, 15},
    {B::Head, B::Head, Piece::Sphere, 0.11f, 0.0f, 5.0f, 30, 30, 20},
    {B::LeftUpperArm, B::LeftLowerArm, Piece::Capsule, 0.045f, 0.0f, 2.5f, 30, 60, 60},
    {B::LeftLowerArm, B::LeftHand, Piece::Capsule, 0.04f, 0.3f, 2.0f, 5, 70, 5},
    {B::RightUpperArm, B::RightLowerArm, Piece::Capsule, 0.045f, 0.0f, 2.5f, 30, 60, 60},
    {B::RightLowerArm, B::RightHand, Piece::Capsule, 0.04f, 0.3f, 2.0f, 5, 70, 5},
    {B::LeftUpperLeg, B::LeftLowerLeg, Piece::Capsule, 0.065f, 0.0f, 8.0f, 15, 60, 25},
    {B::LeftLowerLeg, B::LeftFoot, Piece::Capsule, 0.055f, 0.15f, 5.0f, 5, 70, 5},
    {B::RightUpperLeg, B::RightLowerLeg, Piece::Capsule, 0.065f, 0.0f, 8.0f, 15, 60, 25},
    {B::RightLowerLeg, B::RightFoot, Piece::Capsule, 0.055f, 0.15f, 5.0f, 5, 70, 5},
}};

// Searches depth first, a child's whole subtree before the next child. The name of root itself is
// not tested, and of several bones with the same name the first one met wins.
Transform* findBone(Transform& root, std::string_view name) {
    for (int i = 0; i < root.childCount(); ++i) {
        Transform* child = root.child(i);
        if (child->gameObject().name == name)
            return child;
        if (Transform* found = findBone(*child, name))
            return found;
    }
    return nullptr;
}

// Index of the longest component by absolute value, ties going to the earlier axis: (0.02, -0.27,
// 0.05) gives 1.
int dominantAxis(Vec3 v) {
    const Vec3 a = glm::abs(v);
    return a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
}

void shapeLimb(GameObject& bone, const Limb& limb, Vec3 toNext) {
    const float length = glm::length(toNext);
    if (limb.piece == Piece::Sphere) {
        auto& s = bone.addComponent<SphereCollider>();
        s.setRadius(limb.radius);
        s.setCenter({0.0f, limb.radius * 0.8f, 0.0f});
    } else if (limb.piece == Piece::Box) {
        auto& b = bone.addComponent<BoxCollider>();
        // Only the distance to the next bone counts here, not its direction: the box runs along
        // the bone's local y. With the spine 0.1 m above the hips, 0.1 * 2.5 = 0.25 is raised to
        // the floor of 0.26.
        const float height = std::max(length * (1.0f + limb.extend), 2.0f * limb.radius);
        b.setSize({2.2f * limb.radius, height, 1.5f * limb.radius});
        // Puts the bottom of the box 0.05 m below the bone's origin, whatever the height.
        b.setCenter({0.0f, height * 0.5f - 0.05f, 0.0f});
    } else {
        auto& c = bone.addComponent<CapsuleCollider>();
        // A forearm of 0.25 m with extend 0.3 reaches 0.325 m, and its capsule becomes 0.365 m
        // high, centred halfway along. The lower bound on the height keeps the capsule longer than
        // its two round ends even when toNext is zero.
        const Vec3 end = toNext * (1.0f + limb.extend);
        c.setDirection(dominantAxis(end));
        c.setRadius(limb.radius);
        c.setHeight(std::max(glm::length(end) + limb.radius, 2.0f * limb.radius + 0.01f));
        c.setCenter(end * 0.5f);
    }
}

} // namespace

// Both delays count from this call. At the defaults the body goes limp after 0.7 s and is removed
// after 10 s, so it lies as a ragdoll for 9.3 s.
void CharacterRagdoll::Die(bool keepBody) {
    startRoutine(limpLater());
    if (!keepBody)
        gameObject().engine().destroy(&gameObject(), RemoveDelay);
}

Routine CharacterRagdoll::limpLater() {
    co_await waitSeconds(LimpDelay);
    GoLimp();
}

void CharacterRagdoll::GoLimp() {
    if (IsLimp)
        return;
    IsLimp = true;
    GameObject& self = gameObject();
    // Off before the bodies exist; a running animator would go on writing the bones they are to
    // move.
    if (Animator* animator = self.getComponent<Animator>())
        animator->setEnabled(false);
    const int layer = self.engine().settings().layerIndex("Ragdoll");
    float total = 0.0f;
    for (const Limb& l : kLimbs)
        total += l.mass;
    const Vec3 push = -transform().forward() * Push;

    // Indexed by human bone; a null entry means that no limb has been built there.
    std::array<Rigidbody*, kHumanBoneCount> bodies{};
    int made = 0;
    for (const Limb& limb : kLimbs) {
        Transform* bone = findBone(transform(), humanBoneName(limb.bone));
        if (!bone)
            continue;
        // The limb above it; a limb whose parent limb is missing is left out, as it would
        // hang from nothing.
        Rigidbody* above = nullptr;
        if (limb.bone != B::Hips) {
            // Climbs past bones that have no body of their own, such as the spine, up to the first
            // one that has.
            for (auto p = humanBoneParent(limb.bone); p; p = humanBoneParent(*p))
                if ((above = bodies[static_cast<std::size_t>(*p)]))
                    break;
            if (!above)
                continue;
        }
        // Kept for the head, which reaches to itself, and for a limb whose next bone is not found.
        Vec3 toNext{0.0f, 0.2f, 0.0f};
        if (limb.reach != limb.bone)
            if (Transform* next = findBone(*bone, humanBoneName(limb.reach)))
                toNext = next->localPosition();
        GameObject& g = bone->gameObject();
        if (layer >= 0)
            g.layer = layer;
        shapeLimb(g, limb, toNext);
        auto& body = g.addComponent<Rigidbody>();
        // The table adds up to 64, so at Mass 70 the hips weigh 70 * 11 / 64, about 12. The sum
        // covers the whole table, so limbs left out make the body lighter rather than the others
        // heavier.
        body.setMass(Mass * limb.mass / total);
        body.setDrag(0.05f);
        body.setAngularDrag(0.8f);
        if (above) {
            auto& joint = g.addComponent<CharacterJoint>();
            joint.connectedBody = above;
            joint.axis = {0.0f, 1.0f, 0.0f};
            joint.swingAxis = {1.0f, 0.0f, 0.0f};
            joint.lowTwistLimit.limit = -limb.twist;
            joint.highTwistLimit.limit = limb.twist;
            joint.swing1Limit.limit = limb.swing1;
            joint.swing2Limit.limit = limb.swing2;
        }
        // A velocity change ignores mass, so Push is a plain speed. The other limbs are drawn
        // along by their joints.
        if (limb.bone == B::Hips || limb.bone == B::Chest)
            body.addForce(push, ForceMode::VelocityChange);
        bodies[static_cast<std::size_t>(limb.bone)] = &body;
        ++made;
    }
    // Also reached when only the hips are missing, since every other limb then finds nothing above
    // it.
    if (made == 0)
        Log::warning("CharacterRagdoll on '" + self.path() +
                     "': no humanoid bones under the object to go limp");
}

KARVOSSA_REFLECT(CharacterRagdoll) {
    reflect::Class<CharacterRagdoll>("CharacterRagdoll")
        .base<Behaviour>()
        .field("LimpDelay", &CharacterRagdoll::LimpDelay)
        .field("RemoveDelay", &CharacterRagdoll::RemoveDelay)
        .field("Mass", &CharacterRagdoll::Mass)
        .field("Push", &CharacterRagdoll::Push)
        .field("IsLimp", &CharacterRagdoll::IsLimp)
        .op("GoLimp", &CharacterRagdoll::GoLimp);
}

} // namespace game
