// Names of the drug types.
#include "game/business/game_data.h"

namespace game {

std::string drugItemName(DrugItems item) {
    switch (item) {
    case DrugItems::Marijuana:
        return "Marijuana";
    case DrugItems::BathSalt:
        return "BathSalt";
    case DrugItems::Herion:
        return "Herion";
    }
    return std::to_string(static_cast<std::int32_t>(item));
}

} // namespace game
