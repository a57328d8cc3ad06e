// The root of an interface: a canvas laid over the screen with a reference size of 1280×720,
// scaled to the screen by matching its height (by default), or so that the whole reference
// rect always fits (Expand) or always fills it (Shrink). The canvas object's Transform is
// placed at the screen centre, unrotated and scaled by the scale factor, so everything under
// it has its world position in screen pixels.
//
// A screen-space canvas (the default) stays on the screen wherever it sits in the hierarchy:
// a hand-over panel under a supplier who stands turned round is not turned, moved or scaled
// with the supplier (an overlay, the default). Its pose is pinned again whenever its parent
// moves. Only a canvas with overlay off is a panel in the world, placed in its holder's space.
// Canvases draw, and take touches, in sortingOrder; a nested canvas with its own sortingOrder
// draws as a canvas of its own (a pause panel above the rest of the HUD).
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

#include <cstdint>

namespace engine {

class RectTransform;

enum class CanvasScaleMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas final : public Behaviour {
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    CanvasScaleMode scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 1.0f; // 0 matches the width, 1 the height
    int sortingOrder = 0;
    bool overlay = true;

    // Screen pixels per reference unit.
    float scaleFactor() const;
    // Lays the canvas over the screen again (the screen size is the engine's).
    void refresh();
    // Puts a screen-space root canvas back on the screen when its parents moved it; cheap
    // when nothing moved. The event system calls it before hit tests and before drawing.
    void keepOnScreen();
    bool isRootCanvas() const;
    RectTransform& rectTransform();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void pin();
    std::uint64_t pinnedParentChange_ = ~0ull;
    int pinnedWidth_ = -1, pinnedHeight_ = -1;
};

} // namespace engine
