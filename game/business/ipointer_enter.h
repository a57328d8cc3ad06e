// IpointerEnter: writes the name of the element under a pointer that enters it to the log.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/pointer_events.h"

namespace game {

class IpointerEnter : public engine::Behaviour, public engine::PointerEnterHandler {
public:
    void onPointerEnter(const engine::PointerEventData& e) override;
};

} // namespace game
