// The root of an interface: a canvas laid over the screen with a reference size of 1280×720,
// scaled to the screen by matching its height (by default). The canvas object's Transform is
// placed at the screen centre and scaled by the scale factor, so everything under it has its
// world position in screen pixels. Canvases draw, and take touches, in sortingOrder.
//
// A canvas that hangs under an object of the world is an overlay unless authored otherwise: an
// overlay lies over the screen, unturned, wherever its holder stands; a canvas with overlay off
// is a panel in the world, placed in its holder's space.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class RectTransform;

class Canvas final : public Behaviour {
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 1.0f; // 0 matches the width, 1 the height
    int sortingOrder = 0;
    bool overlay = true;

    // Screen pixels per reference unit.
    float scaleFactor() const;
    // Lays the canvas over the screen again (the screen size is the engine's).
    void refresh();
    bool isRootCanvas() const;
    RectTransform& rectTransform();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
