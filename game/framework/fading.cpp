#include "game/framework/fading.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/fade_group.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"

namespace game {

using namespace engine;

Ref<Fading> Fading::s_instance;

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
    co_await waitSeconds(wait);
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
        f->alpha = moveTowards(f->alpha, target, speed * Time::deltaTime());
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
