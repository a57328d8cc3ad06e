/*
 * Runs the mission HUD: it shows the result and pause panels, fades and locks the controls, and
 * moves between scenes. Focus sets the wanted state, and TickUpdate, called through the game
 * manager's list while the component is enabled, moves the alphas towards it. Restart, Next and
 * random store an activity number in Prefs and then load its scene through SceneDataHandler; these
 * and the direct scene loads end in loadRoutine. Panels stop game time with a time scale of 0, and
 * resumeGame or loadRoutine sets it back to 1.
 */
#include "game/framework/ui_manager.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/framework/activity_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"
#include "game/framework/player_control.h"
#include "game/framework/scene_data_handler.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"

#include <cmath>
#include <cstdio>

namespace game {

using namespace engine;

Ref<UIManager> UIManager::s_instance;

UIManager* UIManager::Instance() {
    return registeredOrFound(s_instance);
}

void UIManager::awake() {
    // A later manager leaves the reference alone while the first is alive, and onDestroy clears it
    // only for the manager it points to.
    if (!s_instance)
        s_instance = this;
    // With the flag set, Init is left to the game manager's list; with it clear, start calls Init
    // itself. Testing the flag in both places keeps Init from being run by both routes.
    if (InitFromGameManager)
        if (GameManager* gm = GameManager::Instance())
            gm->m_InitAllBehavior =
                gm->m_InitAllBehavior + engine::CallbackList::entry(this, &UIManager::Init);
}

void UIManager::start() {
    if (!InitFromGameManager)
        Init();
    CurrentActivity = Prefs::getInt("Activity", 0);
}

void UIManager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void UIManager::onEnable() {
    AddUpdate();
}
void UIManager::onDisable() {
    RemoveUpdate();
}

void UIManager::AddUpdate() {
    if (GameManager* gm = GameManager::Instance())
        gm->m_TickUpdate = gm->m_TickUpdate + engine::CallbackList::entry(this, &UIManager::TickUpdate);
}

void UIManager::RemoveUpdate() {
    // The entry names the same object and method as the one AddUpdate added, so the two must be
    // changed together or the removal no longer matches.
    if (GameManager* gm = GameManager::Instance())
        gm->m_TickUpdate = gm->m_TickUpdate - engine::CallbackList::entry(this, &UIManager::TickUpdate);
}

void UIManager::TickUpdate() {
    // The controls fade in and out at one alpha unit per second of game time.
    const float target = isFocus ? 0.0f : 1.0f;
    // A frame of 0.02 s moves an alpha from 0.50 to 0.52, and a full fade takes one second. At
    // time scale 0 the step is 0, so the alphas hold still.
    const float step = Time::deltaTime();
    if (FadeGroup* g = ControlsGroup.get())
        g->alpha = moveTowards(g->alpha, target, step);
    if (FadeGroup* g = HUDIndicatorGroup.get())
        g->alpha = moveTowards(g->alpha, target, step);
}

void UIManager::Init() {
    // Starting from 0 lets TickUpdate fade the controls in, provided the HUD is not in focus.
    if (FadeGroup* g = ControlsGroup.get())
        g->alpha = 0.0f;
    if (Button* b = ActionButton.get())
        b->gameObject().setActive(false);
}

void UIManager::Focus(bool focus) {
    // TickUpdate reads this flag for its fade target, so the fade is gradual, while the loss of
    // player control and the lock on the group below take effect at once.
    isFocus = focus;
    if (GameManager* gm = GameManager::Instance())
        if (IPlayerControl* c = gm->playerControl())
            c->setCanControl(!focus);
    if (FadeGroup* g = ControlsGroup.get())
        g->interactable = !focus;
}

void UIManager::MissionComplete(int Coins) {
    // Game time stays stopped until loadRoutine or resumeGame sets the scale back to 1.
    Time::setTimeScale(0.0f);
    if (GameObject* p = MissionCompletePanel.get())
        p->setActive(true);
    if (Text* t = MissionRewardTxt.get())
        t->text = "X" + std::to_string(Coins);
    Focus(true);
}

void UIManager::MissionFailed() {
    Time::setTimeScale(0.0f);
    if (GameObject* p = MissionFailedPanel.get())
        p->setActive(true);
    Focus(true);
}

void UIManager::gamePause() {
    // Pausing does not call Focus, so resumeGame has only the time scale and the panel to restore.
    Time::setTimeScale(0.0f);
    if (GameObject* p = PausePanel.get())
        p->setActive(true);
    if (GameManager* gm = GameManager::Instance())
        gm->Ads();
}

void UIManager::resumeGame() {
    Time::setTimeScale(1.0f);
    if (GameObject* p = PausePanel.get())
        p->setActive(false);
}

void UIManager::Skip() {
    if (ActivityManager* am = ActivityManager::Instance())
        am->CurrentActivityComplete();
}

void UIManager::RateUs() {
    game::Ads::instance().openStorePage();
}

void UIManager::loadActivity(int activity) {
    // An activity without a scene has been logged by the lookup; no routine starts and the current
    // scene stays.
    if (auto scene = SceneDataHandler::lookup(activity, "UIManager"))
        startRoutine(loadRoutine(*scene));
}

void UIManager::Restart() {
    // CurrentActivity was read in start, so this replays the activity the scene began with even if
    // the stored number has changed since.
    Prefs::setInt("Activity", CurrentActivity);
    loadActivity(CurrentActivity);
}

void UIManager::Next() {
    // Progress is counted from the stored number, not from CurrentActivity. A stored 6 becomes 7
    // and loads activity 7; from 7 upwards the choice goes to random and the number no longer
    // climbs.
    const int stored = Prefs::getInt("Activity", 0);
    if (stored >= 7) {
        Log::info("Random");
        random();
        return;
    }
    Prefs::setInt("Activity", stored + 1);
    loadActivity(stored + 1);
}

void UIManager::random() {
    const int n = Random::global().range(0, 6);
    // Storing the pick makes the sequence carry on from it: after a pick of 3, Next loads 4.
    Prefs::setInt("Activity", n);
    loadActivity(n);
}

void UIManager::MainMenu() {
    startRoutine(loadRoutine("MainMenu"));
}

void UIManager::LoadScene(std::string str) {
    startRoutine(loadRoutine(std::move(str)));
}

float loadingBarValue(float loadProgress) {
    // A progress of 0.45 gives 0.5, and anything from 0.9 upwards gives a full bar.
    return clamp01(loadProgress / 0.9f);
}

std::string loadingBarLabel(float barValue) {
    char buf[32];
    // Rounds to a whole number, so 0.456 reads "46%"; the doubled percent sign prints a single
    // one.
    std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(barValue * 100.0f));
    return buf;
}

void showLoadingBar(Slider* bar, Text* label, float loadProgress) {
    const float v = loadingBarValue(loadProgress);
    if (bar)
        bar->setValue(v);
    if (label)
        label->text = loadingBarLabel(v);
}

// The scene name is taken by value because the routine outlives the call that started it, and a
// reference could dangle after the first wait.
Routine UIManager::loadRoutine(std::string scene) {
    if (FadeGroup* g = HUDIndicatorGroup.get())
        gameObject().engine().destroyImmediate(&g->gameObject());
    // A result or pause panel may have stopped game time; without this the next scene would begin
    // frozen.
    Time::setTimeScale(1.0f);
    if (GameObject* l = Loading.get())
        l->setActive(true);
    operation = SceneManager::instance().loadSceneAsync(scene, LoadSceneMode::Single);
    // Without an operation there is nothing to follow, and the loop below would dereference null.
    if (!operation)
        co_return;
    // Failure is tested as well as completion, so a load that fails cannot keep the routine
    // waiting for ever. The bar is refreshed once a frame.
    while (!operation->isDone() && !operation->failed()) {
        showLoadingBar(LoadingSlider.get(), LoadingText.get(), operation->progress());
        co_await nextFrame();
    }
}

KARVOSSA_REFLECT(UIManager) {
    registerGunsData();
    reflect::Class<UIManager>("UIManager")
        .base<Behaviour>()
        .field("InitFromGameManager", &UIManager::InitFromGameManager)
        .field("ActionButton", &UIManager::ActionButton)
        .field("ControlsGroup", &UIManager::ControlsGroup)
        .field("HUDIndicatorGroup", &UIManager::HUDIndicatorGroup)
        .field("BloodImage", &UIManager::BloodImage)
        .field("PlayerControls", &UIManager::PlayerControls)
        .field("CarControls", &UIManager::CarControls)
        .field("CoolDownSlider", &UIManager::CoolDownSlider)
        .field("ProgressSlider", &UIManager::ProgressSlider)
        .field("ProgressSliderInsideTxt", &UIManager::ProgressSliderInsideTxt)
        .field("Controls", &UIManager::Controls)
        .field("gunsData", &UIManager::gunsData)
        .field("MissionRewardTxt", &UIManager::MissionRewardTxt)
        .field("MissionCompletePanel", &UIManager::MissionCompletePanel)
        .field("MissionFailedPanel", &UIManager::MissionFailedPanel)
        .field("PausePanel", &UIManager::PausePanel)
        .field("PlayerSlider", &UIManager::PlayerSlider)
        .field("SliderFillImage", &UIManager::SliderFillImage)
        .field("DriveBtn", &UIManager::DriveBtn)
        .field("Loading", &UIManager::Loading)
        .field("LoadingSlider", &UIManager::LoadingSlider)
        .field("LoadingText", &UIManager::LoadingText)
        .field("isFocus", &UIManager::isFocus)
        .field("CurrentActivity", &UIManager::CurrentActivity)
        .op("Init", &UIManager::Init)
        .op("Focus", &UIManager::Focus)
        .op("MissionComplete", &UIManager::MissionComplete)
        .op("MissionFailed", &UIManager::MissionFailed)
        .op("gamePause", &UIManager::gamePause)
        .op("resumeGame", &UIManager::resumeGame)
        .op("Skip", &UIManager::Skip)
        .op("RateUs", &UIManager::RateUs)
        .op("Restart", &UIManager::Restart)
        .op("Next", &UIManager::Next)
        .op("random", &UIManager::random)
        .op("MainMenu", &UIManager::MainMenu)
        .op("LoadScene", &UIManager::LoadScene);
}

} // namespace game
