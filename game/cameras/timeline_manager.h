// The cut-scene manager of the controller scene: which cut-scene plays, the HUD's skip button
// (whose only listener is the skip of the newest cut-scene), and cut-scene mode: the HUD in
// focus with player input off, the player's look-at IK off, the player's handler handing its
// animation to the cut-scene and the camera brain on smart update. TimelineEvents switch the
// mode on and off as a cut-scene's object is switched on and off. In cut-scene mode the
// controls table's "CutScene" context is in force: its keys skip and pause.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timeline/timeline_player.h"

namespace engine {
class Button;
class GameObject;
class LookAtIK;
} // namespace engine

namespace game {

class TimelineHandler;

class TimelineManager : public engine::Behaviour {
public:
    // The registered instance; no scene search.
    static TimelineManager* Instance();

    bool InitFromGameManager = true;
    engine::Ref<engine::Button> SkipButton;
    // Shown in cut-scene mode, whether or not the cut-scene may be skipped: the HUD's own pause
    // button sits among the controls, which are locked meanwhile.
    engine::Ref<engine::GameObject> PauseButton;
    engine::Ref<TimelineHandler> Player;
    engine::Ref<engine::LookAtIK> LIK;

    // The cut-scene last started, or last switched on with its TimelineEvents.
    engine::Ref<engine::TimelinePlayer> CurrentTimeline() const { return current_; }
    bool IsTimelinePlaying() const { return playing_; }

    void awake() override;
    void start() override;
    void onDestroy() override;

    void Init();
    void PlayFromTimelines(engine::TimelinePlayer* m_Director);
    void SkipCutscene();
    void SkipButtonHandler(bool skiable);
    void isTimeLine(bool status);

    // A cut-scene switched on without PlayFromTimelines becomes the current one.
    void setCurrent(engine::TimelinePlayer* director) { current_ = director; }

    // The skip lands this far before a cut-scene's end, which then plays out normally.
    static constexpr double kSkipLead = 0.1;
    // The controls table's context in force during cut-scenes.
    static constexpr const char* kControls = "CutScene";

private:
    void holdControls(bool on);

    engine::Ref<engine::TimelinePlayer> current_;
    bool playing_ = false;
    int inputContext_ = 0; // the "CutScene" controls, pushed while in cut-scene mode
    static engine::Ref<TimelineManager> s_instance;
};

} // namespace game
