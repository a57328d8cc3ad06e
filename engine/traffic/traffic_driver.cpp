/*
 * Drives one AI car along the lane graph by feeding waypoints and a speed cap to its AIDriver,
 * which does the steering. begin puts the car on a street lane with waypoints up to a hold point
 * before the line; plan picks a turn, mayEnter decides when it may be taken, and commit extends
 * route_ and the waypoints through the junction. track keeps the position along route_ current,
 * and the caps and junction rules depend on it. Each fixed step takes the lowest cap of turns,
 * cars and road users, then watchProgress removes a car that has been stuck, flipped or off the
 * road too long.
 */
#include "engine/traffic/traffic_driver.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/reflect/reflect.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Stands for no limit: a cap of this value leaves the AIDriver at its own speed.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kLineZone = 8.0f;       // metres before its stop line where a car has arrived there
constexpr float kRestSpeed = 0.6f;      // m/s that count as standing
constexpr float kMinLookAhead = 35.0f;  // metres ahead it watches, more at speed
constexpr float kPredictSeconds = 1.0f; // people are watched where they will be this soon, too
constexpr float kSideMargin = 0.3f;     // metres kept sideways to what it passes
constexpr float kReaction = 0.3f;       // seconds before its brakes bite
constexpr float kOffRoadMargin = 2.5f;  // metres beyond its lane's edge that count as off the road
constexpr float kApproachSeconds = 5.0f; // a car with priority this soon at its line is given way to
constexpr float kProgressMetres = 2.0f;
// How long a removal is put off when the car turns out to be in view.
constexpr float kRetrySeconds = 5.0f;
constexpr float kFlippedSeconds = 8.0f;  // on its side or roof for longer than righting takes
constexpr float kOffRoadSeconds = 10.0f; // off the road for longer than finding its way back takes

float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

// Copies the settings only. The route, the junction held, the timers and the serial number belong
// to each car, and sharing them would let two drivers claim one place.
TrafficDriver& TrafficDriver::operator=(const TrafficDriver& other) {
    Behaviour::operator=(other);
    speedFactor = other.speedFactor;
    followGap = other.followGap;
    personGap = other.personGap;
    braking = other.braking;
    stuckSeconds = other.stuckSeconds;
    startLane = other.startLane;
    startDistance = other.startDistance;
    return *this;
}

void TrafficDriver::awake() {
    GameObject& self = gameObject();
    system_ = &self.engine().subsystem<TrafficSystem>();
    // The serial number settles ties in mayEnter between cars that are otherwise equal.
    serial_ = system_->nextSerial();
    ai_ = self.getComponent<AIDriver>();
    car_ = self.getComponent<CarController>();
    bike_ = self.getComponent<Motorbike>();
    getIn_ = self.findChild("HandleTrigger");
    // Its size, from the solid boxes of its body.
    float front = 0.0f, side = 0.0f;
    for (const BoxCollider* b : self.getComponents<BoxCollider>()) {
        if (b->isTrigger())
            continue;
        // Measures from the car's origin to the farthest box face, as the gaps are taken from that
        // origin. A box centred at z = 0.3 and 4 m long gives 0.3 + 2 = 2.3 m, used for both nose
        // and tail.
        front = std::max(front, std::abs(b->center().z) + 0.5f * b->size().z);
        side = std::max(side, std::abs(b->center().x) + 0.5f * b->size().x);
    }
    // Without a solid box the default sizes stay in place.
    if (front > 0.0f) {
        halfLength_ = front;
        halfWidth_ = side;
    }
}

void TrafficDriver::onEnable() {
    if (system_)
        system_->addDriver(*this);
}

void TrafficDriver::onDisable() {
    // The junction is given up first, so a car that is switched off does not go on blocking the
    // others.
    releaseIntersection();
    if (system_)
        system_->removeDriver(*this);
    if (AIDriver* ai = ai_.get(); ai && driving_) {
        // Lifts the cap this driver set, so that it does not outlast this driver's control of the
        // AIDriver.
        ai->setSpeedCap(kInf);
        ai->stop();
    }
    driving_ = false;
}

void TrafficDriver::start() {
    begin();
}

// True only while the AI really has the car: both parts enabled, the status AIDriving and, on a
// motorbike, a rider. fixedUpdate asks every step, so control is dropped and taken up again as
// this changes.
bool TrafficDriver::ready() {
    const AIDriver* ai = ai_.get();
    const CarController* car = car_.get();
    if (!ai || !car || !ai->isActiveAndEnabled() || !car->isActiveAndEnabled())
        return false;
    if (car->status != VehicleStatus::AIDriving)
        return false;
    // A motorbike whose rider was thrown off is nobody's.
    if (bike_.wasSet() && (!bike_ || !bike_->hasRider()))
        return false;
    return true;
}

void TrafficDriver::setDriving(bool on) {
    driving_ = on;
    // The get-in trigger is active only while the AI is not driving.
    if (GameObject* g = getIn_.get())
        g->setActive(!on);
    if (!on)
        releaseIntersection();
}

// Called from start and again from fixedUpdate until begun_ is set. With no lane graph or no
// AIDriver yet it returns with begun_ still false, so the next step tries again.
void TrafficDriver::begin() {
    // The parts it drives with may have come after it.
    if (!ai_)
        ai_ = gameObject().getComponent<AIDriver>();
    if (!car_)
        car_ = gameObject().getComponent<CarController>();
    const LaneGraph* g = system_->lanes();
    AIDriver* ai = ai_.get();
    if (!g || !ai || begun_)
        return;
    const LaneTracks& tracks = system_->tracks();
    int lane = -1;
    float along = 0.0f;
    const Lane* start = g->lane(startLane);
    // A valid authored street lane wins, with its distance clamped to the lane; otherwise the
    // nearest street lane within 15 m of the car is used.
    if (start && start->kind == LaneKind::Street) {
        lane = startLane;
        along = std::clamp(startDistance, 0.0f, tracks.length(lane));
    } else if (const auto near = g->nearest(transform().position(), 15.0f, LaneKind::Street)) {
        lane = near->lane;
        along = near->distance;
    }
    if (lane < 0) {
        Log::warning("TrafficDriver on '" + gameObject().path() + "': no street lane within 15 m; it stays put");
        begun_ = true; // not again every step
        return;
    }
    begun_ = true;
    route_ = {lane};
    distance_ = along;
    const Lane& l = *g->lane(lane);
    const LaneTrack& t = *tracks.track(lane);
    std::vector<DriveWaypoint> points;
    const float hold = holdDistance(lane);
    // Off its lane (put down beside it, pushed off it): back onto it a little way ahead first.
    const LaneProjection onLane = tracks.project(lane, transform().position());
    if (onLane.offset > 0.75f) {
        // The rejoining point lies twice the offset ahead, kept between 6 and 20 m: 2 m off gives
        // 6 m and 5 m off gives 10 m. It never passes the hold point.
        along = std::min(along + std::clamp(2.0f * onLane.offset, 6.0f, 20.0f), hold);
        points.push_back({tracks.pointAt(lane, along).point, l.speedLimit * speedFactor});
    }
    // Points behind the car or within the next metre are skipped, as aiming at them could turn it
    // round. Points from the hold point on wait for commit.
    for (std::size_t i = 0; i + 1 < t.points.size(); ++i)
        if (t.along[i] > along + 1.0f && t.along[i] < hold)
            points.push_back({t.points[i], l.speedLimit * speedFactor});
    // The list always ends in a point at or before the lane's end. The along + 1 keeps it ahead of
    // a car that already stands past its hold point.
    points.push_back({tracks.pointAt(lane, std::max(hold, along + 1.0f)).point, l.speedLimit * speedFactor});
    ai->avoidObstacles = false; // this driver watches the road itself
    // Tighter on its lines than the kit's default, which is made for chases.
    ai->minLookAhead = 2.5f;
    ai->lookAheadTime = 0.3f;
    ai->speedLimit = l.speedLimit * speedFactor;
    ai->followWaypoints(points);
    plan(l);
    setDriving(ready());
}

// Draws the next turn at random by weight: 3 for straight on, 0.2 for a U-turn, 1.5 for the
// others. With left, straight and right on offer the total is 6, so straight comes up half the
// time. planned_ stays -1 where the lane leads nowhere.
void TrafficDriver::plan(const Lane& lane) {
    planned_ = -1;
    const LaneGraph* g = system_->lanes();
    if (!g || lane.next.empty())
        return;
    float total = 0.0f;
    std::vector<float> weights;
    for (int n : lane.next) {
        const Lane* t = g->lane(n);
        float w = 1.0f;
        if (t)
            w = t->turn == LaneTurn::Straight ? 3.0f : t->turn == LaneTurn::UTurn ? 0.2f : 1.5f;
        weights.push_back(w);
        total += w;
    }
    float pick = system_->random().range(0.0f, total);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Takes each weight off the draw until it is used up. With weights 1.5, 3 and 1.5, a draw
        // of 2 leaves 0.5, then -2.5, which picks the second. The last entry also catches any
        // remainder left by rounding.
        pick -= weights[i];
        if (pick <= 0.0f || i + 1 == weights.size()) {
            planned_ = lane.next[i];
            return;
        }
    }
}

// Replaces the drawn turn on request. It is refused once the car has committed, because the
// waypoints through the junction have then been handed over.
bool TrafficDriver::chooseTurn(int turn) {
    const LaneGraph* g = system_ ? system_->lanes() : nullptr;
    const Lane* here = g ? g->lane(lane()) : nullptr;
    if (!here || committed() || here->kind != LaneKind::Street ||
        std::find(here->next.begin(), here->next.end(), turn) == here->next.end())
        return false;
    planned_ = turn;
    return true;
}

// Finds the car on its route afresh, moves on to the next lane when it has crossed over, and
// updates the distance, offset, speed and odometer that the other methods read.
void TrafficDriver::track() {
    if (route_.empty() || !system_)
        return;
    const LaneTracks& tracks = system_->tracks();
    const Vec3 pos = transform().position();
    LaneProjection here = tracks.project(route_.front(), pos);
    float gained = here.distance - distance_;
    while (route_.size() > 1) {
        // The next lane is considered only within the last 0.3 m, so a route that bends back near
        // itself cannot make the car skip ahead.
        if (here.distance < tracks.length(route_.front()) - 0.3f)
            break;
        const LaneProjection next = tracks.project(route_[1], pos);
        // The car stays on the old lane while it projects onto the very start of the next one and
        // is no closer to it.
        if (next.distance <= 0.05f && next.offset >= here.offset)
            break;
        // Adds what was left of the old lane to what is covered of the new one. On a 50 m lane,
        // going from 49.5 to 0.8 m into the next gives 0.5 + 0.8 = 1.3 m.
        gained = tracks.length(route_.front()) - distance_ + next.distance;
        route_.erase(route_.begin());
        distance_ = 0.0f;
        here = next;
        // Arrival and the stop at the line belong to the lane just left; kept, they would let the
        // car run the next stop line.
        arrivedAt_ = -1.0;
        stoppedAtLine_ = false;
    }
    odometer_ += gained;
    distance_ = here.distance;
    offset_ = here.offset;
    speed_ = car_ ? car_->speed() : 0.0f;
    if (occupying_ >= 0 && route_.size() == 1) {
        // Out of the junction once its tail is clear of it.
        if (const LaneGraph* g = system_->lanes(); g) {
            const Lane* l = g->lane(route_.front());
            if (!l || (l->kind == LaneKind::Street && distance_ > halfLength_ + 1.0f))
                releaseIntersection();
        }
    }
}

// May be called at any time: with no junction held it only resets the two fields, so callers need
// not check first.
void TrafficDriver::releaseIntersection() {
    if (occupying_ >= 0 && system_)
        system_->leaveIntersection(occupying_, *this);
    occupying_ = -1;
    occupyingTurn_ = -1;
}

void TrafficDriver::fixedUpdate() {
    if (!system_)
        return;
    // Comes before any decision, since the lists of cars and road users read below come from the
    // system.
    system_->refresh();
    if (!begun_) {
        begin();
        if (!begun_)
            return;
    }
    const bool drive = ready() && !route_.empty();
    // Acts only on a change, so the get-in trigger is not switched again every step.
    if (drive != driving_)
        setDriving(drive);
    if (!driving_) {
        wait_ = TrafficWait::None;
        return;
    }
    const LaneGraph* g = system_->lanes();
    const Lane* here = g ? g->lane(route_.front()) : nullptr;
    if (!here)
        return;
    const float dt = gameObject().engine().time().fixedDeltaTime;
    const float v = std::abs(speed_);
    wait_ = TrafficWait::None;
    float cap = kInf;

    if (!committed()) {
        if (here->kind == LaneKind::Turn) {
            // Started or left inside a junction: on to the lane it leads to.
            if (!here->next.empty())
                commit(here->id);
        } else {
            if (planned_ < 0)
                plan(*here);
            const float toLine = system_->tracks().length(here->id) - distance_;
            if (toLine < kLineZone) {
                // Stamped once per lane, so the time stays that of first arrival; mayEnter
                // compares these times between cars.
                if (arrivedAt_ < 0.0)
                    arrivedAt_ = system_->clock();
                if (v < kRestSpeed)
                    stoppedAtLine_ = true;
            }
            // The decision is taken at braking distance plus 10 m, and at least 14 m out. At 12
            // m/s with braking 4 that is 144 / 8 + 10 = 28 m, so a car that may go need not slow
            // down.
            const float decide = std::max(14.0f, v * v / (2.0f * braking) + 10.0f);
            if (planned_ >= 0 && toLine < decide) {
                if (mayEnter(*here, planned_))
                    commit(planned_);
                else
                    wait_ = TrafficWait::Line;
            }
        }
    }
    cap = std::min(cap, turnCap());
    if (const float c = leaderCap(); c < cap) {
        cap = c;
        wait_ = TrafficWait::Car;
    }
    if (const float c = roadUserCap(); c < cap)
        cap = c; // roadUserCap names its own wait
    if (AIDriver* ai = ai_.get())
        ai->setSpeedCap(cap);
    watchProgress(dt, cap);
}

// Ranks a car's claim to the junction: 2 with no rule or with lights, 1 under any other rule. Left
// turns and U-turns drop from 2 to 1.5, so they give way to oncoming traffic but still go before a
// car that has to stop or yield.
float TrafficDriver::priority(const Lane& from, int turn) const {
    const LaneGraph* g = system_->lanes();
    const Lane* t = g ? g->lane(turn) : nullptr;
    float p = from.rule == StopRule::None || from.rule == StopRule::Lights ? 2.0f : 1.0f;
    if (t && (t->turn == LaneTurn::Left || t->turn == LaneTurn::UTurn) && p >= 2.0f)
        p -= 0.5f; // turning across the oncoming lanes
    return p;
}

// Checks in turn the light, the stop, the room beyond, the cars inside and the cars approaching.
// It changes nothing itself; the caller commits on true and asks again next step on false.
bool TrafficDriver::mayEnter(const Lane& from, int turn) {
    const LaneGraph* g = system_->lanes();
    const Lane* t = g ? g->lane(turn) : nullptr;
    if (!t)
        return false;
    const LaneTracks& tracks = system_->tracks();
    const float v = std::abs(speed_);
    const float toLine = tracks.length(from.id) - distance_;
    // Braking distance plus a metre to spare. At 10 m/s with braking 4 it needs over 13.5 m, so
    // amber holds a car 20 m from its line but lets one at 10 m go through.
    const auto canStop = [this](float speed, float room) { return room > speed * speed / (2.0f * braking) + 1.0f; };
    if (from.rule == StopRule::Lights) {
        const LightState light = system_->light(from.id);
        if (light == LightState::Red || (light == LightState::Amber && canStop(v, toLine)))
            return false;
    }
    if (from.rule == StopRule::Stop && !stoppedAtLine_)
        return false;
    // Room for it beyond the junction.
    if (!t->next.empty()) {
        const std::vector<LaneCar>& beyond = system_->carsOn(t->next.front());
        // The rearmost car beyond must leave space for this one and its gap, or it would stop
        // across the junction. With a half length of 2.2 and a gap of 2, that tail must be at
        // least 6.4 m into the lane.
        if (!beyond.empty() && beyond.front().distance - beyond.front().halfLength < 2.0f * halfLength_ + followGap)
            return false;
    }
    const int x = t->intersection;
    for (const TrafficDriver* o : system_->occupants(x))
        if (o != this && o->occupyingTurn_ != turn && tracks.conflict(turn, o->occupyingTurn_))
            return false;
    // Cars coming to the same junction on a path that crosses this one, which go first.
    if (x < 0 || x >= static_cast<int>(g->intersections.size()))
        return true;
    const float mine = priority(from, turn);
    for (int in : g->intersections[static_cast<std::size_t>(x)].incoming) {
        if (in == from.id)
            continue;
        const std::vector<LaneCar>& cars = system_->carsOn(in);
        if (cars.empty())
            continue;
        const LaneCar& first = cars.back(); // nearest its line
        const TrafficDriver* d = first.driver;
        // Committed cars were dealt with among the occupants. One without a plan has no path to
        // compare.
        if (!d || d->committed() || d->planned_ < 0 || !tracks.conflict(turn, d->planned_))
            continue;
        const Lane& theirs = *g->lane(in);
        const float room = tracks.length(in) - first.distance;
        const float dv = std::abs(first.speed);
        if (theirs.rule == StopRule::Lights) {
            const LightState light = system_->light(in);
            if (light == LightState::Red || (light == LightState::Amber && canStop(dv, room)))
                continue;
        }
        // Near means within 8 m of its line or less than 5 s from it: 40 m at 10 m/s is 4 s and
        // counts. Requiring over 1 m/s keeps a standing car out of the division.
        const bool near = room < kLineZone || (dv > 1.0f && room / dv < kApproachSeconds);
        if (!near)
            continue;
        const float theirsFirst = d->priority(theirs, d->planned_);
        if (theirsFirst > mine)
            return false;
        if (theirsFirst == mine) {
            // The one that came to its line first goes first.
            const double a = arrivedAt_ < 0.0 ? 1e18 : arrivedAt_;
            const double b = d->arrivedAt_ < 0.0 ? 1e18 : d->arrivedAt_;
            if (b < a || (b == a && d->serial_ < serial_))
                return false;
        }
    }
    return true;
}

// Takes the junction and extends the route through the turn to the lane beyond. Callers must have
// settled that the car may enter, because nothing is checked here except that the turn and
// AIDriver exist.
void TrafficDriver::commit(int turn) {
    const LaneGraph* g = system_->lanes();
    const Lane* t = g ? g->lane(turn) : nullptr;
    AIDriver* ai = ai_.get();
    if (!t || !ai)
        return;
    const LaneTracks& tracks = system_->tracks();
    std::vector<DriveWaypoint> points;
    // The lane's points from its start on; a street lane's last one is where it holds before its
    // line, until it may go on.
    auto add = [&](int lane) {
        const Lane* l = g->lane(lane);
        const LaneTrack* tr = tracks.track(lane);
        if (!l || !tr)
            return;
        const float limit = l->speedLimit * speedFactor;
        const float hold = l->kind == LaneKind::Street ? holdDistance(lane) : kInf;
        // The first point is left out because it joins the end of the lane before. The last is
        // added separately below, moved back to the hold point on a street lane.
        for (std::size_t i = 1; i + 1 < tr->points.size(); ++i)
            if (tr->along[i] < hold)
                points.push_back({tr->points[i], limit});
        points.push_back({l->kind == LaneKind::Street ? tracks.pointAt(lane, hold).point : tr->points.back(), limit});
    };
    // When the car started inside the turn, that lane is already its route and waypoints, so only
    // the lane beyond is added.
    const bool fromStreet = route_.back() != turn;
    if (fromStreet) {
        // From where it held on to the end of its lane, then the turn.
        if (const LaneTrack* tr = tracks.track(route_.back()))
            points.push_back({tr->points.back(), t->speedLimit * speedFactor});
        add(turn);
        route_.push_back(turn);
    }
    const int target = t->next.empty() ? -1 : t->next.front();
    if (target >= 0) {
        add(target);
        route_.push_back(target);
    }
    ai->appendWaypoints(points);
    // Any earlier junction has to be left before occupying_ is overwritten, or the system would
    // keep this car listed there.
    releaseIntersection();
    occupying_ = t->intersection;
    occupyingTurn_ = turn;
    system_->enterIntersection(occupying_, *this);
    planned_ = -1;
    if (target >= 0)
        if (const Lane* next = g->lane(target))
            plan(*next);
}

float TrafficDriver::holdDistance(int lane) const {
    // Where its centre holds before the line: its nose half a metre short of it.
    const float len = system_->tracks().length(lane);
    // A 60 m lane and a half length of 2.2 give 57.3 m. A lane shorter than the car holds at its
    // start.
    return std::max(0.0f, len - halfLength_ - 0.5f);
}

// The highest speed from which the car can still slow to the other's speed with `keep` metres
// left, from v² = vo² + 2·braking·distance. At 10 m/s with a gap of 20, keep 2, braking 4 and the
// other at 5, clear is 15 and the cap about 12 m/s. An oncoming speed counts as standing.
float TrafficDriver::capBehind(float gap, float otherSpeed, float keep) const {
    const float vo = std::max(0.0f, otherSpeed);
    const float clear = gap - keep - std::abs(speed_) * kReaction;
    if (clear <= 0.0f)
        return 0.5f * vo; // too close: fall back behind it
    return std::sqrt(vo * vo + 2.0f * braking * clear);
}

float TrafficDriver::turnCap() {
    // Into a turn at the turn's speed: the AIDriver lets a car coast up to 1.5 m/s over what it
    // wants before it brakes, so it is asked for a little less.
    const LaneGraph* g = system_->lanes();
    const LaneTracks& tracks = system_->tracks();
    // Starting at minus the distance covered makes `before` the way from the car to the start of
    // each lane in turn.
    float before = -distance_;
    for (std::size_t i = 0; i < route_.size() && before < 60.0f; ++i) {
        const Lane* l = g ? g->lane(route_[i]) : nullptr;
        if (l && l->kind == LaneKind::Turn && l->turn != LaneTurn::Straight) {
            const float v = std::max(2.0f, l->speedLimit * speedFactor - 1.0f);
            // Allows more speed the farther off the turn is: wanting 5 m/s at 20 m with braking 4
            // gives about 13.6. Inside the turn `before` is negative, so the cap is the turn speed
            // itself.
            return std::sqrt(v * v + 2.0f * braking * std::max(0.0f, before));
        }
        before += tracks.length(route_[i]);
    }
    return kInf;
}

// Finds where a point lies on the way ahead, using the route lane it is closest to. `along` is
// measured from the car's centre, and anything farther back than its tail is ignored. On false the
// outputs are left as they were.
bool TrafficDriver::alongRoute(Vec3 p, float range, float& along, float& side, Vec3& dir) const {
    const LaneTracks& tracks = system_->tracks();
    float before = -distance_;
    float best = kInf;
    for (std::size_t i = 0; i < route_.size() && before <= range; ++i) {
        const LaneProjection pr = tracks.project(route_[i], p);
        const float a = before + pr.distance;
        if (pr.offset < best && a >= -halfLength_) {
            best = pr.offset;
            along = a;
            side = pr.offset;
            dir = pr.direction;
        }
        before += tracks.length(route_[i]);
    }
    return best < kInf;
}

// Looks for the car ahead in two passes, first on the route's own lanes and then on other lanes
// that overlap it. The lower cap wins.
float TrafficDriver::leaderCap() {
    const LaneTracks& tracks = system_->tracks();
    const float v = std::abs(speed_);
    const float range = std::max(kMinLookAhead, v * v / (2.0f * braking) + 25.0f);
    float cap = kInf;
    float before = -distance_; // from this car to the start of each lane on its way
    bool found = false;
    for (std::size_t i = 0; i < route_.size() && !found; ++i) {
        for (const LaneCar& c : system_->carsOn(route_[i])) {
            if (c.driver == this || (i == 0 && c.distance <= distance_))
                continue;
            const float gap = before + c.distance - halfLength_ - c.halfLength;
            // The first car found ahead is enough, since any beyond it are farther along the
            // route. The gap runs from nose to tail, so both half lengths come off the distance
            // between centres.
            cap = capBehind(gap, c.speed, followGap);
            found = true;
            break;
        }
        before += tracks.length(route_[i]);
        if (before > range)
            break;
    }
    // A car on another lane that is on this one's way all the same, going the same way: one
    // taking another turn out of the same lane, still on the stretch the two turns share.
    const Vec3 pos = transform().position();
    for (const Ref<TrafficDriver>& ref : system_->drivers()) {
        const TrafficDriver* o = ref.get();
        if (!o || o == this || !o->driving_ || o->route_.empty() ||
            std::find(route_.begin(), route_.end(), o->route_.front()) != route_.end())
            continue;
        const Vec3 op = o->transform().position();
        if (flatDistance(pos, op) > range + halfLength_)
            continue;
        float along = 0.0f, side = 0.0f;
        Vec3 dir{0.0f, 0.0f, 1.0f};
        if (!alongRoute(op, range, along, side, dir) || along <= 0.0f || along > range ||
            side > halfWidth_ + o->halfWidth_ + kSideMargin)
            continue;
        Vec3 heading = o->transform().forward();
        heading.y = 0.0f;
        const float same = glm::dot(normalizeSafe(heading), dir);
        // Below 0.7 the headings differ by more than about 45 degrees; such cars are crossing or
        // oncoming, and following them would make no sense.
        if (same < 0.7f)
            continue;
        cap = std::min(cap, capBehind(along - halfLength_ - o->halfLength_, o->speed_ * same, followGap));
    }
    return cap;
}

float TrafficDriver::roadUserCap() {
    const float v = std::abs(speed_);
    const float range = std::max(kMinLookAhead, v * v / (2.0f * braking) + 20.0f);
    const Vec3 pos = transform().position();
    const void* self = car_.get();
    float cap = kInf;
    for (const RoadUser& u : system_->roadUsers()) {
        if (u.who == self || flatDistance(pos, u.position) > range + 10.0f)
            continue;
        // People are tested where they are and where they will be in a second. One 2.5 m to the
        // side walking in at 1.5 m/s is then 1 m off, inside a limit of 0.9 + 0.3 + 0.3 = 1.5 m,
        // so the car slows before they step out.
        const int samples = u.kind == RoadUserKind::Vehicle ? 1 : 2;
        for (int k = 0; k < samples; ++k) {
            const Vec3 p = k == 0 ? u.position : u.position + u.velocity * kPredictSeconds;
            float along = 0.0f, side = 0.0f;
            Vec3 dir{0.0f, 0.0f, 1.0f};
            if (!alongRoute(p, range, along, side, dir) || along > range)
                continue;
            if (side > halfWidth_ + u.radius + kSideMargin)
                continue;
            const float gap = along - halfLength_ - u.radius;
            const bool vehicle = u.kind == RoadUserKind::Vehicle;
            // Only a vehicle's speed along the route counts. People are treated as standing, so
            // the cap falls to zero once the clear distance is used up.
            const float c = capBehind(gap, vehicle ? glm::dot(u.velocity, dir) : 0.0f, vehicle ? followGap : personGap);
            if (c < cap) {
                cap = c;
                wait_ = vehicle ? TrafficWait::Vehicle : TrafficWait::Person;
            }
        }
    }
    return cap;
}

void TrafficDriver::watchProgress(float dt, float cap) {
    const CarController* car = car_.get();
    if (!car)
        return;
    flippedTimer_ = car->isFlipped() ? flippedTimer_ + dt : 0.0f;
    const LaneTrack* t = system_->tracks().track(route_.front());
    // With a half width of 1.75 m the limit is 4.25 m from the centre line. Returning inside it
    // clears the timer at once.
    const float edge = (t ? t->halfWidth : 1.75f) + kOffRoadMargin;
    offRoadTimer_ = offset_ > edge ? offRoadTimer_ + dt : 0.0f;
    // Progress is ground gained along the way: backing off and driving up to the same spot again
    // is none.
    if (odometer_ - lastOdometer_ > kProgressMetres) {
        lastOdometer_ = odometer_;
        progressTimer_ = 0.0f;
        waitTimer_ = 0.0f;
    } else {
        // Holding back for a reason is not being stuck, but nothing waits for ever.
        const bool reason = wait_ != TrafficWait::None && (cap < 1.0f || wait_ == TrafficWait::Line);
        if (reason)
            waitTimer_ += dt;
        else
            progressTimer_ += dt;
    }
    if (retryTimer_ > 0.0f) {
        retryTimer_ -= dt;
        return;
    }
    // A wait with a reason gets six times as long: with stuckSeconds at 20, a car is given up
    // after 20 s without one or 120 s with one.
    const bool stuck = progressTimer_ > stuckSeconds || waitTimer_ > 6.0f * stuckSeconds;
    if (stuck || flippedTimer_ > kFlippedSeconds || offRoadTimer_ > kOffRoadSeconds)
        recover();
}

void TrafficDriver::recover() {
    const Vec3 at = transform().position() + Vec3(0.0f, 1.0f, 0.0f);
    if (system_->inView(at)) {
        retryTimer_ = kRetrySeconds; // not in front of the player
        return;
    }
    system_->countRecovery();
    // Clearing the timers keeps the next steps from counting and removing the same car again while
    // its destruction is pending.
    progressTimer_ = waitTimer_ = flippedTimer_ = offRoadTimer_ = 0.0f;
    // Going through the clean-up component removes the recorded root, which may be more than this
    // object.
    if (AICleanup* c = gameObject().getComponent<AICleanup>())
        c->removeAI();
    else
        gameObject().engine().destroy(&gameObject());
}

KARVOSSA_REFLECT(TrafficDriver) {
    reflect::Enum<TrafficWait>("TrafficWait",
                               {{"None", 0}, {"Line", 1}, {"Car", 2}, {"Person", 3}, {"Vehicle", 4}});
    reflect::Class<TrafficDriver>("TrafficDriver")
        .base<Behaviour>()
        .field("speedFactor", &TrafficDriver::speedFactor)
        .field("followGap", &TrafficDriver::followGap)
        .field("personGap", &TrafficDriver::personGap)
        .field("braking", &TrafficDriver::braking)
        .field("stuckSeconds", &TrafficDriver::stuckSeconds)
        .field("startLane", &TrafficDriver::startLane)
        .field("startDistance", &TrafficDriver::startDistance)
        .property("lane", &TrafficDriver::lane)
        .property("laneDistance", &TrafficDriver::laneDistance)
        .property("plannedTurn", &TrafficDriver::plannedTurn)
        .property("waiting", &TrafficDriver::waiting)
        .property("isDriving", &TrafficDriver::isDriving);
}

} // namespace engine
