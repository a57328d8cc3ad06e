// InfoController: forwards authored events to the mission objective panel (the Info that
// registered last), with or without unfolding it.
#pragma once

#include "engine/core/component.h"

#include <string>

namespace game {

class InfoController : public engine::Behaviour {
public:
    void SetInfoText(std::string str);
    void SetTextOnly(std::string str);
};

} // namespace game
