// UIDrag: a row's drag. It remembers its home when it starts (the spawning screen enables it
// once the list has placed the row) and glides back there when released outside a zone that
// takes it.
#pragma once

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/business/idrag.h"

namespace game {

class UIDrag : public Idrag {
public:
    engine::Ref<Dropper> dropper; // the zone the element belongs to, if any
    engine::Vec3 DefaultPos{0.0f};

    void start() override;

    void OnBeginDrag(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;
    void OnEndDrag(const engine::PointerEventData& e) override;
    engine::Vec3 ReturnDefaultPosition() override;
    Dropper* ReturnDropper() override;
};

} // namespace game
