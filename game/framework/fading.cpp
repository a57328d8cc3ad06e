#include "game/framework/fading.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/fade_group.h"
#include "game/framework/activity.h"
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

void FadeCall::Fade() {
    if (Fading* f = Fading::Instance())
        f->DoFading(Mode, Speed, wait);
}

CallbackList EnvironmentSceneLoadManager::initi;
Ref<EnvironmentSceneLoadManager> EnvironmentSceneLoadManager::s_instance;

EnvironmentSceneLoadManager* EnvironmentSceneLoadManager::Instance() {
    return registeredOrFound(s_instance);
}

void EnvironmentSceneLoadManager::awake() {
    if (!s_instance)
        s_instance = this;
}

void EnvironmentSceneLoadManager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void EnvironmentSceneLoadManager::start() {
    Init();
}

void EnvironmentSceneLoadManager::Init() {
    activityManager = ActivityManager::Instance();
    startRoutine(loadRoutine("Controller"));
}

void EnvironmentSceneLoadManager::LoadScene(std::string str) {
    startRoutine(loadRoutine(std::move(str)));
}

void EnvironmentSceneLoadManager::InitActivities() {
    if (ActivityManager* am = activityManager.get())
        am->Init();
    if (!initi.empty())
        initi.invoke();
}

Routine EnvironmentSceneLoadManager::loadRoutine(std::string scene) {
    Time::setTimeScale(1.0f);
    if (GameObject* l = Loading.get())
        l->setActive(true);
    operation = SceneManager::instance().loadSceneAsync(scene, LoadSceneMode::Additive);
    if (!operation)
        co_return;
    while (!operation->isDone() && !operation->failed())
        co_await nextFrame();
    while (!GameManager::Instance())
        co_await nextFrame();
    InitActivities();
    if (GameObject* l = Loading.get())
        l->setActive(false);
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
    reflect::Class<FadeCall>("FadeCall")
        .base<Behaviour>()
        .field("Mode", &FadeCall::Mode)
        .field("Speed", &FadeCall::Speed)
        .field("wait", &FadeCall::wait)
        .op("Fade", &FadeCall::Fade);
    reflect::Class<EnvironmentSceneLoadManager>("EnvironmentSceneLoadManager")
        .base<Behaviour>()
        .field("Loading", &EnvironmentSceneLoadManager::Loading)
        .field("activityManager", &EnvironmentSceneLoadManager::activityManager)
        .op("Init", &EnvironmentSceneLoadManager::Init)
        .op("LoadScene", &EnvironmentSceneLoadManager::LoadScene)
        .op("InitActivities", &EnvironmentSceneLoadManager::InitActivities);
}

} // namespace game
