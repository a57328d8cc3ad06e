/*
 * Matches an arriving signal by name against the list of reactions, fires those that fit, and
 * exposes the receiver to reflection.
 */
#include "engine/timeline/signal_receiver.h"

#include "engine/reflect/reflect.h"

namespace engine {

void SignalReceiver::receive(const std::string& signal) {
    if (!isActiveAndEnabled())
        return;
    // A reaction may add reactions; the events fired are those present when the signal came.
    const std::size_t n = reactions.size();
    for (std::size_t i = 0; i < n && i < reactions.size(); ++i)
        if (reactions[i].signal == signal) {
            // Fired from a copy, because a listener that adds reactions may make the vector
            // reallocate and destroy the event being invoked.
            const Event reaction = reactions[i].reaction;
            reaction.invoke();
        }
    received.invoke(signal);
}

// The first match wins. The returned reference points into the vector, so adding another reaction
// can leave it dangling.
Event& SignalReceiver::reactionFor(const std::string& signal) {
    for (SignalReaction& r : reactions)
        if (r.signal == signal)
            return r.reaction;
    reactions.push_back(SignalReaction{signal, Event{}});
    return reactions.back().reaction;
}

KARVOSSA_REFLECT(SignalReceiver) {
    reflect::Record<SignalReaction>("SignalReaction")
        .field("signal", &SignalReaction::signal)
        .field("reaction", &SignalReaction::reaction);
    reflect::Class<SignalReceiver>("SignalReceiver")
        .base<Behaviour>()
        .field("reactions", &SignalReceiver::reactions)
        .field("received", &SignalReceiver::received)
        .op("receive", &SignalReceiver::receive);
}

} // namespace engine
