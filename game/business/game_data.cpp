// Names of the drug types, and the records' registration for scene files and scripts.
#include "game/business/game_data.h"

#include "engine/reflect/reflect.h"

namespace game {

// The codec casts whatever Int32 the file holds to DrugItems without a range check, so an item
// here may be none of the three named ones.
std::string drugItemName(DrugItems item) {
    switch (item) {
    case DrugItems::Marijuana:
        return "Marijuana";
    case DrugItems::BathSalt:
        return "BathSalt";
    case DrugItems::Herion:
        return "Herion";
    }
    // Reached by unnamed values alone, since each case returns; a stored 7 comes out as the text
    // 7.
    return std::to_string(static_cast<std::int32_t>(item));
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(GameData) {
    // The numbers are written out by hand and have to agree with the enumerators in the header.
    reflect::Enum<DrugItems>("DrugItems", {{"Marijuana", 0}, {"BathSalt", 1}, {"Herion", 2}});
    reflect::Record<CustomerOrderData>("CustomerOrderData")
        .field("IsComplete", &CustomerOrderData::IsComplete)
        .field("Index", &CustomerOrderData::Index)
        .field("QuantityOfItemCustomerWants", &CustomerOrderData::QuantityOfItemCustomerWants)
        .field("drugType", &CustomerOrderData::drugType);
    reflect::Record<SupplierOrderData>("SupplierOrderData")
        .field("ItemDrug", &SupplierOrderData::ItemDrug)
        .field("QuantityOfItemPlayerWants", &SupplierOrderData::QuantityOfItemPlayerWants)
        .field("UserOwnedItemQuantity", &SupplierOrderData::UserOwnedItemQuantity)
        .field("Price", &SupplierOrderData::Price);
    reflect::Record<DrugItemDataContain>("DrugItemDataContain")
        .field("TotalMailsCounter", &DrugItemDataContain::TotalMailsCounter)
        .field("Container", &DrugItemDataContain::Container);
    reflect::Record<PlayerOwnedDrugItems>("PlayerOwnedDrugItems")
        .field("PlayerOwnedItems", &PlayerOwnedDrugItems::PlayerOwnedItems);
    // The records run from the leaves to the root, so a type that a field points to is registered
    // above the record holding it.
    reflect::Record<GameData>("GameData")
        .field("DataContainerList", &GameData::DataContainerList)
        .field("PlayerOwnedItemsContainer", &GameData::PlayerOwnedItemsContainer);
}

} // namespace game
