// The player's script step, beside its input bridge:
//   {"walkTo": TARGET_OR_POINT, "within": R, "run": B, "timeout": S}
// walks the player the way a person with a stick does. It finds a path on the navigation
// mesh and, every frame, turns the direction to the next corner into the "Horizontal" and
// "Vertical" axes relative to the camera (as the bridge reads them), pressing "Run" once when
// the run toggle is not as asked. It makes input only: the motor moves the player. It ends
// when the player stands within R metres of the target (on the ground plane; a target above
// the ground, such as a volume's centre, counts where it stands) and lets go of the axes; it
// fails at once when the mesh has no way there, and at the timeout naming the distance left.
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/script_ext.h"
#include "game/player/controller_input_manager.h"
#include "game/player/player_links.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace game {

namespace {

using engine::Value;
using engine::Vec3;
using engine::script::Context;
using engine::script::Outcome;
using engine::script::Progress;

constexpr float kDefaultWithin = 1.0f;
constexpr double kDefaultTimeout = 60.0;
// The path is found again this often, so a walker pushed aside (or a target that moves)
// is followed from where it is.
constexpr double kReplanSeconds = 0.5;
// A corner counts as reached this close, or once the walker is past it.
constexpr float kCornerReach = 0.3f;
// Farther than this from the path's next leg: find it again at once.
constexpr float kOffPath = 1.0f;
// The player's height may differ from the walkable point at the target by this much.
constexpr float kHeightSlack = 1.0f;
// How far from the target the walkable point standing for it is looked for.
constexpr float kTargetSearch = 3.0f;

Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(flat(b - a));
}

std::string metres(float d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(d));
    return buf;
}

// The player's input bridge: the game manager's player's, else the first in the loaded scenes.
ControllerInputManager* playerBridge(Context& ctx) {
    if (engine::Animator* a = gameManagerPlayer())
        if (auto* c = a->gameObject().getComponent<ControllerInputManager>())
            return c;
    std::string ignored;
    auto r = ctx.resolve("#ControllerInputManager", ignored);
    return r ? dynamic_cast<ControllerInputManager*>(r->component) : nullptr;
}

// Distance from p to the segment a-b on the ground plane.
float distanceToLeg(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = flat(b - a);
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-6f ? engine::clamp01(glm::dot(flat(p - a), ab) / len2) : 0.0f;
    return flatDistance(p, a + ab * t);
}

class Walk {
public:
    Walk(Context& ctx, ControllerInputManager& player, const Value& step)
        : ctx_(ctx), player_(&player), target_(step["walkTo"]), name_(engine::script::pointName(target_)),
          within_(static_cast<float>(engine::script::numberOr(step, "within", kDefaultWithin))),
          run_(step["run"].asBool()), timeout_(engine::script::numberOr(step, "timeout", kDefaultTimeout)),
          deadline_(ctx.runTime() + timeout_) {}

    // This frame's steering; done, failed, or going with the distance left.
    Progress step() {
        ControllerInputManager* player = player_.get();
        if (!player)
            return finish(Progress::failed("the player is gone"));
        const Vec3 p = player->transform().position();
        if (ctx_.runTime() + 1e-6 >= planAt_ || offPath(p)) {
            std::string error;
            if (!plan(p, error))
                return finish(Progress::failed(error));
        }
        if (arrived(p))
            return finish(Progress::done());
        if (ctx_.runTime() + 1e-6 >= deadline_)
            return finish(Progress::failed(timedOut(*player, p)));
        steer(*player, p);
        return Progress::going(where(p));
    }

private:
    engine::InputSystem& input() { return ctx_.engine().subsystem<engine::InputSystem>(); }

    bool arrived(Vec3 p) const {
        return flatDistance(p, goal_) <= within_ && std::fabs(p.y - ground_.y) <= kHeightSlack;
    }

    bool offPath(Vec3 p) const {
        if (corners_.size() < 2 || next_ >= corners_.size())
            return false;
        return distanceToLeg(p, corners_[next_ - 1], corners_[next_]) > kOffPath;
    }

    // The path from where the player stands to the walkable point nearest the target.
    bool plan(Vec3 p, std::string& error) {
        planAt_ = ctx_.runTime() + kReplanSeconds;
        const auto goal = engine::script::pointOf(ctx_, target_, error);
        if (!goal)
            return false;
        goal_ = *goal;
        const engine::NavMesh& mesh = ctx_.engine().subsystem<engine::NavSystem>().mesh();
        if (mesh.empty()) {
            error = "there is no navigation mesh in the loaded scenes";
            return false;
        }
        const auto end = mesh.samplePosition(goal_, within_ + kTargetSearch);
        if (!end) {
            error = name_ + " at " + engine::script::pointText(goal_) + " is not near the navigation mesh";
            return false;
        }
        ground_ = end->position;
        if (flatDistance(ground_, goal_) > within_) {
            error = "the walkable point nearest " + name_ + " is " + metres(flatDistance(ground_, goal_)) +
                    " m from it, farther than \"within\" " + engine::script::numberText(within_);
            return false;
        }
        const engine::NavPath path = mesh.calculatePath(p, ground_);
        if (path.status == engine::NavPathStatus::Invalid || path.corners.empty()) {
            error = "the player at " + engine::script::pointText(p) + " is not on the navigation mesh";
            return false;
        }
        if (path.status == engine::NavPathStatus::Partial &&
            flatDistance(path.corners.back(), goal_) > within_) {
            error = "the navigation mesh has no way from the player at " + engine::script::pointText(p) +
                    " to " + name_ + "; the nearest point it reaches, " +
                    engine::script::pointText(path.corners.back()) + ", is " +
                    metres(flatDistance(path.corners.back(), goal_)) + " m from it";
            return false;
        }
        corners_ = path.corners;
        next_ = 1;
        return true;
    }

    float pathLeft(Vec3 p) const {
        if (next_ >= corners_.size())
            return flatDistance(p, goal_);
        float d = flatDistance(p, corners_[next_]);
        for (std::size_t i = next_ + 1; i < corners_.size(); ++i)
            d += flatDistance(corners_[i - 1], corners_[i]);
        return d;
    }

    void steer(ControllerInputManager& player, Vec3 p) {
        while (next_ + 1 < corners_.size()) {
            const Vec3 c = corners_[next_];
            const Vec3 leg = flat(c - corners_[next_ - 1]);
            const bool past = glm::length(leg) > 0.01f && glm::dot(flat(p - c), leg) > 0.0f;
            if (flatDistance(p, c) > kCornerReach && !past)
                break;
            ++next_;
        }
        const Vec3 aim = next_ < corners_.size() ? corners_[next_] : ground_;
        Vec3 d = flat(aim - p);
        d = glm::length(d) > 1e-3f ? glm::normalize(d) : Vec3(0.0f);
        // The stick that makes the bridge's move point along d: the bridge adds the vertical
        // axis along the flattened camera forward and the horizontal one along camera right.
        Vec3 forward = engine::vec3::forward, right = engine::vec3::right;
        if (const engine::Transform* cam = player.m_Cam.get()) {
            const Vec3 f = flat(cam->forward()), r = flat(cam->right());
            if (glm::length(f) > 1e-5f && glm::length(r) > 1e-5f) {
                forward = glm::normalize(f);
                right = glm::normalize(r);
            }
        }
        input().setScriptedAxis("Vertical", glm::dot(d, forward));
        input().setScriptedAxis("Horizontal", glm::dot(d, right));
        // The run button toggles; it is pressed while the toggle is not as asked.
        if (player.CanControl && player.m_Run != run_ && input().hasButton("Run"))
            input().pressScriptedButton("Run", 0.0f);
        if (glm::length(flat(p - lastPlace_)) > 0.05f) {
            lastPlace_ = p;
            lastMoved_ = ctx_.runTime();
        }
    }

    std::string where(Vec3 p) const {
        return metres(pathLeft(p)) + " m left along the path to " + name_ + ", the player at " +
               engine::script::pointText(p);
    }

    std::string timedOut(const ControllerInputManager& player, Vec3 p) const {
        std::string why = "did not arrive within " +
                          engine::script::numberText(static_cast<float>(timeout_)) + " s: " + where(p) +
                          ", " + name_ + " at " + engine::script::pointText(goal_);
        if (!player.CanControl)
            why += "; the player could not be controlled";
        const double still = ctx_.runTime() - lastMoved_;
        if (still >= 1.0)
            why += "; it has not moved for " + engine::script::numberText(static_cast<float>(still)) + " s";
        return why;
    }

    Progress finish(Progress p) {
        // The stick is let go: the axes read as if never set.
        input().setScriptedAxis("Vertical", std::numeric_limits<float>::quiet_NaN());
        input().setScriptedAxis("Horizontal", std::numeric_limits<float>::quiet_NaN());
        return p;
    }

    Context& ctx_;
    engine::Ref<ControllerInputManager> player_;
    Value target_;
    std::string name_;
    float within_;
    bool run_;
    double timeout_;
    double deadline_;
    double planAt_ = -1.0;
    Vec3 goal_{0.0f};
    Vec3 ground_{0.0f};
    std::vector<Vec3> corners_;
    std::size_t next_ = 1;
    Vec3 lastPlace_{std::numeric_limits<float>::max()};
    double lastMoved_ = 0.0;
};

Outcome walkTo(Context& ctx, const Value& step) {
    ControllerInputManager* player = playerBridge(ctx);
    if (!player)
        return Outcome::failure(
            "walkTo: there is no player (no ControllerInputManager in the loaded scenes)");
    auto walk = std::make_shared<Walk>(ctx, *player, step);
    const Progress first = walk->step();
    if (first.state == Progress::State::Done)
        return Outcome::success();
    if (first.state == Progress::State::Failed)
        return Outcome::failure("walkTo " + engine::script::pointName(step["walkTo"]) + ": " + first.message);
    const std::string name = engine::script::pointName(step["walkTo"]);
    return Outcome::going([walk, name] {
        Progress p = walk->step();
        if (p.state == Progress::State::Failed)
            p.message = "walkTo " + name + ": " + p.message;
        return p;
    });
}

std::string checkWalkTo(const Value& step) {
    for (const Value::Member& m : step.asRecord())
        if (m.key != "walkTo" && m.key != "within" && m.key != "run" && m.key != "timeout" && m.key != "at")
            return "unknown key \"" + m.key + "\"";
    std::string why = engine::script::checkTargetOrPoint(step["walkTo"], "walkTo");
    if (why.empty())
        why = engine::script::checkOptionalNumber(step, "within", "a distance in metres");
    if (why.empty() && step.has("run") && !step["run"].isBool())
        why = "\"run\" is true or false";
    if (why.empty())
        why = engine::script::checkOptionalNumber(step, "timeout", "seconds of run time");
    return why;
}

[[maybe_unused]] const bool kRegistered = [] {
    engine::script::registerStep("walkTo", walkTo, checkWalkTo);
    engine::script::declareStepKeys("walkTo", {"within", "run", "timeout"});
    return true;
}();

} // namespace

} // namespace game
