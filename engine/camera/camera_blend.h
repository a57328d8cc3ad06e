// Blend definitions of the camera brain: how the view moves from one virtual camera to the
// next (style and duration), and the shape of each style as a weight over the blend's progress.
#pragma once

#include "engine/math/math.h"

#include <vector>

namespace engine {

enum class CameraBlendStyle { Cut, EaseInOut, EaseIn, EaseOut, HardIn, HardOut, Linear, Custom };

struct CameraBlendDefinition {
    CameraBlendStyle style = CameraBlendStyle::EaseInOut;
    float time = 2.0f; // seconds
    // Keys (progress 0..1, weight) of the Custom style, joined by straight segments and held flat
    // beyond the first and last key. An empty curve blends linearly.
    std::vector<Vec2> customCurve;

    // A blend that moves at once: the Cut style or no duration.
    bool isCut() const { return style == CameraBlendStyle::Cut || !(time > 0.0f); }
    // The weight of the incoming camera at this progress (clamped to 0..1). Every style starts
    // at 0 and ends at 1; a custom curve may leave that range in between.
    float weightAt(float progress) const;
};

} // namespace engine
