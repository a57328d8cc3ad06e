// The holder of the business's saved data. One instance survives scene loads; a holder that
// arrives with a later scene removes itself. On creation it loads the save file, or writes its
// authored data as the first save when there is none.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/business/game_data.h"

#include <memory>

namespace game {

class DataManager : public engine::Behaviour {
public:
    // The live data; its starting value is authored with the component.
    std::shared_ptr<GameData> Data = std::make_shared<GameData>();

    // The published holder; when none is published or it is gone, the first one found in the
    // loaded scenes becomes the published one.
    static DataManager* Instance();

    void Save();
    // Replaces Data with what the file holds; keeps Data when the file yields nothing.
    void Load();
    void SaveAndLoad();

    void awake() override;

private:
    static engine::Ref<DataManager> instance_;
};

} // namespace game
