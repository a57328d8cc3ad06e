// A character drawn from its skeleton: primitive limbs between the bones that engine/anim
// builds and poses (child objects named by humanBoneName), coloured per character. Props a
// character holds are objects with their own RenderShape under a hand bone, and follow it.
// Bones are found by name under the figure's object and remembered; a missing bone leaves
// out the pieces that need it (logged once, naming the object and the bone).
//
// Depends on engine/anim for the names and hierarchy of the humanoid bones.
#pragma once

#include "engine/anim/humanoid.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/render/gpu_device.h"

#include <vector>

namespace engine {

class GameObject;

class SkeletonFigure final : public Behaviour {
public:
    Color skinColor{0.86f, 0.68f, 0.55f, 1.0f};
    Color hairColor{0.16f, 0.11f, 0.08f, 1.0f};
    Color shirtColor{0.25f, 0.42f, 0.78f, 1.0f};
    Color trousersColor{0.2f, 0.21f, 0.26f, 1.0f};
    Color shoesColor{0.1f, 0.09f, 0.08f, 1.0f};
    float build = 1.0f; // thickness of the limbs, 1 for the standard figure

    void onEnable() override;
    void onDisable() override;

    // The figure as posed now, in world space; appended to out.
    void appendPieces(std::vector<FigurePiece>& out);
    // The bone object, or null when the skeleton lacks it.
    GameObject* bone(HumanBodyBone b);

private:
    void findBones();
    Ref<GameObject> bones_[kHumanBoneCount];
    bool searched_ = false;
    bool warned_ = false;
};

} // namespace engine
