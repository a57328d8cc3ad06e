/*
 * Supplies the opacity, screen rect and text runs of drawn interface elements. The rect is cached
 * in mutable members and recomputed when the Transform's change count or the RectTransform's
 * version differs from the stored one. Enabling, disabling and destroying an element mark the
 * UiSystem's order dirty.
 */
#include "engine/ui/graphic.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_system.h"

namespace engine {

Graphic& Graphic::operator=(const Graphic& other) {
    Behaviour::operator=(other);
    color = other.color;
    raycastTarget = other.raycastTarget;
    // The copy must look up its own RectTransform, or it would go on reporting the source's rect.
    // The reset change count makes the next query recompute.
    rectOwner_ = nullptr;
    rectChange_ = ~0ull;
    return *this;
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().getComponent<RectTransform>();
}

float Graphic::effectiveAlpha() const {
    // The colour's alpha is clamped before the groups apply: an alpha of 2 under a group of 0.5
    // gives 0.5, not 1.
    return clamp01(color.a) * FadeGroup::alphaAt(gameObject());
}

const Rect& Graphic::screenRect() const {
    const RectTransform* rt = rectOwner_.get();
    if (!rt) {
        rectOwner_ = rectTransform();
        rt = rectOwner_.get();
        if (!rt) {
            rect_ = {};
            return rect_;
        }
    }
    const std::uint64_t change = transform().changeCount();
    // Both counters are needed: moving the Transform directly leaves the version as it was, and a
    // resize can leave the Transform untouched.
    if (change != rectChange_ || rt->version() != rectVersion_) {
        rect_ = rt->screenRect();
        rectChange_ = change;
        rectVersion_ = rt->version();
    }
    return rect_;
}

void Graphic::onEnable() {
    rectOwner_ = nullptr;
    gameObject().engine().subsystem<UiSystem>().markOrderDirty();
}

void Graphic::onDisable() {
    rectOwner_ = nullptr;
    // Unlike onEnable, this accepts that there may be no UiSystem to tell.
    if (auto* ui = gameObject().engine().findSubsystem<UiSystem>())
        ui->markOrderDirty();
}

void Graphic::onDestroy() {
    if (auto* ui = gameObject().engine().findSubsystem<UiSystem>())
        ui->markOrderDirty();
}

std::string Text::plainText() const {
    return richText ? stripRichText(text) : text;
}

std::vector<TextRun> Text::runs() const {
    if (richText)
        return parseRichText(text, color, fontSize);
    // Plain text gives one run even when empty, whereas the rich path returns no runs for an empty
    // string.
    TextRun r;
    r.text = text;
    r.color = color;
    r.size = fontSize;
    return {r};
}

KARVOSSA_REFLECT(Graphic) {
    reflect::Class<Graphic>("Graphic")
        .base<Behaviour>()
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget);
    reflect::Enum<TextAlignment>("TextAlignment",
                                 {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                                  {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                                  {"LowerRight", 8}});
    reflect::Class<Text>("Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("richText", &Text::richText)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment);
    reflect::Class<Image>("Image")
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("fillAmount", &Image::fillAmount);
}

} // namespace engine
