// Drawn interface elements: the Graphic base (colour, whether it takes touches) and the two
// widgets the game draws with, Text (plain or rich) and Image (colour, sprite, fill amount).
// Rendering belongs to the renderer; these hold what it draws and what the event system
// hit-tests.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct TextRun;

class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    Graphic() = default;
    // Copies of templates copy the authored values, never the cached layout of the source.
    Graphic& operator=(const Graphic& other);

    RectTransform* rectTransform() const;
    // The colour's alpha times the alpha of the fade groups above.
    float effectiveAlpha() const;
    // The element's rect in screen pixels, cached until its Transform or rect changes.
    const Rect& screenRect() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    mutable Rect rect_;
    mutable std::uint64_t rectChange_ = ~0ull;
    mutable std::uint32_t rectVersion_ = ~0u;
    mutable Ref<RectTransform> rectOwner_;
};

// Where a text's lines sit in its rect (the renderer's text anchors, in the same order).
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text final : public Graphic {
public:
    std::string text;
    bool richText = true;
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::MiddleCenter;

    // The text as shown, tags removed when rich text is on.
    std::string plainText() const;
    std::vector<TextRun> runs() const;
};

class Image final : public Graphic {
public:
    std::string sprite; // sprite asset name; empty draws the plain colour
    float fillAmount = 1.0f;
};

} // namespace engine
