// A tween authored in a scene file on the object it animates, under an id: the dialogue box
// carries "IsOpen" and "IsClose" and is opened and closed by restarting them. The tween is
// made when the object wakes; with autoPlay off it waits, paused, for Play or Restart.
// Restart also makes the tween again when it was freed after completing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

#include <string>

namespace engine {

enum class TweenAnimationType {
    Move,
    LocalMove,
    AnchorMove,
    Rotate,
    LocalRotate,
    Scale,
    PunchScale,
    Fade,
    Color,
    Value
};

class TweenAnimation final : public Behaviour {
public:
    std::string id;
    TweenAnimationType animationType = TweenAnimationType::Move;
    Vec3 endValueV3{0.0f};      // moves, scales, punches; rotations as Euler degrees
    float endValueFloat = 0.0f; // fades, slider values
    Color endValueColor = Color::white();
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool isRelative = false;
    bool isFrom = false; // from the end value to the current one
    bool autoPlay = true;
    bool autoKill = true;
    bool useRealTime = false;
    bool snapping = false;
    int vibrato = 10;
    float elasticity = 1.0f;
    Event onComplete;

    void play();
    void pause();
    void restart();
    void complete();
    void kill();
    // The tweens with this id among the tween animations of this object.
    void restartById(const std::string& tweenId);
    void playById(const std::string& tweenId);
    void pauseById(const std::string& tweenId);

    Tween tween() const { return tween_; }

    void awake() override;
    void onDestroy() override;

private:
    bool create();
    // The tween of the animation type on this object; inactive when nothing here fits it.
    Tween makeTween();
    Tween tween_;
};

} // namespace engine
