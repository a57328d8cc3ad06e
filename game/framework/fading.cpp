#include "game/framework/fading.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/fade_group.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"

namespace game {

using namespace engine;

Ref<Fading> Fading::s_instance;

namespace {

// A fade keeps game time, so that authored fades stay in step with the mission's routines. A
// game frozen behind a result or pause panel must not hold the screen covered and every touch
// blocked, though: while the time scale is 0, the fade goes on in real time.
float fadeDelta() {
    return Time::timeScale() > 0.0f ? Time::deltaTime() : Time::unscaledDeltaTime();
}

} // namespace

Fading* Fading::Instance() {
    return registeredOrFound(s_instance);
}

void Fading::awake() {
    if (!s_instance)
        s_instance = this;
    if (InitFromGameManager)
        if (GameManager* gm = GameManager::Instance())
            gm->m_InitAllBehavior = gm->m_InitAllBehavior + CallbackList::entry(this, &Fading::Init);
}

void Fading::start() {
    if (!InitFromGameManager)
        Init();
}

void Fading::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void Fading::Init() {
    if (FadeOutOnLoad)
        DoFading(FadingMode::FadeOut, 1.0f, 1.0f);
}

void Fading::DoFadingDo() {
    DoFading(FadingMode::FadeOut, 1.0f, 1.0f);
}

void Fading::DoFading(FadingMode Mode, float Speed, float wait) {
    running_.stop();
    running_ = startRoutine(fade(Mode, Speed, wait));
}

Routine Fading::fade(FadingMode mode, float speed, float wait) {
    FadeGroup* f = Fader.get();
    if (!f)
        co_return;
    f->blocksRaycasts = true;
    f->alpha = mode == FadingMode::FadeOut ? 1.0f : 0.0f;
    f->gameObject().setActive(true);
    // Held for `wait` seconds, and at least until the next frame.
    float held = 0.0f;
    do {
        co_await nextFrame();
        held += fadeDelta();
    } while (held < wait);
    const float target = mode == FadingMode::FadeOut ? 0.0f : 1.0f;
    for (;;) {
        f = Fader.get();
        if (!f)
            co_return;
        if (approximately(f->alpha, target)) {
            f->alpha = target;
            f->blocksRaycasts = false;
            OnFadeEnd.invoke();
            co_return;
        }
        f->alpha = moveTowards(f->alpha, target, speed * fadeDelta());
        co_await nextFrame();
    }
}

KARVOSSA_REFLECT(Fading) {
    reflect::Enum<FadingMode>("FadingMode", {{"FadeOut", 0}, {"FadeIn", 1}});
    reflect::Class<Fading>("Fading")
        .base<Behaviour>()
        .field("InitFromGameManager", &Fading::InitFromGameManager)
        .field("Fader", &Fading::Fader)
        .field("FadeOutOnLoad", &Fading::FadeOutOnLoad)
        .field("OnFadeEnd", &Fading::OnFadeEnd)
        .op("Init", &Fading::Init)
        .op("DoFadingDo", &Fading::DoFadingDo);
}

} // namespace game
