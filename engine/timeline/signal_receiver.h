// Receives a timeline's signals on the object a signal track is bound to: each reaction is an
// authored event fired when the signal of its name arrives.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

#include <string>
#include <vector>

namespace engine {

struct SignalReaction {
    std::string signal;
    Event reaction;
};

class SignalReceiver : public Behaviour {
public:
    std::vector<SignalReaction> reactions;
    // Fired for every signal received, after the matching reactions.
    EventT<std::string> received;

    // Fires the reactions for this signal (while the receiver is enabled).
    void receive(const std::string& signal);
    // Adds a reaction in code; returns the reaction's event for adding listeners.
    Event& reactionFor(const std::string& signal);
};

} // namespace engine
