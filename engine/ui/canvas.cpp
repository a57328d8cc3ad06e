/*
 * Keeps an overlay root canvas fitted to the screen. Waking runs refresh(), which sizes the rect
 * in reference units and then calls pin() to set the pose. pin() records the screen size and the
 * parent's change count, and keepOnScreen() compares them later to choose between a full refresh,
 * a new pin or nothing. Enabling checks the pose before the canvas joins the UiSystem.
 */
#include "engine/ui/canvas.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFactor() const {
    const Engine& e = gameObject().engine();
    const float w = static_cast<float>(e.screenWidth());
    const float h = static_cast<float>(e.screenHeight());
    // A size of zero or less would mean a division by zero or a logarithm of zero below.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || w <= 0.0f || h <= 0.0f)
        return 1.0f;
    const float sx = w / referenceResolution.x;
    const float sy = h / referenceResolution.y;
    // For a 1920×720 screen and a 1280×720 reference, sx is 1.5 and sy is 1, so Expand gives 1 and
    // Shrink 1.5.
    switch (scaleMode) {
    case CanvasScaleMode::Expand:
        return std::min(sx, sy);
    case CanvasScaleMode::Shrink:
        return std::max(sx, sy);
    case CanvasScaleMode::MatchWidthOrHeight:
        break;
    }
    // Blending the logarithms makes doubling and halving cancel out: with sx 2, sy 0.5 and m 0.5
    // the result is 1, where a plain average gives 1.25.
    const float m = clamp01(matchWidthOrHeight);
    const float logW = std::log2(sx);
    const float logH = std::log2(sy);
    return std::exp2(logW + (logH - logW) * m);
}

// The search starts at the parent, since this object would find its own canvas.
bool Canvas::isRootCanvas() const {
    const GameObject* p = gameObject().parent();
    return !p || !p->getComponentInParent<Canvas>(true);
}

RectTransform& Canvas::rectTransform() {
    if (auto* r = gameObject().getComponent<RectTransform>())
        return *r;
    return gameObject().addComponent<RectTransform>();
}

// The canvas's world pose: the screen's centre, unrotated, scaled by the scale factor. Under
// a parent the local pose is the parent's undone, so nothing of the world object shows through.
void Canvas::pin() {
    const Engine& e = gameObject().engine();
    const Vec2 screen(static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight()));
    const float s = scaleFactor();
    Transform& t = transform();
    const Vec3 centre(screen * 0.5f, 0.0f);
    Vec3 local = centre;
    Quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    Vec3 scale(s, s, 1.0f);
    if (const Transform* p = t.parent()) {
        local = p->inverseTransformPoint(centre);
        rotation = glm::inverse(p->rotation());
        const Vec3 ps = p->lossyScale();
        // A local scale is the wanted one divided by the parent's: 1.5 under a parent of 2 becomes
        // 0.75. A parent scale near zero leaves the wanted value undivided.
        auto undo = [](float want, float parent) { return std::abs(parent) > 1e-6f ? want / parent : want; };
        scale = {undo(s, ps.x), undo(s, ps.y), undo(1.0f, ps.z)};
        pinnedParentChange_ = p->changeCount();
    }
    t.setLocalRotation(rotation);
    t.setLocalScale(scale);
    t.setLocalPosition(local);
    // The rect keeps the Transform's place: its anchored position is the local position.
    rectTransform().setAnchoredPosition({local.x, local.y});
    pinnedWidth_ = e.screenWidth();
    pinnedHeight_ = e.screenHeight();
}

void Canvas::refresh() {
    // Fetched before the early return, so a nested or world canvas also gains a RectTransform.
    RectTransform& rt = rectTransform();
    if (!isRootCanvas() || !overlay)
        return;
    const Engine& e = gameObject().engine();
    const Vec2 screen(static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight()));
    const float s = scaleFactor();
    rt.setAnchors(Vec2(0.0f), Vec2(0.0f));
    rt.setPivot(Vec2(0.5f));
    // Divided by s because the pose scales it back up: 1920×1080 at 1.5 gives 1280×720.
    rt.setSizeDelta(screen / s);
    pin();
}

void Canvas::keepOnScreen() {
    if (!overlay || !isRootCanvas())
        return;
    const Engine& e = gameObject().engine();
    // A new screen size changes the scale factor and the rect, so pinning alone would not do.
    if (e.screenWidth() != pinnedWidth_ || e.screenHeight() != pinnedHeight_) {
        refresh();
        return;
    }
    const Transform* p = transform().parent();
    if (p && p->changeCount() != pinnedParentChange_)
        pin();
}

void Canvas::awake() {
    refresh();
}

void Canvas::onEnable() {
    // Under a world object that may have moved while the canvas was off.
    keepOnScreen();
    gameObject().engine().subsystem<UiSystem>().addCanvas(this);
}

void Canvas::onDisable() {
    if (auto* ui = gameObject().engine().findSubsystem<UiSystem>())
        ui->removeCanvas(this);
}

KARVOSSA_REFLECT(Canvas) {
    reflect::Enum<CanvasScaleMode>("CanvasScaleMode",
                                   {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
    reflect::Class<Canvas>("Canvas")
        .base<Behaviour>()
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("scaleMode", &Canvas::scaleMode)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("overlay", &Canvas::overlay)
        .op("Refresh", &Canvas::refresh);
}

} // namespace engine
