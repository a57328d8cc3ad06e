/*
 * Writes a string into this relay's own Text or, when it has none, hands it to another relay on
 * the same Channel that has one. Relays that find a text in awake join a shared list, which
 * SetText searches and onDestroy prunes.
 */
#include "game/framework/text_relay.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <vector>

namespace game {

using namespace engine;

namespace {
// The relays that show their text, in the order they woke.
std::vector<Ref<TextRelay>>& shownRelays() {
    static std::vector<Ref<TextRelay>> relays;
    return relays;
}
} // namespace

Text* TextRelay::target() {
    // The component found is kept in Target, so the search is repeated only while Target is empty.
    if (!Target)
        Target = gameObject().getComponent<Text>();
    return Target.get();
}

void TextRelay::awake() {
    if (target())
        shownRelays().push_back(this);
}

void TextRelay::onDestroy() {
    auto& relays = shownRelays();
    // Dead references are dropped along with this relay's own entry.
    relays.erase(std::remove_if(relays.begin(), relays.end(),
                                [this](const Ref<TextRelay>& r) { return !r || r.get() == this; }),
                 relays.end());
}

void TextRelay::SetText(std::string str) {
    if (Text* t = target()) {
        t->text = std::move(str);
        return;
    }
    // The first match in waking order takes the string and ends the search. The string is moved
    // only on paths that return, so the error below can still quote it in full.
    for (const Ref<TextRelay>& r : shownRelays()) {
        if (r && r.get() != this && r->Channel == Channel && r->target()) {
            r->target()->text = std::move(str);
            return;
        }
    }
    Log::error("TextRelay on \"" + gameObject().name + "\": no text shows channel \"" + Channel + "\"; \"" + str +
               "\" is not shown");
}

void TextRelay::onDisable() {
    if (!ClearOnDisable)
        return;
    if (Text* t = target())
        t->text.clear();
}

KARVOSSA_REFLECT(TextRelay) {
    reflect::Class<TextRelay>("TextRelay")
        .base<Behaviour>()
        .field("Channel", &TextRelay::Channel)
        .field("Target", &TextRelay::Target)
        .field("ClearOnDisable", &TextRelay::ClearOnDisable)
        .op("SetText", &TextRelay::SetText);
}

} // namespace game
