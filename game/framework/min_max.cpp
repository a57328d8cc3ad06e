#include "game/framework/min_max.h"

#include "engine/reflect/reflect.h"

namespace game {

void registerMinMax() {
    static const bool registered = [] {
        engine::reflect::Record<MinMax>("MinMax").field("min", &MinMax::min).field("max", &MinMax::max);
        return true;
    }();
    (void)registered;
}

KARVOSSA_REFLECT(MinMax) {
    registerMinMax();
}

} // namespace game
