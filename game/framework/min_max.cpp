#include "game/framework/min_max.h"

#include "engine/core/random.h"
#include "engine/reflect/reflect.h"

namespace game {

float MinMax::RandomValue() const {
    return engine::Random::global().range(min, max);
}

float MinMax::Clamp(float value) const {
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

void registerMinMax() {
    static const bool registered = [] {
        // Files and dumps store the pair as min and max; Min and Max are their accessors in code.
        engine::reflect::Record<MinMax>("MinMax").field("min", &MinMax::min).field("max", &MinMax::max);
        return true;
    }();
    (void)registered;
}

KARVOSSA_REFLECT(MinMax) {
    registerMinMax();
}

} // namespace game
