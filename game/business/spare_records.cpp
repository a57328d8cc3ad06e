/*
 * Describes the spare records to the reflection system, pairing each field's name with its member;
 * it holds no game logic.
 */
#include "game/business/spare_records.h"

#include "engine/reflect/reflect.h"

namespace game {

namespace reflect = engine::reflect;

// Records held by others come before their holders: LevelData before EpisodeData, and
// WeaponSelectionData before WeaponCategoriesData before WeaponData. SpareRecords only labels this
// block; the header has no type of that name.
KARVOSSA_REFLECT(SpareRecords) {
    reflect::Record<CharacterData>("CharacterData")
        .field("CurrentCharacter", &CharacterData::CurrentCharacter);
    reflect::Record<PlayerData>("PlayerData").field("PlayerCoins", &PlayerData::PlayerCoins);
    // The flag is registered as "Unlock" here and in EpisodeData but as "unlock" in
    // WeaponSelectionData, each spelled as its member.
    reflect::Record<LevelData>("LevelData")
        .field("LevelSceneName", &LevelData::LevelSceneName)
        .field("Unlock", &LevelData::Unlock);
    reflect::Record<EpisodeData>("EpisodeData")
        .field("EpisodeTotalLevel", &EpisodeData::EpisodeTotalLevel)
        .field("Unlock", &EpisodeData::Unlock)
        .field("m_LevelData", &EpisodeData::m_LevelData);
    reflect::Record<WeaponSelectionData>("WeaponSelectionData")
        .field("Name", &WeaponSelectionData::Name)
        .field("unlock", &WeaponSelectionData::unlock);
    reflect::Record<WeaponCategoriesData>("WeaponCategoriesData")
        .field("Weapon", &WeaponCategoriesData::Weapon);
    reflect::Record<WeaponData>("WeaponData")
        .field("CurrentLightWeapon", &WeaponData::CurrentLightWeapon)
        .field("CurrentHeavyWeapon", &WeaponData::CurrentHeavyWeapon)
        .field("CurrentRangedWeapon", &WeaponData::CurrentRangedWeapon)
        .field("m_Weapons", &WeaponData::m_Weapons);
    reflect::Record<DrugItem>("DrugItem")
        .field("QuantityOfItemCustomerWants", &DrugItem::QuantityOfItemCustomerWants)
        .field("drugType", &DrugItem::drugType)
        .field("Image", &DrugItem::Image)
        .field("UserOwnedItemQuantity", &DrugItem::UserOwnedItemQuantity);
}

} // namespace game
