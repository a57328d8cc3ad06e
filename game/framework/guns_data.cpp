/*
 * Registers the fields of GunsData for reflection; the function-local static makes repeated calls
 * to registerGunsData do the work only once.
 */
#include "game/framework/guns_data.h"

#include "engine/reflect/reflect.h"

namespace game {

void registerGunsData() {
    static const bool registered = [] {
        engine::reflect::Record<GunsData>("GunsData")
            .field("MainBtn", &GunsData::MainBtn)
            .field("GunsBtn", &GunsData::GunsBtn);
        return true;
    }();
    (void)registered;
}

KARVOSSA_REFLECT(GunsData) {
    registerGunsData();
}

} // namespace game
