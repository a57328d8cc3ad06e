// The data holder's creation, saving and loading, and its registration for scene files and
// scripts ("#DataManager.Data.DataContainerList.Container[0]").
#include "game/business/data_manager.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/business/save_load_data.h"

namespace game {

engine::Ref<DataManager> DataManager::instance_;

DataManager* DataManager::Instance() {
    if (!instance_ && engine::Engine::hasCurrent())
        instance_ = engine::Engine::current().findObjectOfType<DataManager>();
    return instance_.get();
}

void DataManager::awake() {
    if (instance_ && instance_.get() != this) {
        gameObject().engine().destroy(&gameObject());
        return;
    }
    instance_ = this;
    gameObject().engine().markPersistent(gameObject());

    const bool hadFile = SaveLoadData::PathTaken();
    if (hadFile || SaveLoadData::BackupCheck()) {
        if (auto loaded = SaveLoadData::LoadData()) {
            Data = std::move(loaded);
            engine::Log::info("Load From file");
            return;
        }
        // The unreadable file has been moved aside and warned about; the authored data stay in
        // use and the next save writes a fresh file.
        if (hadFile)
            return;
    }
    SaveLoadData::SaveData(*Data);
    engine::Log::info("Default");
}

void DataManager::Save() {
    if (Data)
        SaveLoadData::SaveData(*Data);
}

void DataManager::Load() {
    // Without a file the holder keeps its data: every caller reads Data unguarded.
    if (auto loaded = SaveLoadData::LoadData())
        Data = std::move(loaded);
}

void DataManager::SaveAndLoad() {
    Save();
    Load();
}

KARVOSSA_REFLECT(DataManager) {
    engine::reflect::Class<DataManager>("DataManager")
        .base<engine::Behaviour>()
        .field("Data", &DataManager::Data)
        .op("Save", &DataManager::Save)
        .op("Load", &DataManager::Load)
        .op("SaveAndLoad", &DataManager::SaveAndLoad);
}

} // namespace game
