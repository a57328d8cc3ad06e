// The saved records of the drug business: mail orders, purchase records, the mail list, the bag and
// the root that holds both. Records are reference objects: several holders point at one record and
// see each other's changes, so lists hold shared pointers and the save file keeps that sharing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {

// Stored as a 32-bit integer; values outside the named ones survive a save and a load unchanged.
enum class DrugItems : std::int32_t {
    Marijuana = 0,
    BathSalt = 1,
    Herion = 2,
};

// The enumerator's name as labels show it; an unnamed value shows its number.
std::string drugItemName(DrugItems item);

// One mail order.
struct CustomerOrderData {
    bool IsComplete = false;
    std::int32_t Index = 0;
    std::int32_t QuantityOfItemCustomerWants = 1;
    DrugItems drugType = DrugItems::Marijuana;
};

// One purchase record; bag entries are purchase records too.
struct SupplierOrderData {
    DrugItems ItemDrug = DrugItems::Marijuana;
    std::int32_t QuantityOfItemPlayerWants = 0;
    std::int32_t UserOwnedItemQuantity = 0;
    std::int32_t Price = 2;
};

// The saved mail list, newest first.
struct DrugItemDataContain {
    std::int32_t TotalMailsCounter = 0;
    std::vector<std::shared_ptr<CustomerOrderData>> Container;
};

// The saved bag: at most one entry per drug type, in the order of first collection.
struct PlayerOwnedDrugItems {
    std::vector<std::shared_ptr<SupplierOrderData>> PlayerOwnedItems;
};

// The root of the saved graph. A new root holds an empty mail list and an empty bag.
struct GameData {
    std::shared_ptr<DrugItemDataContain> DataContainerList = std::make_shared<DrugItemDataContain>();
    std::shared_ptr<PlayerOwnedDrugItems> PlayerOwnedItemsContainer =
        std::make_shared<PlayerOwnedDrugItems>();
};

} // namespace game
