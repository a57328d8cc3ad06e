/*
 * Turns the current pose of a skeleton into cylinders, spheres and boxes in world space. While
 * enabled, the component is listed in RenderLists, and appendPieces() builds the pieces anew from
 * the bones on each call. It reaches the bones through bone(), which serves them from a table that
 * findBones() fills by name. Lengths follow the bones themselves, while thickness comes from the
 * object's scale and the build factor.
 */
#include "engine/render/skeleton_figure.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/render/render_lists.h"

#include <cmath>
#include <string>

namespace engine {

namespace {

using B = HumanBodyBone;

enum class Part { Skin, Shirt, Trousers };

// A rounded limb from a parent bone to a child bone.
struct Limb {
    B from, to;
    float radius; // metres, standard figure
    Part part;
};

// The torso, hands, feet and head are not in this table; appendPieces() shapes them separately.
const Limb kLimbs[] = {
    {B::Neck, B::Head, 0.055f, Part::Skin},
    {B::LeftShoulder, B::LeftUpperArm, 0.065f, Part::Shirt},
    {B::LeftUpperArm, B::LeftLowerArm, 0.06f, Part::Shirt},
    {B::LeftLowerArm, B::LeftHand, 0.048f, Part::Skin},
    {B::RightShoulder, B::RightUpperArm, 0.065f, Part::Shirt},
    {B::RightUpperArm, B::RightLowerArm, 0.06f, Part::Shirt},
    {B::RightLowerArm, B::RightHand, 0.048f, Part::Skin},
    {B::LeftUpperLeg, B::LeftLowerLeg, 0.085f, Part::Trousers},
    {B::LeftLowerLeg, B::LeftFoot, 0.068f, Part::Trousers},
    {B::RightUpperLeg, B::RightLowerLeg, 0.085f, Part::Trousers},
    {B::RightLowerLeg, B::RightFoot, 0.068f, Part::Trousers},
};

// A model matrix placing a unit mesh (centred, its y axis the long one) between a and b,
// size across by size along; the across axes follow `side` where it is not along the limb.
Mat4 between(Vec3 a, Vec3 b, float across, float depth, Vec3 side) {
    Vec3 y = b - a;
    const float len = glm::length(y);
    // Coincident points would divide by zero, so the axis falls back to up. The piece then keeps a
    // length near zero.
    y = len > 1e-6f ? y / len : Vec3(0.0f, 1.0f, 0.0f);
    // Taking away the part of side that runs along the limb leaves an across axis perpendicular to
    // it.
    Vec3 x = side - y * glm::dot(side, y);
    // When side runs along the limb nothing usable remains, so a world axis replaces it: X, or Z
    // if the limb itself is within about 26 degrees of X, where the cross product with X would be
    // short.
    if (glm::length(x) < 1e-4f)
        x = std::fabs(y.x) < 0.9f ? glm::cross(y, Vec3(1.0f, 0.0f, 0.0f))
                                  : glm::cross(y, Vec3(0.0f, 0.0f, 1.0f));
    x = glm::normalize(x);
    const Vec3 z = glm::cross(x, y);
    Mat4 m(1.0f);
    m[0] = Vec4(x * across, 0.0f);
    m[1] = Vec4(y * len, 0.0f);
    m[2] = Vec4(z * depth, 0.0f);
    // The mesh is centred on its origin, so it goes to the midpoint. From (0,0,0) to (0,2,0) the y
    // column is (0,2,0) and the centre (0,1,0).
    m[3] = Vec4((a + b) * 0.5f, 1.0f);
    return m;
}

Mat4 ball(Vec3 at, float diameter) {
    // This fills the whole diagonal, w included, so the last column is then replaced entirely to
    // bring w back to 1.
    Mat4 m(diameter);
    m[3] = Vec4(at, 1.0f);
    return m;
}

} // namespace

void SkeletonFigure::onEnable() {
    RenderLists::add(gameObject().engine().subsystem<RenderLists>().figures, this);
}

// Uses the lookup that may return null, since without the lists there is nothing to leave.
void SkeletonFigure::onDisable() {
    if (auto* lists = gameObject().engine().findSubsystem<RenderLists>())
        RenderLists::remove(lists->figures, this);
}

// Rebuilds the whole table, so one search refreshes every bone and drops old references first.
void SkeletonFigure::findBones() {
    searched_ = true;
    for (auto& b : bones_)
        b = nullptr;
    gameObject().visit(true, [&](const GameObject& o) {
        // The first object visited with a given bone name wins; later duplicates are ignored.
        if (auto id = humanBoneFromName(o.name); id && !bones_[static_cast<int>(*id)])
            bones_[static_cast<int>(*id)] = const_cast<GameObject*>(&o);
        return true;
    });
    if (warned_)
        return;
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (!bones_[i]) {
            Log::warning("SkeletonFigure on '" + gameObject().name + "': no bone '" +
                         humanBoneName(static_cast<HumanBodyBone>(i)) +
                         "' under it; its pieces are left out");
            // One warning per component, naming the first missing bone in enum order even when
            // several are absent.
            warned_ = true;
            break;
        }
}

GameObject* SkeletonFigure::bone(HumanBodyBone b) {
    GameObject* o = bones_[static_cast<int>(b)].get();
    // A bone destroyed or never found is looked for again (the skeleton may be built later).
    if (!o && (!searched_ || bones_[static_cast<int>(b)].wasSet() || !warned_)) {
        findBones();
        o = bones_[static_cast<int>(b)].get();
    }
    return o;
}

void SkeletonFigure::appendPieces(std::vector<FigurePiece>& out) {
    const Transform& root = transform();
    // The world scale is read from the object's y axis alone, so uneven scaling affects thickness
    // only through its height.
    const float scale = glm::length(root.transformVector(Vec3(0.0f, 1.0f, 0.0f)));
    // Written as a negation so that NaN is refused along with zero.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    // k sizes the thickness, while plain scale is used for offsets along the body. With scale 2
    // and build 1.5, k is 3 and a limb of radius 0.06 becomes 0.36 across.
    const float k = scale * (std::isfinite(build) && build > 0.0f ? build : 1.0f);
    // False for a missing bone or a position that is not finite; p may have been overwritten in
    // the second case, so it is used only after true.
    auto at = [&](B b, Vec3& p) {
        GameObject* o = bone(b);
        if (!o)
            return false;
        p = o->transform().position();
        return isFinite(p);
    };
    auto color = [&](Part part) {
        return part == Part::Skin ? skinColor : part == Part::Shirt ? shirtColor : trousersColor;
    };
    const Vec3 side = root.right();

    // Each limb is a cylinder with a ball at both ends. Neighbouring limbs share a bone, so the
    // balls close the gap at a bent elbow or knee.
    for (const Limb& l : kLimbs) {
        Vec3 a, b;
        if (!at(l.from, a) || !at(l.to, b))
            continue;
        const float d = 2.0f * l.radius * k;
        const Color c = color(l.part);
        out.push_back({MeshKind::Cylinder, between(a, b, d, d, side), c});
        out.push_back({MeshKind::Sphere, ball(a, d), c});
        out.push_back({MeshKind::Sphere, ball(b, d), c});
    }

    // The trunk: a pelvis and a chest block turned with the body, a neck above.
    Vec3 hips, spine, chest, neck;
    GameObject* chestBone = bone(B::Chest);
    // The upper trunk turns with the chest bone while the pelvis keeps the object's own right,
    // which lets the torso twist.
    const Vec3 bodySide = chestBone ? chestBone->transform().right() : side;
    if (at(B::Hips, hips) && at(B::Spine, spine)) {
        // The tiny downward term keeps normalize from receiving a zero vector when hips and spine
        // coincide.
        const Vec3 down = glm::normalize(hips - spine + Vec3(0.0f, -1e-6f, 0.0f));
        out.push_back({MeshKind::Box, between(hips + down * 0.1f * scale, spine, 0.3f * k, 0.19f * k, side),
                       trousersColor});
    }
    if (at(B::Spine, spine) && at(B::Neck, neck)) {
        // Not normalised, so the 0.08 below is a fraction of the length: with 0.5 between spine
        // and neck the box stops 0.04 short of the neck.
        const Vec3 up = neck - spine;
        out.push_back(
            {MeshKind::Box, between(spine, neck - up * 0.08f, 0.3f * k, 0.2f * k, bodySide), shirtColor});
        if (at(B::Chest, chest))
            out.push_back(
                {MeshKind::Sphere, between(chest, neck, 0.34f * k, 0.2f * k, bodySide), shirtColor});
    }

    // The head: a skin ball with hair on the crown and back.
    if (GameObject* head = bone(B::Head)) {
        const Transform& t = head->transform();
        const Vec3 centre = t.position() + t.up() * 0.1f * scale;
        out.push_back({MeshKind::Sphere, ball(centre, 0.23f * k), skinColor});
        // The hair ball is slightly smaller than the head but shifted up and back, so it shows on
        // the crown and the back while the face stays skin.
        const Mat4 hair = ball(centre + t.up() * 0.03f * scale - t.forward() * 0.025f * scale, 0.225f * k);
        out.push_back({MeshKind::Sphere, hair, hairColor});
        // A nose says which way the figure looks.
        out.push_back({MeshKind::Sphere, ball(centre + t.forward() * 0.11f * scale, 0.04f * k), skinColor});
    }

    for (B hand : {B::LeftHand, B::RightHand}) {
        Vec3 p;
        if (at(hand, p))
            out.push_back({MeshKind::Sphere, ball(p, 0.1f * k), skinColor});
    }
    // A shoe is built from the foot bone's own axes, so it tilts with the foot. At scale and build
    // 1 it reaches 0.19 ahead of the bone and 0.07 behind, and its top is level with the bone.
    for (B foot : {B::LeftFoot, B::RightFoot}) {
        GameObject* o = bone(foot);
        if (!o)
            continue;
        const Transform& t = o->transform();
        const Vec3 f = t.forward(), r = t.right(), u = t.up();
        Mat4 m(1.0f);
        m[0] = Vec4(r * 0.11f * k, 0.0f);
        m[1] = Vec4(u * 0.08f * k, 0.0f);
        m[2] = Vec4(f * 0.26f * k, 0.0f);
        m[3] = Vec4(t.position() + f * 0.06f * scale - u * 0.04f * scale, 1.0f);
        out.push_back({MeshKind::Box, m, shoesColor});
    }
}

KARVOSSA_REFLECT(SkeletonFigure) {
    reflect::Class<SkeletonFigure>("SkeletonFigure")
        .base<Behaviour>()
        .field("skinColor", &SkeletonFigure::skinColor)
        .field("hairColor", &SkeletonFigure::hairColor)
        .field("shirtColor", &SkeletonFigure::shirtColor)
        .field("trousersColor", &SkeletonFigure::trousersColor)
        .field("shoesColor", &SkeletonFigure::shoesColor)
        .field("build", &SkeletonFigure::build);
}

} // namespace engine
