/*
 * Stacks the rows of a list from the top down and scrolls content inside a view. The list hashes
 * its inputs into a signature and lays out again when that differs from the one stored after the
 * last layout; enabling it clears the signature and registers it with the UiSystem. The scroll
 * view turns drags into anchored positions of its content and clamps them to the overflow, the
 * part of the content that does not fit.
 */
#include "engine/ui/layout.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <cstring>

namespace engine {

namespace {
// The result depends on the order of the calls, which is how swapping two rows changes the
// signature.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
// Copies the float's bit pattern, since a pointer cast would break the aliasing rules. Values are
// thus compared by bits, not by numeric equality.
std::uint64_t bits(float f) {
    std::uint32_t u;
    static_assert(sizeof u == sizeof f);
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

std::uint64_t VerticalLayoutGroup::computeSignature() const {
    std::uint64_t h = 0x51ed270b27a3c4e1ull;
    const RectTransform* own = gameObject().getComponent<RectTransform>();
    if (own) {
        const Vec2 s = own->size();
        h = mix(h, bits(s.x));
        h = mix(h, bits(s.y));
    }
    h = mix(h, bits(spacing));
    for (int i = 0; i < 4; ++i)
        h = mix(h, bits(padding[i]));
    // Each flag has its own bit, so the two cannot be confused: width control alone gives 1,
    // height fitting alone 2, both 3.
    h = mix(h, (childControlWidth ? 1u : 0u) | (fitContentHeight ? 2u : 0u));
    for (const auto& c : gameObject().children()) {
        // Slot index and generation together identify the object, so a new row that reuses a slot
        // still changes the hash.
        h = mix(h, (std::uint64_t(c->slotIndex()) << 32) | c->generation());
        h = mix(h, c->activeSelf() ? 1u : 0u);
        if (const auto* r = c->getComponent<RectTransform>())
            h = mix(h, bits(r->size().y));
    }
    return h | 1u; // never 0, which marks "lay out"
}

bool VerticalLayoutGroup::layoutIfChanged() {
    // After markDirty the stored value is 0, which no computed signature equals, so a layout
    // follows.
    if (computeSignature() == signature_)
        return false;
    layoutNow();
    return true;
}

void VerticalLayoutGroup::layoutNow() {
    RectTransform* own = gameObject().getComponent<RectTransform>();
    if (!own)
        return;
    const float width = own->size().x;
    float y = padding.z;
    bool any = false;
    for (const auto& c : gameObject().children()) {
        if (!c->activeSelf())
            continue;
        RectTransform* r = c->getComponent<RectTransform>();
        if (!r)
            continue;
        // Read the size before the anchors change: a row stretched by its anchors would otherwise
        // lose the share it gets from the list's size.
        const Vec2 size = r->size();
        const float w = childControlWidth ? width - padding.x - padding.y : size.x;
        const Vec2 pivot = r->pivot();
        // With both anchors on the list's top-left corner the parent's size adds nothing, so the
        // size delta below is the row's full size.
        r->setAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        r->setSizeDelta({w, size.y});
        // The offset runs down to the row's pivot. With top padding 10, spacing 5 and rows 40 high
        // with pivot 0.5, the first lands at -(10 + 20) = -30, then y becomes 55 and the second
        // lands at -75.
        r->setAnchoredPosition({padding.x + pivot.x * w, -(y + (1.0f - pivot.y) * size.y)});
        y += size.y + spacing;
        any = true;
    }
    // Takes back the gap added after the last row; an empty list has none, and its fitted height
    // is just the top and bottom padding.
    if (any)
        y -= spacing;
    if (fitContentHeight)
        own->setSize({width, y + padding.w});
    // Hash after the layout, because it may have changed the list's own height. The earlier hash
    // would make the next check lay out again for nothing.
    signature_ = computeSignature();
}

void VerticalLayoutGroup::onEnable() {
    markDirty();
    gameObject().engine().subsystem<UiSystem>().addLayout(this);
}

void VerticalLayoutGroup::onDisable() {
    if (auto* ui = gameObject().engine().findSubsystem<UiSystem>())
        ui->removeLayout(this);
}

// Content 500 high in a view 300 high overflows by 200; an axis on which the content fits gives 0,
// as does a missing rect.
Vec2 ScrollView::overflow() const {
    const RectTransform* view = gameObject().getComponent<RectTransform>();
    const RectTransform* c = content.get();
    if (!view || !c)
        return Vec2(0.0f);
    return glm::max(c->size() - view->size(), Vec2(0.0f));
}

void ScrollView::clampContent() {
    RectTransform* c = content.get();
    if (!c)
        return;
    // The content hangs from the view's top-left corner: y grows to scroll down, x shrinks
    // to scroll right.
    const Vec2 over = overflow();
    Vec2 p = c->anchoredPosition();
    p.y = clamp(p.y, 0.0f, over.y);
    p.x = clamp(p.x, -over.x, 0.0f);
    c->setAnchoredPosition(p);
}

float ScrollView::verticalNormalizedPosition() const {
    const RectTransform* c = content.get();
    const float over = overflow().y;
    // Content that fits counts as scrolled to the top, which also avoids dividing by zero.
    if (!c || over <= 0.0f)
        return 1.0f;
    return 1.0f - clamp01(c->anchoredPosition().y / over);
}

void ScrollView::setVerticalNormalizedPosition(float t) {
    RectTransform* c = content.get();
    if (!c)
        return;
    Vec2 p = c->anchoredPosition();
    // Inverse of the getter: with an overflow of 200, t = 0.75 gives y = 50, which reads back as
    // 0.75.
    p.y = (1.0f - clamp01(t)) * overflow().y;
    c->setAnchoredPosition(p);
}

void ScrollView::onBeginDrag(const PointerEventData&) {
    clampContent();
}

void ScrollView::onDrag(const PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c)
        return;
    const Vec3 s = c->transform().lossyScale();
    Vec2 p = c->anchoredPosition();
    // The pointer moves in pixels, so its delta is divided by the content's scale: 10 pixels at
    // scale 2 move it by 5. A zero scale is skipped to avoid dividing by it.
    if (vertical && s.y != 0.0f)
        p.y += e.delta.y / s.y;
    if (horizontal && s.x != 0.0f)
        p.x += e.delta.x / s.x;
    c->setAnchoredPosition(p);
    clampContent();
}

KARVOSSA_REFLECT(VerticalLayoutGroup) {
    reflect::Class<VerticalLayoutGroup>("VerticalLayoutGroup")
        .base<Behaviour>()
        .field("spacing", &VerticalLayoutGroup::spacing)
        .field("padding", &VerticalLayoutGroup::padding)
        .field("childControlWidth", &VerticalLayoutGroup::childControlWidth)
        .field("fitContentHeight", &VerticalLayoutGroup::fitContentHeight)
        .op("LayoutNow", &VerticalLayoutGroup::layoutNow);
    reflect::Class<ScrollView>("ScrollView")
        .base<Behaviour>()
        .field("content", &ScrollView::content)
        .field("vertical", &ScrollView::vertical)
        .field("horizontal", &ScrollView::horizontal)
        .property("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition,
                  &ScrollView::setVerticalNormalizedPosition);
}

} // namespace engine
