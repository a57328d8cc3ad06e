// The standard humanoid skeleton: bone identifiers, their names (which are also the names of
// the child objects an animator poses) and a builder that makes the skeleton under a
// character root in code, for tests and the character templates.
#pragma once

#include "engine/math/math.h"

#include <optional>
#include <string_view>

namespace engine {

class GameObject;

enum class HumanBodyBone {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
};

inline constexpr int kHumanBoneCount = 19;

// "Hips", "LeftUpperArm", ...: the enumerator's name.
const char* humanBoneName(HumanBodyBone bone);
std::optional<HumanBodyBone> humanBoneFromName(std::string_view name);
// The bone the given one hangs from; none for the hips.
std::optional<HumanBodyBone> humanBoneParent(HumanBodyBone bone);
// Local position of a bone in the standard rest pose (arms hanging, legs straight, every
// local rotation the identity), in metres for a character of scale 1. The hips are placed
// relative to the character root, which stands on the ground.
Vec3 humanBoneRestPosition(HumanBodyBone bone);
// Height of the ankle (the foot bone) above the ground in the rest pose.
inline constexpr float kHumanAnkleHeight = 0.08f;

// Creates the nineteen bones as child objects of root (the hips directly under it), named
// by humanBoneName and placed in the rest pose, scaled by scale. Bones that already exist
// under root (found by name) are reused and only re-placed. Returns the hips.
GameObject& buildHumanoidSkeleton(GameObject& root, float scale = 1.0f);

} // namespace engine
