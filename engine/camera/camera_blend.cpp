/*
 * Turns the progress of a camera blend into the weight of the incoming camera, with a fixed
 * polynomial for each built-in style and a key curve for the custom one. Progress is made finite
 * and clamped before a style sees it. No state is kept between calls, so weights can be asked for
 * in any order.
 */
#include "engine/camera/camera_blend.h"

#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

namespace {

// Piecewise-linear curve through keys sorted by progress (the authored order is not trusted).
float evaluateCurve(std::vector<Vec2> keys, float t) {
    if (keys.empty())
        return t;
    // This sorts a copy, so the definition keeps its authored order. Stability lets two keys at
    // one progress form a step: with (0.5, 0.2) before (0.5, 0.8), t = 0.5 gives 0.2 and anything
    // just past it starts from 0.8.
    std::stable_sort(keys.begin(), keys.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    if (t <= keys.front().x)
        return keys.front().y;
    if (t >= keys.back().x)
        return keys.back().y;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Vec2 a = keys[i - 1];
        const Vec2 b = keys[i];
        if (t <= b.x) {
            const float span = b.x - a.x;
            return span > 0.0f ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
        }
    }
    return keys.back().y;
}

} // namespace

float CameraBlendDefinition::weightAt(float progress) const {
    // A progress that is not finite counts as a finished blend.
    const float t = clamp01(isFinite(progress) ? progress : 1.0f);
    // The curved styles are cubic Hermite segments from 0 to 1 that differ in their end slopes:
    // a zero slope is a soft end, a slope of 2 a hard one.
    switch (style) {
    case CameraBlendStyle::Cut:
        return 1.0f;
    case CameraBlendStyle::Linear:
        return t;
    case CameraBlendStyle::EaseInOut:
        return t * t * (3.0f - 2.0f * t);
    case CameraBlendStyle::EaseIn:
        // The slope runs from 0 to 1, so halfway the weight is 0.375; EaseOut is the mirror image
        // with 0.625.
        return t * t * (2.0f - t);
    case CameraBlendStyle::EaseOut:
        return t * (1.0f + t - t * t);
    case CameraBlendStyle::HardIn:
        // The slope runs from 0 to 2 and halfway gives 0.25; HardOut mirrors it with 0.75.
        return t * t;
    case CameraBlendStyle::HardOut:
        return t * (2.0f - t);
    case CameraBlendStyle::Custom:
        return evaluateCurve(customCurve, t);
    }
    // Reached only by a style value outside the enumerators, which then blends linearly.
    return t;
}

KARVOSSA_REFLECT(CameraBlendDefinition) {
    // These numbers repeat the enumerators' implicit values, so reordering the enum means changing
    // them too.
    reflect::Enum<CameraBlendStyle>("CameraBlendStyle", {{"Cut", 0},
                                                         {"EaseInOut", 1},
                                                         {"EaseIn", 2},
                                                         {"EaseOut", 3},
                                                         {"HardIn", 4},
                                                         {"HardOut", 5},
                                                         {"Linear", 6},
                                                         {"Custom", 7}});
    reflect::Record<CameraBlendDefinition>("CameraBlendDefinition")
        .field("style", &CameraBlendDefinition::style)
        .field("time", &CameraBlendDefinition::time)
        .field("customCurve", &CameraBlendDefinition::customCurve);
}

} // namespace engine
