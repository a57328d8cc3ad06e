// The full-screen fade panel of the controller scene: fades out (or in) after a wait and
// raises OnFadeEnd when it is there. FadeCall (fade_call.h) starts a fade from authored events.
// The wait and the fade follow game time, except while the game is frozen (time scale 0): then
// they go on in real time, so a mission ending under the level-start fade still shows its panel.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class FadeGroup;
}

namespace game {

// The value is also the fade's target alpha.
enum class FadingMode { FadeOut = 0, FadeIn = 1 };

class Fading : public engine::Behaviour {
public:
    static Fading* Instance();

    bool InitFromGameManager = true;
    engine::Ref<engine::FadeGroup> Fader;
    bool FadeOutOnLoad = false;
    engine::Event OnFadeEnd;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void Init();
    void DoFading(FadingMode Mode, float Speed, float wait);
    void DoFadingDo();

private:
    engine::Routine fade(FadingMode mode, float speed, float wait);
    engine::RoutineHandle running_;
    static engine::Ref<Fading> s_instance;
};

} // namespace game
