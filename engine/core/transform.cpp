/*
 * Stores a local pose per transform and derives the world pose from it on demand. Setters write
 * local values only, converting world input through the parent's pose first, and then flag the
 * subtree as stale. World getters call refresh() before touching a world field, which climbs the
 * parent chain as far as it is stale. Hierarchy calls are passed on to GameObject, whose child
 * list is also what the flagging walks. Code that writes a local field directly must mark the
 * transform as well, or readers keep the old world pose.
 */
#include "engine/core/transform.h"

#include "engine/core/game_object.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

// Copies the local pose only. The parent link stays as it was, so the same local values can give a
// different world pose here.
Transform& Transform::operator=(const Transform& o) {
    localPosition_ = o.localPosition_;
    localRotation_ = o.localRotation_;
    localScale_ = o.localScale_;
    markDirty();
    return *this;
}

namespace {
// The stamp of the newest change; main thread only, like the rest of the scene.
std::uint64_t g_lastStamp = 0;
} // namespace

// The stamp is taken even if the transform is already dirty, because markSubtreeDirty() returns
// early then and changeCount() must still grow. Children need no stamp of their own, since
// changeCount() looks at every ancestor.
void Transform::markDirty() {
    stamp_ = ++g_lastStamp;
    markSubtreeDirty();
}

void Transform::markSubtreeDirty() {
    // A dirty transform's whole subtree is dirty already: a read cleans a transform only
    // after cleaning its parents.
    if (dirty_)
        return;
    dirty_ = true;
    for (const auto& c : gameObject().children_)
        c->transform_->markSubtreeDirty();
}

void Transform::setLocalPoses(Transform* const* transforms, const Vec3* positions, const Quat* rotations,
                              std::size_t count) {
    // One stamp serves the whole batch; it is newer than every earlier one, which is all that
    // changeCount() needs.
    const std::uint64_t stamp = ++g_lastStamp;
    for (std::size_t i = 0; i < count; ++i) {
        Transform* t = transforms[i];
        t->localPosition_ = positions[i];
        t->localRotation_ = glm::normalize(rotations[i]);
        t->stamp_ = stamp;
    }
    // A transform already flagged through an ancestor in the batch returns at once.
    for (std::size_t i = 0; i < count; ++i)
        transforms[i]->markSubtreeDirty();
}

void Transform::recompute() const {
    if (const Transform* p = parent_) {
        // The parent has to be clean before its world fields are read, and before this one is
        // marked clean. Otherwise a clean child could sit below a dirty parent and later changes
        // would stop short of it.
        p->refresh();
        worldScale_ = p->worldScale_ * localScale_;
        worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
        // With an unrotated parent at x = 10 and scale 2, a local x of 3 lands at 10 + 2 * 3 = 16.
        worldPosition_ = p->worldPosition_ + p->worldRotation_ * (p->worldScale_ * localPosition_);
    } else {
        worldScale_ = localScale_;
        worldRotation_ = localRotation_;
        worldPosition_ = localPosition_;
    }
    dirty_ = false;
    matrixDirty_ = true;
}

Vec3 Transform::position() const {
    refresh();
    return worldPosition_;
}

Quat Transform::rotation() const {
    refresh();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    refresh();
    return worldScale_;
}

// An axis with zero scale has no inverse, so it gives 0 instead of infinity or NaN.
static Vec3 safeDivide(Vec3 v, Vec3 s) {
    return {s.x != 0 ? v.x / s.x : 0.0f, s.y != 0 ? v.y / s.y : 0.0f, s.z != 0 ? v.z / s.z : 0.0f};
}

// For an unrotated parent at x = 10 with scale 2, a world x of 14 is stored as (14 - 10) / 2 = 2.
void Transform::setPosition(Vec3 p) {
    if (Transform* par = parent())
        localPosition_ = par->inverseTransformPoint(p);
    else
        localPosition_ = p;
    markDirty();
}

void Transform::setRotation(Quat q) {
    q = glm::normalize(q);
    // Takes the parent's rotation out of the wanted one: 90 degrees under a parent turned 30 about
    // the same axis leaves 60.
    if (Transform* par = parent())
        localRotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
    else
        localRotation_ = q;
    markDirty();
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    q = glm::normalize(q);
    if (Transform* par = parent()) {
        localPosition_ = par->inverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
    markDirty();
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    markDirty();
}
void Transform::setLocalPositionAndRotation(Vec3 p, Quat q) {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
    markDirty();
}

Vec3 Transform::transformPoint(Vec3 p) const {
    refresh();
    return worldPosition_ + worldRotation_ * (worldScale_ * p);
}

Vec3 Transform::inverseTransformPoint(Vec3 p) const {
    refresh();
    return safeDivide(glm::inverse(worldRotation_) * (p - worldPosition_), worldScale_);
}

Vec3 Transform::transformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
Vec3 Transform::transformVector(Vec3 v) const {
    refresh();
    return worldRotation_ * (worldScale_ * v);
}
Vec3 Transform::inverseTransformVector(Vec3 v) const {
    refresh();
    return safeDivide(glm::inverse(worldRotation_) * v, worldScale_);
}

Mat4 Transform::localToWorldMatrix() const {
    refresh();
    if (matrixDirty_) {
        // Translation, then rotation, then scale, so a point is scaled first, just as in
        // transformPoint().
        const Mat4 m = glm::translate(Mat4(1.0f), worldPosition_) * glm::mat4_cast(worldRotation_);
        matrix_ = glm::scale(m, worldScale_);
        matrixDirty_ = false;
    }
    return matrix_;
}

// Self turns the delta by the rotation but does not scale it, so the distance moved in the world
// is the length of delta.
void Transform::translate(Vec3 delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(Vec3 e, Space space) {
    const Quat q = euler(e);
    // Multiplying on the right turns about the object's own axes; the world case multiplies on the
    // left of the world rotation.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    const Quat q = angleAxis(degrees, axis);
    // The offset from the pivot and the orientation turn by the same rotation, so the object keeps
    // the same side towards the pivot.
    setPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::lookAt(Vec3 worldPoint, Vec3 worldUp) {
    const Vec3 d = worldPoint - position();
    // A target at practically the same position gives no direction, so the rotation is left alone.
    if (glm::length(d) < 1e-6f)
        return;
    setRotation(lookRotation(d, worldUp));
}

Transform* Transform::parent() const {
    return parent_;
}

void Transform::setParent(Transform* p, bool worldPositionStays) {
    gameObject().setParent(p ? &p->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return static_cast<int>(gameObject().children().size()); }

// An index outside the child list gives null.
Transform* Transform::child(int index) const {
    const auto& c = gameObject().children();
    if (index < 0 || index >= static_cast<int>(c.size()))
        return nullptr;
    return &c[static_cast<std::size_t>(index)]->transform();
}

Transform* Transform::find(std::string_view relativePath) const {
    GameObject* g = gameObject().findChild(relativePath);
    return g ? &g->transform() : nullptr;
}

Transform& Transform::root() const {
    const GameObject* g = &gameObject();
    while (g->parent())
        g = g->parent();
    return g->transform();
}

int Transform::siblingIndex() const { return gameObject().siblingIndex(); }
void Transform::setSiblingIndex(int index) { gameObject().setSiblingIndex(index); }
void Transform::setAsLastSibling() { gameObject().setSiblingIndex(1 << 30); }

bool Transform::isChildOf(const Transform& other) const {
    for (const GameObject* g = &gameObject(); g; g = g->parent())
        if (g == &other.gameObject())
            return true;
    return false;
}

} // namespace engine
