/*
 * One table drives everything here: each bone's name, parent and rest offset sit at the index
 * equal to its HumanBodyBone value. The lookups cast between enum and index, and the skeleton
 * builder walks the table from front to back, reusing or creating objects by name. The reflected
 * enum takes its value names from the same rows, so table and enum must be kept in the same order.
 */
#include "engine/anim/humanoid.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

#include <array>
#include <string>

namespace engine {

namespace {

// Parents must come before their children in kBones, since the builder looks up a parent it has
// already made. The rest offset is relative to the parent: LeftFoot ends at 1.0 - 0.08 - 0.42 -
// 0.42 = 0.08 above the root, which is kHumanAnkleHeight.
struct BoneDef {
    const char* name;
    int parent; // index into kBones, -1 for the hips
    Vec3 rest;
};

// Arms hang along the body and legs are straight, so an unanimated figure stands upright
// with its ankles kHumanAnkleHeight above the ground.
constexpr std::array<BoneDef, kHumanBoneCount> kBones{{
    {"Hips", -1, {0.0f, 1.0f, 0.0f}},
    {"Spine", 0, {0.0f, 0.10f, 0.0f}},
    {"Chest", 1, {0.0f, 0.20f, 0.0f}},
    {"Neck", 2, {0.0f, 0.20f, 0.0f}},
    {"Head", 3, {0.0f, 0.10f, 0.0f}},
    {"LeftShoulder", 2, {-0.05f, 0.16f, 0.0f}},
    {"LeftUpperArm", 5, {-0.13f, 0.0f, 0.0f}},
    {"LeftLowerArm", 6, {0.0f, -0.28f, 0.0f}},
    {"LeftHand", 7, {0.0f, -0.26f, 0.0f}},
    {"RightShoulder", 2, {0.05f, 0.16f, 0.0f}},
    {"RightUpperArm", 9, {0.13f, 0.0f, 0.0f}},
    {"RightLowerArm", 10, {0.0f, -0.28f, 0.0f}},
    {"RightHand", 11, {0.0f, -0.26f, 0.0f}},
    {"LeftUpperLeg", 0, {-0.10f, -0.08f, 0.0f}},
    {"LeftLowerLeg", 13, {0.0f, -0.42f, 0.0f}},
    {"LeftFoot", 14, {0.0f, -0.42f, 0.0f}},
    {"RightUpperLeg", 0, {0.10f, -0.08f, 0.0f}},
    {"RightLowerLeg", 16, {0.0f, -0.42f, 0.0f}},
    {"RightFoot", 17, {0.0f, -0.42f, 0.0f}},
}};

GameObject* findDescendant(GameObject& root, std::string_view name) {
    GameObject* found = nullptr;
    root.visit(true, [&](const GameObject& g) {
        // The root is skipped so that a character object that itself bears a bone's name is not
        // taken for that bone.
        if (&g != &root && g.name == name)
            found = const_cast<GameObject*>(&g);
        return found == nullptr;
    });
    return found;
}

} // namespace

const char* humanBoneName(HumanBodyBone bone) {
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? kBones[static_cast<std::size_t>(i)].name : "";
}

// The match is exact, including case; an unknown name gives nullopt.
std::optional<HumanBodyBone> humanBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (name == kBones[static_cast<std::size_t>(i)].name)
            return static_cast<HumanBodyBone>(i);
    return std::nullopt;
}

std::optional<HumanBodyBone> humanBoneParent(HumanBodyBone bone) {
    const int i = static_cast<int>(bone);
    // The range test comes first because it guards the table index; the hips, with parent -1, also
    // end here.
    if (i < 0 || i >= kHumanBoneCount || kBones[static_cast<std::size_t>(i)].parent < 0)
        return std::nullopt;
    return static_cast<HumanBodyBone>(kBones[static_cast<std::size_t>(i)].parent);
}

Vec3 humanBoneRestPosition(HumanBodyBone bone) {
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? kBones[static_cast<std::size_t>(i)].rest : Vec3(0.0f);
}

GameObject& buildHumanoidSkeleton(GameObject& root, float scale) {
    std::array<GameObject*, kHumanBoneCount> made{};
    for (std::size_t i = 0; i < kBones.size(); ++i) {
        const BoneDef& def = kBones[i];
        GameObject* parent = def.parent < 0 ? &root : made[static_cast<std::size_t>(def.parent)];
        GameObject* bone = findDescendant(root, def.name);
        if (!bone)
            bone = &root.engine().createObject(def.name, parent);
        else if (bone->parent() != parent)
            bone->setParent(parent, false);
        // Placed after any reparenting, so the rest offset is applied under the right parent. Only
        // the offset is scaled; the rotation is reset to identity.
        bone->transform().setLocalPositionAndRotation(def.rest * scale, kIdentity);
        made[i] = bone;
    }
    return *made[0];
}

KARVOSSA_REFLECT(HumanBodyBone) {
    std::vector<std::pair<std::string, int>> values;
    for (int i = 0; i < kHumanBoneCount; ++i)
        values.emplace_back(kBones[static_cast<std::size_t>(i)].name, i);
    reflect::Enum<HumanBodyBone>("HumanBodyBone", std::move(values));
}

} // namespace engine
