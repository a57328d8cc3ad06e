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
    // An overlay authored under an object of the world (a hand-over panel on a character, a
    // laptop's screen on a desk) takes neither the holder's place, nor its turn, nor its size;
    // only a canvas meant as a panel in the world (overlay off) stands in its holder's space.
    if (const GameObject* holder = gameObject().parent(); holder && overlay) {
        const Vec3 hs = holder->transform().lossyScale();
        auto undo = [](float scale, float v) { return std::abs(scale) > 1e-6f ? v / scale : v; };
        transform().setRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
        transform().setLocalScale({undo(hs.x, s), undo(hs.y, s), undo(hs.z, 1.0f)});
        transform().setPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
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
        .field("overlay", &Canvas::overlay)
        .op("Refresh", &Canvas::refresh);
}

} // namespace engine
