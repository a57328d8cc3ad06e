// AnimationEventTriggers: relays the animation events of a clip (by their callback name) to
// authored events. Its small record, the Qv framework's AnimationEvents entry, lives here
// beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

#include <string>
#include <vector>

namespace Qv {

struct AnimationEvents {
    std::string EventCallBack;
    engine::Event OnEventCallBack;
};

} // namespace Qv

namespace game {

class AnimationEventTriggers : public engine::Behaviour {
public:
    std::vector<Qv::AnimationEvents> AnimationCallBacks;
    void EventTrigger(std::string str);
};

} // namespace game
