/*
 * Turns linear progress into eased progress. evaluateEase picks a formula by curve; the bounce and
 * elastic curves share two helpers, outBounce and outElastic, whose In and InOut forms are
 * mirrored from the Out form, so changing a helper changes three curves. The closing block
 * registers the curve names with their enum numbers.
 */
#include "engine/tween/ease.h"

#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
// Sets how far the back curves overshoot: InBack dips to about -0.1 near t = 0.42 before it rises.
constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, joined where they reach 1. Since n is d squared, the first
// gives 1 at t = 1/d, and the second gives 0.25 + 0.75 = 1 at t = 2/d.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d)
        return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float outElastic(float t) {
    // Pins the ends: at t = 1 the formula below would give about 1.0005.
    if (t <= 0.0f || t >= 1.0f)
        return t <= 0.0f ? 0.0f : 1.0f;
    const float period = 0.3f;
    // The quarter-period shift starts the sine at -1, so the curve leaves from 1 - 1 = 0.
    return std::pow(2.0f, -10.0f * t) * std::sin((t - period / 4.0f) * (2.0f * kPi) / period) + 1.0f;
}
} // namespace

float evaluateEase(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InBounce:
        // Mirrored in time and value: In(t) = 1 - Out(1 - t).
        return 1.0f - outBounce(1.0f - t);
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::InOutBounce:
        // The In form squeezed into 0..0.5, then the Out form into 0.5..1; both give 0.5 at the
        // middle.
        return t < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * t)) / 2.0f
                        : (1.0f + outBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InElastic:
        return 1.0f - outElastic(1.0f - t);
    case Ease::OutElastic:
        return outElastic(t);
    case Ease::InOutElastic:
        return t < 0.5f ? (1.0f - outElastic(1.0f - 2.0f * t)) / 2.0f
                        : (1.0f + outElastic(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InBack:
        return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        const float u = t - 1.0f;
        return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
        const float c = kBack * 1.525f;
        return t < 0.5f
                   ? (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c)) / 2.0f
                   : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (t * 2.0f - 2.0f) + c) + 2.0f) / 2.0f;
    }
    }
    // Reached when the value is none of the listed curves; it then acts as Linear.
    return t;
}

KARVOSSA_REFLECT(Ease) {
    // These numbers must follow the declaration order of Ease.
    reflect::Enum<Ease>("Ease", {{"Linear", 0},
                                 {"InSine", 1},
                                 {"OutSine", 2},
                                 {"InOutSine", 3},
                                 {"InQuad", 4},
                                 {"OutQuad", 5},
                                 {"InOutQuad", 6},
                                 {"InCubic", 7},
                                 {"OutCubic", 8},
                                 {"InOutCubic", 9},
                                 {"InBounce", 10},
                                 {"OutBounce", 11},
                                 {"InOutBounce", 12},
                                 {"InElastic", 13},
                                 {"OutElastic", 14},
                                 {"InOutElastic", 15},
                                 {"InBack", 16},
                                 {"OutBack", 17},
                                 {"InOutBack", 18}});
}

} // namespace engine
