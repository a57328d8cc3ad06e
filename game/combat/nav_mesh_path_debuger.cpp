/*
 * Draws one agent's movement as world-space lines. awake looks up the agent on the same object,
 * and lateUpdate tests the overlay each frame before it hands over to draw. draw checks the agent
 * and the drawer itself, because it is public and can be called without lateUpdate.
 */
#include "game/combat/nav_mesh_path_debuger.h"

#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void NavMeshPathDebuger::awake() {
    Agent = gameObject().getComponent<NavMeshAgent>();
}

void NavMeshPathDebuger::lateUpdate() {
    if (const DebugDraw* debug = DebugDraw::current(); debug && debug->visible())
        draw();
}

void NavMeshPathDebuger::draw() {
    const NavMeshAgent* agent = Agent.get();
    DebugDraw* debug = DebugDraw::current();
    if (!agent || !debug)
        return;
    const Vec3 at = transform().position();
    if (Velocity)
        debug->line(at, at + agent->velocity(), Color(0.0f, 1.0f, 0.0f, 1.0f));
    if (desiredVelocity)
        debug->line(at, at + agent->desiredVelocity(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    if (Path) {
        const Color cyan(0.0f, 1.0f, 1.0f, 1.0f);
        // The list starts with the agent's own position, then the corners.
        const std::vector<Vec3> corners = agent->pathCorners();
        Vec3 from = at;
        // Index 0 is skipped because the first segment already starts at the object's position.
        // With entries A, B and C the lines run from the object to B and from B to C; an empty
        // list or a single entry draws nothing.
        for (std::size_t i = 1; i < corners.size(); ++i) {
            const Vec3 corner = corners[i];
            debug->line(from, corner, cyan);
            debug->sphere(corner, 0.1f, cyan);
            from = corner;
        }
    }
}

KARVOSSA_REFLECT(NavMeshPathDebuger) {
    reflect::Class<NavMeshPathDebuger>("NavMeshPathDebuger")
        .base<Behaviour>()
        .field("Velocity", &NavMeshPathDebuger::Velocity)
        .field("desiredVelocity", &NavMeshPathDebuger::desiredVelocity)
        .field("Path", &NavMeshPathDebuger::Path)
        .field("pathOffset", &NavMeshPathDebuger::pathOffset)
        .field("Agent", &NavMeshPathDebuger::Agent);
}

} // namespace game
