// On a cut-scene's object (beside its cut-scene player): switching the object on enters
// cut-scene mode, switching it off leaves it. Entering switches the cut-scene's own cameras
// on, hands the other characters to the cut-scene, shows the skip button if the cut-scene
// may be skipped, locks the HUD, pauses the background music, fires OnTimelineStart and hides
// the player's body; leaving undoes it all in the mirrored order and fires OnTimelineEnd.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

#include <vector>

namespace engine {
class GameObject;
}

namespace game {

class TimelineHandler;

class TimelineEvents : public engine::Behaviour {
public:
    bool SkipAble = false;
    engine::Ref<engine::GameObject> Cameras;
    std::vector<engine::Ref<TimelineHandler>> OtherCharacters;
    engine::Event OnTimelineStart;
    engine::Event OnTimelineEnd;

    void onEnable() override;
    void onDisable() override;

    void SetPlayerMesh(bool Status);

private:
    void enter();
    void leave();
};

} // namespace game
