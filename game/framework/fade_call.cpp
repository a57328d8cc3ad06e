/*
 * Hands the authored mode, speed and wait to the shared Fading instance; when there is none, the
 * call does nothing.
 */
#include "game/framework/fade_call.h"

#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void FadeCall::Fade() {
    if (Fading* f = Fading::Instance())
        f->DoFading(Mode, Speed, wait);
}

KARVOSSA_REFLECT(FadeCall) {
    reflect::Class<FadeCall>("FadeCall")
        .base<Behaviour>()
        .field("Mode", &FadeCall::Mode)
        .field("Speed", &FadeCall::Speed)
        .field("wait", &FadeCall::wait)
        .op("Fade", &FadeCall::Fade);
}

} // namespace game
