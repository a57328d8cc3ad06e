// A text that authored events can write, also from another scene: a mission's failure event
// names the reason on the HUD's failed panel ("You were knocked out"). A TextRelay with a Text
// (its Target, or the first Text on its object) shows what is written; one without a Text, in
// the level, forwards to the shown relay of the same Channel. The text goes blank again when its
// object is switched off, so a reason never carries over to a later panel that names none.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

#include <string>

namespace game {

class TextRelay : public engine::Behaviour {
public:
    std::string Channel;
    engine::Ref<engine::Text> Target; // the text shown; the first Text on this object when empty
    bool ClearOnDisable = true;

    void awake() override;
    void onDisable() override;
    void onDestroy() override;

    void SetText(std::string str);

private:
    engine::Text* target();
};

} // namespace game
