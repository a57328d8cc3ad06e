// Position, rotation and scale of a scene object, local to its parent and in the world.
// Every GameObject has exactly one Transform, its first component. The hierarchy itself
// (who owns whom) lives in GameObject; the Transform gives the usual views of it.
//
// World poses are worked out when read: a change marks the transform and its subtree dirty
// (stopping at a node that is dirty already, whose subtree then is too), and a read of a
// dirty transform recomputes it from its parent. Change counts are stamps of one counter,
// resolved when read as the newest stamp on the way to the root, so a change costs the same
// however many objects hang below it.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform() = default;
    Transform& operator=(const Transform& o);

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return engine::eulerAngles(rotation()); }
    void setEulerAngles(Vec3 e) { setRotation(euler(e)); }
    void setPositionAndRotation(Vec3 p, Quat q); // both in one step
    Vec3 lossyScale() const;

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q);
    Vec3 localEulerAngles() const { return engine::eulerAngles(localRotation_); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(euler(e)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    void setLocalPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * vec3::forward; }
    Vec3 right() const { return rotation() * vec3::right; }
    Vec3 up() const { return rotation() * vec3::up; }
    void setForward(Vec3 f) { setRotation(lookRotation(f)); }

    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const;        // rotation only
    Vec3 inverseTransformDirection(Vec3 d) const;
    Vec3 transformVector(Vec3 v) const;           // rotation and scale
    Vec3 inverseTransformVector(Vec3 v) const;
    Mat4 localToWorldMatrix() const; // kept until the transform changes

    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    void lookAt(Vec3 worldPoint, Vec3 worldUp = vec3::up);
    void lookAt(const Transform& target, Vec3 worldUp = vec3::up) { lookAt(target.position(), worldUp); }

    // Hierarchy.
    Transform* parent() const;
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* child(int index) const;
    Transform* find(std::string_view relativePath) const; // "A/B", direct children first
    Transform& root() const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    bool isChildOf(const Transform& other) const; // true for itself too

    // Grows whenever the world pose of this transform changes (also through a parent);
    // the physics and render modules compare it to see what moved.
    std::uint64_t changeCount() const {
        std::uint64_t c = stamp_;
        for (const Transform* p = parent_; p; p = p->parent_)
            c = p->stamp_ > c ? p->stamp_ : c;
        return c;
    }

    // Sets the local position and rotation of many transforms at once (an animated skeleton):
    // the same as setting each in turn, with each subtree marked once.
    static void setLocalPoses(Transform* const* transforms, const Vec3* positions, const Quat* rotations,
                              std::size_t count);

private:
    friend class GameObject;
    friend class Engine;
    void markDirty();
    void markSubtreeDirty();
    void refresh() const {
        if (dirty_)
            recompute();
    }
    void recompute() const;

    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    Transform* parent_ = nullptr; // the parent object's transform, kept by GameObject
    mutable Vec3 worldPosition_{0.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1.0f};
    mutable bool dirty_ = true;
    mutable bool matrixDirty_ = true;
    std::uint64_t stamp_ = 0; // when this transform itself last changed
    mutable Mat4 matrix_{1.0f};
};

} // namespace engine
