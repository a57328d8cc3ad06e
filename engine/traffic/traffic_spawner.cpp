/*
 * Keeps traffic cars and pedestrians alive around a focus point, within live limits. Each update
 * refreshes the traffic system, finds the focus, removes AIs that are too far out on one timer and
 * makes new ones on another. A new copy needs a random spot in a distance ring that is out of
 * view, in a district with room and clear of others; only then is a template picked and
 * instantiated. The copy gets an AICleanup, and a car also a TrafficDriver with its lane, after
 * which the spawned event fires. Templates that fail to instantiate are remembered and passed over
 * from then on. Nothing works before awake() has fetched the system.
 */
#include "engine/traffic/traffic_spawner.h"

#include "engine/city/city_layout.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "engine/traffic/traffic_driver.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/vehicle_paint.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int kAttempts = 10;           // candidate spots tried for one copy
// Also sets the shortest usable lane: below twice this, 16 m, there would be no stretch left
// between the two ends.
constexpr float kLaneEndRoom = 8.0f;    // metres a new car keeps from its lane's ends
constexpr float kCarSpacing = 14.0f;    // metres between a new car and the next on its lane
constexpr float kPersonSpacing = 1.5f;  // metres between a new person and anyone else
constexpr float kRemoveEvery = 0.5f;    // seconds between removal rounds
constexpr float kMovingSpeed = 0.5f;    // m/s that count as moving
// Beyond this multiple of the remove distance an AI goes even when it is in view. With a remove
// distance of 100 m, one at 120 m goes only while unseen, and one at 151 m goes regardless.
constexpr float kHardRemoveFactor = 1.5f;

// Distance over the ground, ignoring height, so slopes and raised roads don't shift the spawn ring
// or the removal limits.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Slot in the two-element moving counters: 0 for vehicles, 1 for pedestrians.
int kindIndex(TrafficKind k) {
    return k == TrafficKind::Vehicle ? 0 : 1;
}

// Layers a new copy must not overlap: the player, enemies, vehicles, people.
std::uint32_t occupiedMask(Engine& engine) {
    std::uint32_t mask = 0;
    // A layer the project doesn't define gives a negative index and is skipped, since shifting by
    // a negative amount is undefined.
    for (const char* name : {"Player", "Enemy", "Vehicle", "Pedestrian"})
        if (const int l = engine.settings().layerIndex(name); l >= 0)
            mask |= 1u << l;
    return mask;
}

} // namespace

void TrafficSpawner::awake() {
    system_ = &gameObject().engine().subsystem<TrafficSystem>();
}

// An assigned center wins over the tagged player, and is looked at on each call, so it can be
// changed while running. With neither there the result is null, and update() then stops before its
// timers advance.
Transform* TrafficSpawner::focus() {
    if (Transform* t = center.get())
        return t;
    if (!found_) {
        // A search of the loaded scenes: at most once a spawning round.
        if (GameObject* p = gameObject().engine().findWithTag("Player"))
            found_ = &p->transform();
    }
    return found_.get();
}

// Zero before awake() has run, as there is no system to ask yet.
int TrafficSpawner::liveVehicles() const {
    return system_ ? system_->liveVehicles() : 0;
}

int TrafficSpawner::livePedestrians() const {
    return system_ ? system_->livePedestrians() : 0;
}

// Goes through everything the system lists as live, so AIs that this spawner did not make are
// removed too.
void TrafficSpawner::removeAll() {
    if (!system_)
        return;
    for (AICleanup* ai : system_->liveAIs())
        ai->removeAI();
}

void TrafficSpawner::update() {
    if (!system_)
        return;
    const float dt = gameObject().engine().time().deltaTime;
    // Comes before the counts, the removals and the spot tests, which all read from the system.
    system_->refresh();
    watchCounts();
    Transform* f = focus();
    if (!f)
        return;
    const Vec3 around = f->position();
    // Removal runs ahead of spawning, so the spawn round in the same update works with what is
    // left after it.
    removeTimer_ += dt;
    if (removeTimer_ >= kRemoveEvery) {
        removeFar(around);
        removeTimer_ = 0.0f;
    }
    spawnTimer_ += dt;
    if (spawnTimer_ < spawnInterval)
        return;
    // Reset to zero rather than reduced by the interval: after one very long frame there is a
    // single round, not a burst to catch up.
    spawnTimer_ = 0.0f;
    if (spawnVehicles)
        spawnRound(TrafficKind::Vehicle, around);
    if (spawnPedestrians)
        spawnRound(TrafficKind::Pedestrian, around);
    // Counted a second time so that the peaks include the copies just made.
    watchCounts();
}

void TrafficSpawner::watchCounts() {
    const int v = liveVehicles(), p = livePedestrians();
    peakVehicles_ = std::max(peakVehicles_, v);
    peakPedestrians_ = std::max(peakPedestrians_, p);
    // withinLimits_ works as a latch. The first excess clears it and logs, and nothing here sets
    // it again, so the warning comes once and the flag tells whether the limits held all along.
    if (withinLimits_ && (v > vehicleLimit || p > pedestrianLimit)) {
        // Authored AIs (not the spawner's) can do this; the spawner itself never goes over.
        withinLimits_ = false;
        Log::warning("TrafficSpawner on '" + gameObject().path() + "': " + std::to_string(v) + " vehicles and " +
                     std::to_string(p) + " pedestrians live, over the limits of " + std::to_string(vehicleLimit) +
                     " and " + std::to_string(pedestrianLimit));
    }
}

void TrafficSpawner::spawnRound(TrafficKind kind, Vec3 around) {
    const bool car = kind == TrafficKind::Vehicle;
    const int limit = car ? vehicleLimit : pedestrianLimit;
    for (int i = 0; i < spawnsPerRound; ++i) {
        // Checked before each copy, not once a round. With a limit of 30, 29 live and three spawns
        // per round, one copy is made and the next check ends the round. This relies on a copy
        // counting as live as soon as it has its AICleanup.
        if (system_->liveCount(kind) >= limit)
            return;
        // A failed attempt ends the round; the next try comes one spawn interval later.
        if (!(car ? spawnVehicle(around) : spawnPedestrian(around)))
            return;
    }
}

// Tells whether the district around a spot has reached its own limit for this kind. No city, no
// district at the spot, no entry for its name or a negative limit all mean no restriction, while a
// limit of 0 keeps the district empty. The first entry with the name decides; later ones with the
// same name are not looked at.
bool TrafficSpawner::districtFull(TrafficKind kind, Vec3 at) const {
    if (districtLimits.empty())
        return false;
    const CityLayout* city = system_->city();
    if (!city)
        return false;
    const int d = city->districtAt({at.x, at.z});
    if (d < 0)
        return false;
    const std::string& name = city->districts[static_cast<std::size_t>(d)].name;
    for (const TrafficDistrictLimit& l : districtLimits) {
        if (l.district != name)
            continue;
        const int limit = kind == TrafficKind::Vehicle ? l.vehicles : l.pedestrians;
        if (limit < 0)
            return false;
        int n = 0;
        // AIs are counted by where they are now, not where they were made, so a car that drove in
        // takes up room here and one that left frees it.
        for (const AICleanup* ai : system_->liveAIs()) {
            const GameObject* root = ai->aiRoot();
            if (ai->kind == kind && root) {
                const Vec3 p = root->transform().position();
                if (city->districtAt({p.x, p.z}) == d)
                    ++n;
            }
        }
        return n >= limit;
    }
    return false;
}

// A template without a path can't be looked up in broken_, so it counts as usable even after a
// failed copy.
bool TrafficSpawner::usable(const TemplateRef& tpl) const {
    return tpl && (tpl.path.empty() || std::find(broken_.begin(), broken_.end(), tpl.path) == broken_.end());
}

// The usable() test keeps each path in the list once, and so its error is logged once.
void TrafficSpawner::leaveOut(const TemplateRef& tpl) {
    if (tpl.path.empty() || !usable(tpl))
        return;
    broken_.push_back(tpl.path);
    Log::error("TrafficSpawner on '" + gameObject().path() + "': template:" + tpl.path +
               " could not be made; it is left out of the traffic");
}

// Draws a template with a chance in proportion to its weight. With weights 3 and 1 the total is 4:
// a draw of 3.5 drops to 0.5 after the first entry and to -0.5 after the second, which is taken.
// Both loops must skip the same entries, or the total would not match the walk.
const TemplateRef* TrafficSpawner::pickVehicle() {
    float total = 0.0f;
    for (const TrafficVehicle& v : vehicles)
        if (usable(v.vehicle) && v.weight > 0.0f)
            total += v.weight;
    if (total <= 0.0f)
        return nullptr;
    float pick = system_->random().range(0.0f, total);
    const TemplateRef* last = nullptr;
    for (const TrafficVehicle& v : vehicles) {
        if (!usable(v.vehicle) || v.weight <= 0.0f)
            continue;
        last = &v.vehicle;
        pick -= v.weight;
        if (pick <= 0.0f)
            return &v.vehicle;
    }
    // Reached when rounding leaves a sliver of the draw after the last subtraction; the last
    // usable entry is then taken.
    return last;
}

const TemplateRef* TrafficSpawner::pickPedestrian() {
    std::vector<const TemplateRef*> good;
    for (const TemplateRef& t : pedestrians)
        if (usable(t))
            good.push_back(&t);
    if (good.empty())
        return nullptr;
    // Every usable template is equally likely. The index relies on the integer range leaving out
    // its upper end.
    return good[static_cast<std::size_t>(system_->random().range(0, static_cast<int>(good.size())))];
}

bool TrafficSpawner::spawnVehicle(Vec3 around) {
    const LaneGraph* g = system_->lanes();
    if (!g)
        return false;
    const LaneTracks& tracks = system_->tracks();
    Engine& engine = gameObject().engine();
    Random& random = system_->random();
    // The street lanes that pass through the ring around the center.
    std::vector<int> near;
    for (const Lane& l : g->lanes) {
        // Skipping lanes under 16 m also keeps the range for the random distance below the right
        // way round.
        if (l.kind != LaneKind::Street || tracks.length(l.id) < 2.0f * kLaneEndRoom)
            continue;
        const LaneProjection p = tracks.project(l.id, around);
        // Only the outer edge of the ring is tested here. A lane that passes close by the center
        // may still have spots far enough away, so the inner edge is tested for each spot.
        if (p.offset <= vehicleDistance.y)
            near.push_back(l.id);
    }
    if (near.empty())
        return false;
    const std::uint32_t occupied = occupiedMask(engine);
    // An unsuitable spot costs one attempt, while a missing or failing template gives up at once,
    // since another spot would not help.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int lane = near[static_cast<std::size_t>(random.range(0, static_cast<int>(near.size())))];
        const float len = tracks.length(lane);
        const float along = random.range(kLaneEndRoom, len - kLaneEndRoom);
        const LaneProjection at = tracks.pointAt(lane, along);
        const float d = flatDistance(at.point, around);
        if (d < vehicleDistance.x || d > vehicleDistance.y)
            continue;
        if (system_->inView(at.point + Vec3(0.0f, 1.0f, 0.0f)) || districtFull(TrafficKind::Vehicle, at.point))
            continue;
        const auto& cars = system_->carsOn(lane);
        // Measured both ahead and behind: for a spot at 40 m, a car at 27 m on the lane rules it
        // out and one at 26 m does not. Cars on other lanes are left to the overlap test below.
        if (std::any_of(cars.begin(), cars.end(),
                        [&](const LaneCar& c) { return std::abs(c.distance - along) < kCarSpacing; }))
            continue;
        const Quat facing = lookRotation(at.direction);
        if (!Physics::overlapBox(at.point + Vec3(0.0f, 1.0f, 0.0f), {1.3f, 0.9f, 3.0f}, facing, occupied,
                                 TriggerHandling::Ignore)
                 .empty())
            continue;
        const TemplateRef* tpl = pickVehicle();
        if (!tpl)
            return false;
        GameObject* copy = instantiate(*tpl, at.point + Vec3(0.0f, 0.05f, 0.0f), facing, &transform());
        if (!copy) {
            leaveOut(*tpl);
            return false;
        }
        copy->name += " (traffic)";
        // TrafficDriver steers through an AIDriver, so one is added first unless the template
        // brings its own.
        if (!copy->getComponent<AIDriver>())
            copy->addComponent<AIDriver>();
        auto& driver = copy->addComponent<TrafficDriver>();
        // Without this the start lane stays -1, which stands for the nearest street lane rather
        // than the one whose spacing was just checked.
        driver.startLane = lane;
        driver.startDistance = along;
        // The two bounds may be given in either order.
        driver.speedFactor = random.range(std::min(speedFactor.x, speedFactor.y), std::max(speedFactor.x, speedFactor.y));
        copy->addComponent<AICleanup>(TrafficKind::Vehicle);
        if (VehiclePaint* paint = copy->getComponent<VehiclePaint>(); paint && !paint->palette.empty())
            paint->setColor(paint->palette[static_cast<std::size_t>(random.range(0, static_cast<int>(paint->palette.size())))]);
        // Invoked last, so listeners get a car with its driver, cleanup and colour in place.
        spawned.invoke(copy);
        return true;
    }
    return false;
}

bool TrafficSpawner::spawnPedestrian(Vec3 around) {
    if (pedestrians.empty())
        return false;
    Engine& engine = gameObject().engine();
    Random& random = system_->random();
    const CityLayout* city = system_->city();
    std::vector<const SpawnPoint*> near;
    if (city)
        for (const SpawnPoint& s : city->pedestrianSpawns) {
            const float d = flatDistance(s.position, around);
            if (d >= pedestrianDistance.x && d <= pedestrianDistance.y)
                near.push_back(&s);
        }
    const int walking = city ? pedestrianAreaMask() : kNavAllAreas;
    const std::uint32_t occupied = occupiedMask(engine);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Vec3 at{0.0f};
        float yaw = random.range(0.0f, 360.0f);
        if (!near.empty()) {
            const SpawnPoint& s = *near[static_cast<std::size_t>(random.range(0, static_cast<int>(near.size())))];
            at = s.position;
            // Half of the people set off facing the opposite way, so those from one spawn point
            // don't all head in the same direction.
            yaw = s.facing + (random.value() < 0.5f ? 0.0f : 180.0f);
        } else if (!city) {
            // A level without a generated city: a spot on the walking areas of its mesh.
            const float angle = random.range(0.0f, 360.0f) * kDeg2Rad;
            const float dist = random.range(pedestrianDistance.x, pedestrianDistance.y);
            const auto hit = Navigation::samplePosition(
                around + Vec3(std::sin(angle) * dist, 0.0f, std::cos(angle) * dist), 4.0f, walking);
            if (!hit)
                continue;
            at = hit->position;
        } else {
            // A city without a spawn point in the ring has nothing to offer on later attempts
            // either, so the loop is left.
            return false;
        }
        // Needed even though the spot was drawn from the ring: sampling the mesh can shift it by
        // up to 4 m, across either edge.
        const float d = flatDistance(at, around);
        if (d < pedestrianDistance.x || d > pedestrianDistance.y)
            continue;
        if (system_->inView(at + Vec3(0.0f, 1.0f, 0.0f)) || districtFull(TrafficKind::Pedestrian, at))
            continue;
        const auto& users = system_->roadUsers();
        if (std::any_of(users.begin(), users.end(),
                        [&](const RoadUser& u) { return flatDistance(u.position, at) < kPersonSpacing; }))
            continue;
        // The sphere spans 0.55 to 1.45 m above the spot, so it stays clear of the ground.
        if (!Physics::overlapSphere(at + Vec3(0.0f, 1.0f, 0.0f), 0.45f, occupied, TriggerHandling::Ignore).empty())
            continue;
        const TemplateRef* tpl = pickPedestrian();
        if (!tpl)
            return false;
        GameObject* copy = instantiate(*tpl, at, angleAxis(yaw, vec3::up), &transform());
        if (!copy) {
            leaveOut(*tpl);
            return false;
        }
        copy->name += " (pedestrian)";
        copy->addComponent<AICleanup>(TrafficKind::Pedestrian);
        spawned.invoke(copy);
        return true;
    }
    return false;
}

// Removes distant AIs and, in the same pass, counts those left that are moving. The counts are
// gathered in locals and stored at the end, so the fields hold the result of the last full round,
// up to about half a second old.
void TrafficSpawner::removeFar(Vec3 around) {
    int moving[2] = {0, 0};
    for (AICleanup* ai : system_->liveAIs()) {
        GameObject* root = ai->aiRoot();
        // Something already on its way out is neither removed again nor counted as moving.
        if (!root || root->pendingDestroy())
            continue;
        const bool car = ai->kind == TrafficKind::Vehicle;
        const Vec3 p = root->transform().position();
        const float d = flatDistance(p, around);
        const float far = car ? vehicleRemoveDistance : pedestrianRemoveDistance;
        if (d > far * kHardRemoveFactor || (d > far && !system_->inView(p + Vec3(0.0f, 1.0f, 0.0f)))) {
            ai->removeAI();
            continue;
        }
        if (system_->speedOf(*ai) >= kMovingSpeed)
            ++moving[kindIndex(ai->kind)];
    }
    moving_[0] = moving[0];
    moving_[1] = moving[1];
}

// Makes the settings, counters and operations available by name. The two record types are
// described ahead of the class whose lists hold them. The counters are given as properties with
// just a getter, so they can be read but not set this way. A new setting needs its own entry here
// to be reachable by name.
KARVOSSA_REFLECT(TrafficSpawner) {
    reflect::Record<TrafficVehicle>("TrafficVehicle")
        .field("vehicle", &TrafficVehicle::vehicle)
        .field("weight", &TrafficVehicle::weight);
    reflect::Record<TrafficDistrictLimit>("TrafficDistrictLimit")
        .field("district", &TrafficDistrictLimit::district)
        .field("vehicles", &TrafficDistrictLimit::vehicles)
        .field("pedestrians", &TrafficDistrictLimit::pedestrians);
    reflect::Class<TrafficSpawner>("TrafficSpawner")
        .base<Behaviour>()
        .field("spawnPedestrians", &TrafficSpawner::spawnPedestrians)
        .field("spawnVehicles", &TrafficSpawner::spawnVehicles)
        .field("vehicleLimit", &TrafficSpawner::vehicleLimit)
        .field("pedestrianLimit", &TrafficSpawner::pedestrianLimit)
        .field("districtLimits", &TrafficSpawner::districtLimits)
        .field("vehicles", &TrafficSpawner::vehicles)
        .field("pedestrians", &TrafficSpawner::pedestrians)
        .field("center", &TrafficSpawner::center)
        .field("vehicleDistance", &TrafficSpawner::vehicleDistance)
        .field("pedestrianDistance", &TrafficSpawner::pedestrianDistance)
        .field("vehicleRemoveDistance", &TrafficSpawner::vehicleRemoveDistance)
        .field("pedestrianRemoveDistance", &TrafficSpawner::pedestrianRemoveDistance)
        .field("spawnInterval", &TrafficSpawner::spawnInterval)
        .field("spawnsPerRound", &TrafficSpawner::spawnsPerRound)
        .field("speedFactor", &TrafficSpawner::speedFactor)
        .field("spawned", &TrafficSpawner::spawned)
        .property("liveVehicles", &TrafficSpawner::liveVehicles)
        .property("livePedestrians", &TrafficSpawner::livePedestrians)
        .property("peakVehicles", &TrafficSpawner::peakVehicles)
        .property("peakPedestrians", &TrafficSpawner::peakPedestrians)
        .property("withinLimits", &TrafficSpawner::withinLimits)
        .property("movingVehicles", &TrafficSpawner::movingVehicles)
        .property("movingPedestrians", &TrafficSpawner::movingPedestrians)
        .op("setSpawnPedestrians", &TrafficSpawner::setSpawnPedestrians)
        .op("setSpawnVehicles", &TrafficSpawner::setSpawnVehicles)
        .op("removeAll", &TrafficSpawner::removeAll);
}

} // namespace engine
