// Shared pieces of the animation tests: graphs from text, a character with the standard
// skeleton and an animator, a state callback that records its calls and a component that
// receives clip events.
#pragma once

#include "engine/anim/animator.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/component.h"
#include "tests/support/test_world.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace anim_test {

// Parses a graph; a failure is reported to the running test and gives null.
std::shared_ptr<engine::AnimatorController> graph(const std::string& json);
// The humanoid graph from the content folder.
std::shared_ptr<engine::AnimatorController> humanoidGraph();

using World = engine::testing::TestWorld;

struct Character {
    engine::GameObject* root = nullptr;
    engine::Animator* animator = nullptr;
};
Character makeCharacter(World& world, std::shared_ptr<engine::AnimatorController> g,
                        const std::string& name = "Hero");

// Registered as "TestStateRecorder": appends "enter Label", "update Label", "move Label" and
// "exit Label" to calls(), and keeps the normalised time of each animator's last update.
struct StateRecorder : engine::StateMachineBehaviour {
    StateRecorder() { ++instances(); }
    std::string label;
    void onStateEnter(engine::Animator&, const engine::AnimatorStateInfo& s, int) override;
    void onStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& s, int) override;
    void onStateMove(engine::Animator&, const engine::AnimatorStateInfo& s, int) override;
    void onStateExit(engine::Animator&, const engine::AnimatorStateInfo& s, int) override;
    static std::vector<std::string>& calls();
    static std::map<const engine::Animator*, float>& lastTimes();
    static int& instances();
};

// Registered as "TestStateVandal": on update it does what "act" says to its animator:
// "destroy" (the object, at once), "drop" (its graph) or "deactivate" (the object).
struct StateVandal : engine::StateMachineBehaviour {
    std::string act;
    void onStateUpdate(engine::Animator& a, const engine::AnimatorStateInfo&, int) override;
};

// Registered as "TestEventReceiver" with operations Footstep(int), Ping(), Note(string),
// Amount(float) and Vanish() (destroys its object at once).
struct EventReceiver : engine::Behaviour {
    std::vector<std::string> received;
    void Footstep(int foot) { received.push_back("Footstep " + std::to_string(foot)); }
    void Ping() { received.push_back("Ping"); }
    void Note(const std::string& s) { received.push_back("Note " + s); }
    void Amount(float f) { received.push_back("Amount " + std::to_string(f)); }
    void Vanish();
    int count(const std::string& what) const;
};

// A graph of one layer and a single looping clip state "Loop" (length seconds, root
// velocity along +Z), for tests that only need something playing.
std::string oneClipGraph(float length, float velocity, const std::string& extraClipFields = "");

} // namespace anim_test
