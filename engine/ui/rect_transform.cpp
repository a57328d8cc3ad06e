/*
 * Turns anchors, pivot, size delta and anchored position into a place on the object's Transform,
 * and reads that place back when other code has moved the Transform. Setters go through change(),
 * which syncs from the Transform, alters the value and applies the result, taking the children
 * along when the rect itself changes. Before the element is awake and attached, values are merely
 * stored; awake() then decides whether the stored position or the Transform wins.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

RectTransform& RectTransform::operator=(const RectTransform& other) {
    anchorMin_ = other.anchorMin_;
    anchorMax_ = other.anchorMax_;
    pivot_ = other.pivot_;
    sizeDelta_ = other.sizeDelta_;
    // Uses the getter, not the field, so that a source moved through its Transform is synced
    // first. Marking the position as set makes awake() apply it.
    anchoredPosition_ = other.anchoredPosition();
    anchoredSet_ = true;
    written_ = false;
    ++version_;
    return *this;
}

// Looks at the direct parent alone. A parent without a RectTransform gives null, and its size then
// counts as zero.
RectTransform* RectTransform::parentRect() const {
    GameObject* p = gameObject().parent();
    return p ? p->getComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::size() const {
    const RectTransform* p = attached() ? parentRect() : nullptr;
    const Vec2 parentSize = p ? p->size() : Vec2(0.0f);
    // Anchors that lie apart stretch with the parent: 0 to 1 in a parent 800 wide with a size
    // delta of -20 gives 780. Equal anchors leave the size delta as the size.
    return parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::localRect() const {
    const Vec2 s = size();
    // Relative to the pivot: a 100 by 40 rect with pivot (0.5, 0) spans (-50, 0) to (50, 40).
    return {-pivot_ * s, (Vec2(1.0f) - pivot_) * s};
}

Vec2 RectTransform::anchorReference() const {
    const RectTransform* p = parentRect();
    if (!p)
        return Vec2(0.0f);
    const Rect pr = p->localRect();
    const Vec2 ps = pr.size();
    const Vec2 lo = pr.min + anchorMin_ * ps;
    const Vec2 hi = pr.min + anchorMax_ * ps;
    // The pivot picks the point between the two anchors. In a parent spanning -100 to 100, anchors
    // 0 and 1 with pivot 0.25 give -50.
    return lo + (hi - lo) * pivot_;
}

void RectTransform::syncFromTransform() const {
    if (!attached() || !awoken())
        return;
    const Vec3 lp = transform().localPosition();
    const Vec2 p(lp.x, lp.y);
    // A position equal to the last one written means nobody else moved the element, so the stored
    // value stands and is not recomputed with rounding. Otherwise the Transform wins.
    if (!written_ || p != lastWritten_) {
        anchoredPosition_ = p - anchorReference();
        lastWritten_ = p;
        written_ = true;
    }
}

void RectTransform::apply() {
    // Raised even when nothing is written to the Transform, because the size may have changed and
    // cached screen rects compare this number.
    ++version_;
    if (!attached() || !awoken())
        return;
    const Vec2 p = anchorReference() + anchoredPosition_;
    const Vec3 cur = transform().localPosition();
    // Skips the write when the place is the same, and keeps z, which the layout does not own.
    if (cur.x != p.x || cur.y != p.y)
        transform().setLocalPosition({p.x, p.y, cur.z});
    lastWritten_ = p;
    written_ = true;
}

// Must run while the ancestors still have their old rects, since the conversion measures from the
// parent's anchors. The descent stops at children without a RectTransform.
void RectTransform::syncSubtree() {
    syncFromTransform();
    for (const auto& c : gameObject().children())
        if (auto* r = c->getComponent<RectTransform>())
            r->syncSubtree();
}

void RectTransform::applySubtree() {
    apply();
    for (const auto& c : gameObject().children())
        if (auto* r = c->getComponent<RectTransform>())
            r->applySubtree();
}

template <class F> void RectTransform::change(bool resizes, F&& f) {
    // Children keep their anchored positions across a change of this rect: read them from
    // their Transforms under the old rect, then lay them out again under the new one.
    const bool live = attached() && awoken();
    if (live) {
        syncFromTransform();
        if (resizes)
            for (const auto& c : gameObject().children())
                if (auto* r = c->getComponent<RectTransform>())
                    r->syncSubtree();
    }
    // Everything before this call reads the old layout and everything after it writes the new one;
    // moving either across would shift the children.
    f();
    apply();
    if (live && resizes)
        for (const auto& c : gameObject().children())
            if (auto* r = c->getComponent<RectTransform>())
                r->applySubtree();
}

Vec2 RectTransform::anchoredPosition() const {
    syncFromTransform();
    return anchoredPosition_;
}

void RectTransform::setAnchorMin(Vec2 v) {
    change(true, [&] { anchorMin_ = v; });
}

void RectTransform::setAnchorMax(Vec2 v) {
    change(true, [&] { anchorMax_ = v; });
}

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
    // One change for both corners lays the subtree out once and avoids a passing state with
    // mismatched anchors.
    change(true, [&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}

void RectTransform::setPivot(Vec2 v) {
    change(true, [&] { pivot_ = v; });
}

void RectTransform::setSizeDelta(Vec2 v) {
    change(true, [&] { sizeDelta_ = v; });
}

void RectTransform::setAnchoredPosition(Vec2 v) {
    // Remembers that a position was given before waking, so awake() does not replace it with the
    // Transform's.
    if (!attached() || !awoken())
        anchoredSet_ = true;
    change(false, [&] { anchoredPosition_ = v; });
}

void RectTransform::setSize(Vec2 s) {
    const RectTransform* p = attached() ? parentRect() : nullptr;
    const Vec2 parentSize = p ? p->size() : Vec2(0.0f);
    // Solves size() for the size delta: a width of 780 under a parent of 800 with anchors 0 and 1
    // needs -20.
    setSizeDelta(s - parentSize * (anchorMax_ - anchorMin_));
}

Rect RectTransform::screenRect() const {
    const Rect l = localRect();
    const Transform& t = transform();
    const Quat q = t.rotation();
    // Without noticeable rotation (under about half a degree) scale and offset are enough. The
    // absolute value is taken because q and -q are the same rotation.
    if (std::abs(q.w) > 0.99999f) {
        const Vec3 p = t.position();
        const Vec3 s = t.lossyScale();
        const Vec2 a = Vec2(p.x, p.y) + l.min * Vec2(s.x, s.y);
        const Vec2 b = Vec2(p.x, p.y) + l.max * Vec2(s.x, s.y);
        // A negative scale swaps the corners, so min and max are sorted again.
        return {glm::min(a, b), glm::max(a, b)};
    }
    // Starts inside out so that the first corner sets both bounds. It takes lowest(), as the float
    // min() is a tiny positive number and would be wrong for negative coordinates.
    Rect r{Vec2(std::numeric_limits<float>::max()), Vec2(std::numeric_limits<float>::lowest())};
    const Vec2 corners[4] = {l.min, {l.max.x, l.min.y}, l.max, {l.min.x, l.max.y}};
    for (const Vec2& c : corners) {
        const Vec3 w = t.transformPoint({c.x, c.y, 0.0f});
        r.min = glm::min(r.min, Vec2(w.x, w.y));
        r.max = glm::max(r.max, Vec2(w.x, w.y));
    }
    return r;
}

void RectTransform::awake() {
    // An element whose anchored position was never given keeps where its Transform put it.
    if (anchoredSet_) {
        apply();
    } else {
        written_ = false;
        syncFromTransform();
        // The other branch raises the version inside apply(); this one must do it itself.
        ++version_;
    }
}

// Properties are bound to the setters, so a value written by name also lays out the subtree or
// marks the position as set.
KARVOSSA_REFLECT(RectTransform) {
    reflect::Class<RectTransform>("RectTransform")
        .base<Component>()
        .property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
        .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
        .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
        .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
        .property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition);
}

} // namespace engine
