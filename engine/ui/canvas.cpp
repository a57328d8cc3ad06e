#include "engine/ui/canvas.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <cmath>

namespace engine {

float Canvas::scaleFactor() const {
    const Engine& e = gameObject().engine();
    const float w = static_cast<float>(e.screenWidth());
    const float h = static_cast<float>(e.screenHeight());
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || w <= 0.0f || h <= 0.0f)
        return 1.0f;
    const float m = clamp01(matchWidthOrHeight);
    const float logW = std::log2(w / referenceResolution.x);
    const float logH = std::log2(h / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * m);
}

bool Canvas::isRootCanvas() const {
    const GameObject* p = gameObject().parent();
    return !p || !p->getComponentInParent<Canvas>(true);
}

RectTransform& Canvas::rectTransform() {
    if (auto* r = gameObject().getComponent<RectTransform>())
        return *r;
    return gameObject().addComponent<RectTransform>();
}

void Canvas::refresh() {
    RectTransform& rt = rectTransform();
    if (!isRootCanvas())
        return;
    const Engine& e = gameObject().engine();
    const Vec2 screen(static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight()));
    const float s = scaleFactor();
    transform().setLocalScale({s, s, 1.0f});
    rt.setAnchors(Vec2(0.0f), Vec2(0.0f));
    rt.setPivot(Vec2(0.5f));
    rt.setSizeDelta(screen / s);
    rt.setAnchoredPosition(screen * 0.5f);
    // A canvas under a world object (a stall's hand-over panel) lies over the screen like any
    // other: it takes on neither the object's place nor its turn nor its scale.
    if (const GameObject* parent = gameObject().parent()) {
        const Vec3 ps = parent->transform().lossyScale();
        auto undo = [](float p) { return std::fabs(p) > 1e-6f ? 1.0f / p : 1.0f; };
        transform().setPositionAndRotation({screen.x * 0.5f, screen.y * 0.5f, 0.0f}, Quat(1, 0, 0, 0));
        transform().setLocalScale({s * undo(ps.x), s * undo(ps.y), undo(ps.z)});
    }
}

void Canvas::awake() {
    refresh();
}

void Canvas::onEnable() {
    // Under a world object that may have moved while the canvas was off.
    if (gameObject().parent())
        refresh();
    gameObject().engine().subsystem<UiSystem>().addCanvas(this);
}

void Canvas::onDisable() {
    if (auto* ui = gameObject().engine().findSubsystem<UiSystem>())
        ui->removeCanvas(this);
}

KARVOSSA_REFLECT(Canvas) {
    reflect::Class<Canvas>("Canvas")
        .base<Behaviour>()
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder)
        .op("Refresh", &Canvas::refresh);
}

} // namespace engine
