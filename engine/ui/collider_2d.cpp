/*
 * Adds colliders to the UiSystem while they are enabled, and works out a box's screen rectangle
 * from its own size or, when that is zero, from the element's rect.
 */
#include "engine/ui/collider_2d.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Collider2D::onEnable() {
    gameObject().engine().subsystem<UiSystem>().addCollider(this);
}

void Collider2D::onDisable() {
    if (auto* ui = gameObject().engine().findSubsystem<UiSystem>())
        ui->removeCollider(this);
}

Rect BoxCollider2D::screenRect() const {
    const Transform& t = transform();
    const Vec3 s = t.lossyScale();
    // Mirrored elements have a negative scale, which would swap the rectangle's min and max.
    const Vec2 scale(std::abs(s.x), std::abs(s.y));
    // Both sides must be zero to take the element's rect.
    if (size.x == 0.0f && size.y == 0.0f) {
        if (const auto* rt = gameObject().getComponent<RectTransform>()) {
            Rect r = rt->screenRect();
            // The offset is in local units: 10 at scale 2 moves the rect 20 pixels.
            r.min += offset * scale;
            r.max += offset * scale;
            return r;
        }
    }
    const Vec3 c = t.transformPoint({offset.x, offset.y, 0.0f});
    const Vec2 half = size * 0.5f * scale;
    return {Vec2(c.x, c.y) - half, Vec2(c.x, c.y) + half};
}

KARVOSSA_REFLECT(Collider2D) {
    reflect::Class<Collider2D>("Collider2D")
        .base<Behaviour>()
        .field("isTrigger", &Collider2D::isTrigger)
        .field("offset", &Collider2D::offset);
    reflect::Class<BoxCollider2D>("BoxCollider2D").base<Collider2D>().field("size", &BoxCollider2D::size);
}

} // namespace engine
