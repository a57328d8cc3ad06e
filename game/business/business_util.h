// Small helpers the business's components share: the log line for a missing authored
// reference, the "{0} {1}" texts of the phone app, switching optional objects on and off, and
// the live saved data (the mails and the bag) of the published data holder.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/business/game_data.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Component;
class Text;
} // namespace engine

namespace game {

using MailList = std::vector<std::shared_ptr<CustomerOrderData>>;
using SupplierOrderList = std::vector<std::shared_ptr<SupplierOrderData>>;

// "DrugSupplier on City/Supplier: BagItemPrefab is not set; <consequence>" as a warning.
void logMissing(const engine::Component& owner, std::string_view field, std::string_view consequence);

// Replaces {0}, {1}, ... with the arguments; other text, unknown places included, stays as it is.
std::string formatBraces(std::string_view format, std::initializer_list<std::string> args);

// Shows or hides an authored object; an unset one is skipped.
void setShown(const engine::Ref<engine::GameObject>& object, bool shown);
void setShown(engine::GameObject* object, bool shown);
// Sets a label's text; an unset label is skipped.
void setLabel(engine::Text* label, const std::string& text);

// The published data holder's live data, its mail list and its bag; null (with one error line
// per run) when no data holder is loaded.
GameData* liveGameData();
MailList* liveMails();
SupplierOrderList* liveBag();

} // namespace game
