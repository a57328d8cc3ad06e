// Records the business declares beside its saved graph but that no behaviour uses: character,
// coins, levels and episodes, weapon choices, and the drug data asset. They are registered so
// that authored data naming them loads.
#pragma once

#include "game/business/game_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct CharacterData {
    std::int32_t CurrentCharacter = 0;
};

struct PlayerData {
    std::int32_t PlayerCoins = 0;
};

struct LevelData {
    std::string LevelSceneName;
    bool Unlock = false;
};

struct EpisodeData {
    std::int32_t EpisodeTotalLevel = 0;
    bool Unlock = false;
    std::vector<LevelData> m_LevelData; // EpisodeTotalLevel entries
};

struct WeaponSelectionData {
    std::string Name = "Weapon";
    bool unlock = false;
};

// Five weapons, the first one unlocked.
struct WeaponCategoriesData {
    std::vector<WeaponSelectionData> Weapon{
        {"Weapon", true}, {"Weapon", false}, {"Weapon", false}, {"Weapon", false}, {"Weapon", false}};
};

struct WeaponData {
    std::int32_t CurrentLightWeapon = 0;
    std::int32_t CurrentHeavyWeapon = 0;
    std::int32_t CurrentRangedWeapon = 0;
    std::vector<WeaponCategoriesData> m_Weapons{WeaponCategoriesData{}, WeaponCategoriesData{}};
};

// The data asset of one drug.
struct DrugItem {
    std::int32_t QuantityOfItemCustomerWants = 1;
    DrugItems drugType = DrugItems::Marijuana;
    std::string Image; // a sprite name
    std::int32_t UserOwnedItemQuantity = 0;
};

} // namespace game
