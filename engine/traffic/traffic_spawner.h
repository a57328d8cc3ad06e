// The traffic and pedestrian spawner of the city. Missions switch its two kinds of spawning on
// and off (the activities' AiCreator); what is already on the streets stays there.
//
// Around its `center` (the player; the object tagged "Player" when none is set) it keeps up to
// `vehicleLimit` traffic cars and motorbikes and `pedestrianLimit` people, and no more in a
// district than `districtLimits` allows:
//   - new ones appear only out of the main camera's view, between the two distances of their
//     kind from the center: cars on the street lanes, heading their lane's way, on a free stretch;
//     people at the city's pedestrian spawn points (or on the walking areas of the navigation
//     mesh near the center when the level has none);
//   - ones farther than their kind's remove distance are removed once the camera does not see
//     them, and at one and a half times that distance in any case;
//   - each copy gets an AICleanup of its kind (the counters, see ai_cleanup.h); a car gets an
//     AIDriver and a TrafficDriver starting on its lane, and a colour from its paint's palette;
//     `spawned` is raised with each new root, for the game to add what it needs;
//   - a template file that cannot be made (missing, broken) is named once in the log and left
//     out of the picks from then on, so the others fill the streets.
// The counters never exceed the limits: a copy is made only while its kind's count is under
// its limit, and the count is the number of registered clean-up components.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/reflect/template_ref.h"
#include "engine/traffic/ai_cleanup.h"

#include <string>
#include <vector>

namespace engine {

class TrafficSystem;

struct TrafficVehicle {
    TemplateRef vehicle;
    float weight = 1.0f; // how often it is picked, against the others' weights
};

// No more than this many of each kind in the named district (a negative number: no limit of its
// own). Districts are the city description's.
struct TrafficDistrictLimit {
    std::string district;
    int vehicles = -1;
    int pedestrians = -1;
};

class TrafficSpawner : public Behaviour {
public:
    bool spawnPedestrians = true;
    bool spawnVehicles = true;
    int vehicleLimit = 30;
    int pedestrianLimit = 60;
    std::vector<TrafficDistrictLimit> districtLimits;
    std::vector<TrafficVehicle> vehicles;
    std::vector<TemplateRef> pedestrians;
    Ref<Transform> center;
    Vec2 vehicleDistance{45.0f, 140.0f};   // metres from the center new cars appear at, min and max
    Vec2 pedestrianDistance{20.0f, 75.0f}; // and new people
    float vehicleRemoveDistance = 190.0f;
    float pedestrianRemoveDistance = 110.0f;
    float spawnInterval = 0.25f; // seconds of game time between spawning rounds
    int spawnsPerRound = 2;      // of each kind
    Vec2 speedFactor{0.85f, 1.0f}; // drivers' share of the speed limits, drawn per car
    EventT<Ref<GameObject>> spawned;

    void setSpawnPedestrians(bool on) { spawnPedestrians = on; }
    void setSpawnVehicles(bool on) { spawnVehicles = on; }
    // Removes every AI of the kit at once (a cut-scene that wants the streets empty).
    void removeAll();

    int liveVehicles() const;
    int livePedestrians() const;
    // The most there have been at once since the spawner woke.
    int peakVehicles() const { return peakVehicles_; }
    int peakPedestrians() const { return peakPedestrians_; }
    // Whether no count has been over its limit since the spawner woke.
    bool withinLimits() const { return withinLimits_; }
    // How many of those around the center (nearer than their remove distance) move now, at a
    // walk or faster.
    int movingVehicles() const { return moving_[0]; }
    int movingPedestrians() const { return moving_[1]; }

    void awake() override;
    void update() override;

private:
    Transform* focus();
    void spawnRound(TrafficKind kind, Vec3 around);
    bool spawnVehicle(Vec3 around);
    bool spawnPedestrian(Vec3 around);
    void removeFar(Vec3 around);
    bool districtFull(TrafficKind kind, Vec3 at) const;
    const TemplateRef* pickVehicle();
    const TemplateRef* pickPedestrian();
    bool usable(const TemplateRef& tpl) const;
    // A copy of the template could not be made: it is left out from now on, said once.
    void leaveOut(const TemplateRef& tpl);
    void watchCounts();

    TrafficSystem* system_ = nullptr;
    Ref<Transform> found_;
    float spawnTimer_ = 0.0f;
    float removeTimer_ = 0.0f;
    int peakVehicles_ = 0;
    int peakPedestrians_ = 0;
    bool withinLimits_ = true;
    int moving_[2] = {0, 0};
    std::vector<int> districtCount_[2];
    std::vector<std::string> broken_; // template files that could not be made
};

} // namespace engine
