/*
 * Builds the log lines and label texts the business shares, switches optional objects, and hands
 * out the live saved data. liveMails() and liveBag() both go through liveGameData(), which finds
 * the data holder and fills in absent containers, so a caller gets either a usable list or null.
 * The pointers reach into the holder's current Data, which DataManager::Load() can replace, so
 * fetch them anew for each use instead of keeping them.
 */
#include "game/business/business_util.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "game/business/data_manager.h"

namespace game {

void logMissing(const engine::Component& owner, std::string_view field, std::string_view consequence) {
    std::string line = owner.typeName();
    line += " on ";
    line += owner.attached() ? owner.gameObject().path() : std::string("(no object)");
    line += ": ";
    line += field;
    line += " is not set";
    if (!consequence.empty()) {
        line += "; ";
        line += consequence;
    }
    engine::Log::warning(line);
}

// Works in one pass from left to right, and inserted arguments are not scanned again, so braces
// inside an argument stay as text. With the arguments "5" and "tea", "{0}g of {1}, {2}" becomes
// "5g of tea, {2}", because place 2 has no argument.
std::string formatBraces(std::string_view format, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '{') {
            const std::size_t close = format.find('}', i + 1);
            // Places are at most three digits: "{12}" is an argument, "{x}" and "{}" are text.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                std::size_t index = 0;
                bool digits = true;
                for (std::size_t k = i + 1; k < close; ++k) {
                    const char c = format[k];
                    if (c < '0' || c > '9') {
                        digits = false;
                        break;
                    }
                    // Builds the number digit by digit: "{12}" takes index from 0 to 1 and then to
                    // 12.
                    index = index * 10 + static_cast<std::size_t>(c - '0');
                }
                if (digits && index < args.size()) {
                    out += *(args.begin() + index);
                    i = close + 1;
                    continue;
                }
            }
        }
        // A brace that opens no valid place is copied alone and the scan goes on right behind it.
        // That way "{{0}" with the argument "a" still gives "{a".
        out += format[i];
        ++i;
    }
    return out;
}

void setShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    setShown(object.get(), shown);
}

void setShown(engine::GameObject* object, bool shown) {
    if (object)
        object->setActive(shown);
}

void setLabel(engine::Text* label, const std::string& text) {
    if (label)
        label->text = text;
}

GameData* liveGameData() {
    DataManager* holder = DataManager::Instance();
    if (!holder || !holder->Data) {
        static bool told = false;
        if (!told) {
            told = true;
            engine::Log::error("No DataManager is loaded: the mails and the bag of the drug business are "
                               "unavailable");
        }
        return nullptr;
    }
    GameData& data = *holder->Data;
    // A save written by hand may leave a part out; the business always works on whole data.
    if (!data.DataContainerList)
        data.DataContainerList = std::make_shared<DrugItemDataContain>();
    if (!data.PlayerOwnedItemsContainer)
        data.PlayerOwnedItemsContainer = std::make_shared<PlayerOwnedDrugItems>();
    return &data;
}

MailList* liveMails() {
    GameData* data = liveGameData();
    return data ? &data->DataContainerList->Container : nullptr;
}

SupplierOrderList* liveBag() {
    GameData* data = liveGameData();
    return data ? &data->PlayerOwnedItemsContainer->PlayerOwnedItems : nullptr;
}

} // namespace game
