// GameData dumps and scenario graphs, kept line for line with save_interop.cs.
#include "tests/game/business_save/graph_dump.h"

#include <climits>
#include <memory>
#include <unordered_map>

namespace karvossa_test {
namespace {

using game::CustomerOrderData;
using game::DrugItems;
using game::SupplierOrderData;

// Builds one customer order on the heap. The pointer returned is what the dump numbers, so pushing
// the same pointer twice makes a shared record, while two calls with equal arguments make two.
std::shared_ptr<CustomerOrderData> mail(int index, DrugItems drug, int quantity, bool complete) {
    auto m = std::make_shared<CustomerOrderData>();
    m->Index = index;
    m->drugType = drug;
    m->QuantityOfItemCustomerWants = quantity;
    m->IsComplete = complete;
    return m;
}

std::shared_ptr<SupplierOrderData> entry(DrugItems drug, int wants, int owned, int price) {
    auto s = std::make_shared<SupplierOrderData>();
    s->ItemDrug = drug;
    s->QuantityOfItemPlayerWants = wants;
    s->UserOwnedItemQuantity = owned;
    s->Price = price;
    return s;
}

// Prints the record's number; true when it was met before and so needs no fields.
bool seen(std::unordered_map<const void*, int>& numbers, const void* record, std::string& out) {
    // The map's size is taken before the insertion, so the first record gets 0 and the next new
    // one 1. A record met again keeps the number it already had.
    auto [it, fresh] = numbers.try_emplace(record, static_cast<int>(numbers.size()));
    out += "#" + std::to_string(it->second);
    if (!fresh)
        out += "\n";
    return !fresh;
}

} // namespace

// One numbering map serves both lists, so bag records go on from the last mail number. For
// mailsScenario the four distinct mails take #0 to #3, and the bag then prints #4, #5 and #4
// again.
std::string dumpGameData(const game::GameData& data) {
    std::string out;
    std::unordered_map<const void*, int> numbers;
    if (!data.DataContainerList) {
        out += "DataContainerList null\n";
    } else {
        const auto& mails = data.DataContainerList->Container;
        out += "TotalMailsCounter " + std::to_string(data.DataContainerList->TotalMailsCounter) + "\n";
        out += "Container " + std::to_string(mails.size()) + "\n";
        for (std::size_t i = 0; i < mails.size(); ++i) {
            out += "  " + std::to_string(i) + " ";
            const auto& m = mails[i];
            // A null slot still prints its index but takes no number, so nulls shift list
            // positions and never record numbers.
            if (!m) {
                out += "null\n";
                continue;
            }
            // When the record is new, the line is left open and the fields follow on it; otherwise
            // seen has already ended it.
            if (seen(numbers, m.get(), out))
                continue;
            out += std::string(" IsComplete=") + (m->IsComplete ? "true" : "false") +
                   " Index=" + std::to_string(m->Index) +
                   " QuantityOfItemCustomerWants=" + std::to_string(m->QuantityOfItemCustomerWants) +
                   " drugType=" + std::to_string(static_cast<int>(m->drugType)) + "\n";
        }
    }
    if (!data.PlayerOwnedItemsContainer) {
        out += "PlayerOwnedItemsContainer null\n";
    } else {
        const auto& bag = data.PlayerOwnedItemsContainer->PlayerOwnedItems;
        out += "PlayerOwnedItems " + std::to_string(bag.size()) + "\n";
        for (std::size_t i = 0; i < bag.size(); ++i) {
            out += "  " + std::to_string(i) + " ";
            const auto& s = bag[i];
            if (!s) {
                out += "null\n";
                continue;
            }
            if (seen(numbers, s.get(), out))
                continue;
            // The enum is printed as a number, so a value without a name still shows up in the
            // text.
            out += " ItemDrug=" + std::to_string(static_cast<int>(s->ItemDrug)) +
                   " QuantityOfItemPlayerWants=" + std::to_string(s->QuantityOfItemPlayerWants) +
                   " UserOwnedItemQuantity=" + std::to_string(s->UserOwnedItemQuantity) +
                   " Price=" + std::to_string(s->Price) + "\n";
        }
    }
    return out;
}

game::GameData mailsScenario() {
    game::GameData g;
    auto& mails = g.DataContainerList->Container;
    auto& bag = g.PlayerOwnedItemsContainer->PlayerOwnedItems;
    // The same pointer goes in at slots 0 and 3, so the dump shows slot 3 as a bare "#0".
    auto shared = mail(6, DrugItems::Herion, 3, false);
    mails.push_back(shared);
    mails.push_back(mail(5, DrugItems::BathSalt, 1, true));
    mails.push_back(nullptr);
    mails.push_back(shared);
    // Both ends of the int range and drug value 7 check that numbers pass through unchanged.
    mails.push_back(mail(INT_MAX, static_cast<DrugItems>(7), INT_MIN, false));
    // Slots 5 and 6 make a run of two nulls, while the null at slot 2 stands alone, so both shapes
    // occur in the list.
    mails.push_back(nullptr);
    mails.push_back(nullptr);
    mails.push_back(mail(-1, DrugItems::Marijuana, 0, true));
    // The counter differs on purpose from the list's 8 slots: a loader that derived it from the
    // list would be caught.
    g.DataContainerList->TotalMailsCounter = 6;
    auto weed = entry(DrugItems::Marijuana, 0, 12, 2);
    bag.push_back(weed);
    bag.push_back(entry(DrugItems::Herion, 4, 0, 9));
    bag.push_back(weed);
    return g;
}

game::GameData benchScenario() {
    game::GameData g;
    // The fields repeat on cycles of 3, 5 and 4, so neighbouring mails differ. The first one, i =
    // 1000, gets drug 1, quantity 1 and is complete; i = 999 gets drug 0, quantity 5 and is not.
    for (int i = 1000; i >= 1; --i)
        g.DataContainerList->Container.push_back(
            mail(i, static_cast<DrugItems>(i % 3), 1 + i % 5, i % 4 == 0));
    g.DataContainerList->TotalMailsCounter = 1000;
    auto& bag = g.PlayerOwnedItemsContainer->PlayerOwnedItems;
    bag.push_back(entry(DrugItems::Marijuana, 0, 5, 2));
    bag.push_back(entry(DrugItems::BathSalt, 0, 3, 4));
    bag.push_back(entry(DrugItems::Herion, 0, 1, 8));
    return g;
}

} // namespace karvossa_test
