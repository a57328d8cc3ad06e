/*
 * Turns a named city description into a shared, read-only layout and then into scene objects.
 * CitySystem loads and generates a layout and keeps it by name; CityBuilder fetches it once and,
 * on its first awake, passes it to build(). That adds the drawn pieces as one batch, sorts
 * colliders onto as few carrier objects as their group, layer and rotation allow, makes the
 * movable doors and gates, and hands over the navigation geometry. Boxes and slabs keep world
 * coordinates throughout, so the carriers are turned but not moved.
 */
#include "engine/city/city_builder.h"

#include "engine/city/city_generator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/reflect/reflect.h"
#include "engine/render/render_shape.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace engine {

// Successes are stored under the name; a refusal is not, so another call with that name reads the
// description and logs the error again. CityBuilder::layout() guards against that with tried_.
std::shared_ptr<const CityLayout> CitySystem::layout(const std::string& name) {
    if (auto it = cities_.find(name); it != cities_.end())
        return it->second;
    const auto started = std::chrono::steady_clock::now();
    const CityDescriptionResult read = loadCityDescription(engine_.paths().contentDir, name);
    if (!read.description) {
        Log::error("city \"" + name + "\" refused: " + read.error);
        return nullptr;
    }
    CityGenerateResult made = generateCity(*read.description);
    if (!made.layout) {
        Log::error("city \"" + name + "\" refused: " + made.error);
        return nullptr;
    }
    // Moved into a shared const object, so the cache, the builders and the navigation source can
    // hold the same large layout and none of them can change it.
    auto city = std::make_shared<const CityLayout>(std::move(*made.layout));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char line[200];
    std::snprintf(line, sizeof line,
                  "City: %s generated in %.0f ms: %zu pieces, %zu colliders, %zu lanes, %zu landmarks", name.c_str(),
                  ms, city->pieces.size(), city->boxes.size() + city->slabs.size(), city->lanes.lanes.size(),
                  city->landmarks.size());
    Log::info(line);
    cities_[name] = city;
    return city;
}

const CityLayout* CityBuilder::layout() {
    if (!tried_) {
        // Set before the lookup, so a refusal is remembered as well and is not retried. Changing
        // description after the first call has no effect on this builder.
        tried_ = true;
        layout_ = gameObject().engine().subsystem<CitySystem>().layout(description);
    }
    return layout_.get();
}

const CityLayout* CityBuilder::current(Engine& engine) {
    CityBuilder* builder = engine.findObjectOfType<CityBuilder>(true);
    return builder ? builder->layout() : nullptr;
}

void CityBuilder::awake() {
    if (built_)
        return;
    // Marked before the layout is known: a second awake adds no duplicate components, and a
    // refused city is not attempted again.
    built_ = true;
    if (const CityLayout* city = layout())
        build(*city);
}

namespace {

GameObject& childNamed(Engine& engine, GameObject& parent, const std::string& name) {
    for (const auto& c : parent.children())
        if (c->name == name)
            return *c;
    return engine.createObject(name, &parent);
}

// The object at a path below root ("Garage/Door"), made as needed.
GameObject& objectAt(Engine& engine, GameObject& root, const std::string& path) {
    // Empty parts are skipped, so "A//B" and "A/B/" both lead to B under A, and an empty path
    // gives root itself.
    GameObject* at = &root;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = path.find('/', from);
        const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!part.empty())
            at = &childNamed(engine, *at, part);
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return *at;
}

// A collider's rotation as the object that carries it: a yaw in whole quarter turns is no
// turn at all (the box's sides are swapped instead), so most of a block's boxes share one
// unturned object.
struct Placement {
    Quat rotation{1, 0, 0, 0};
    Vec3 size{1.0f};
    std::tuple<int, int, int, int> key{0, 0, 0, 0};
};

// Example: a 4 x 3 x 10 box yawed by 90 degrees comes back as 10 x 3 x 4 with no rotation and the
// zero key. No real rotation shares that key, because a unit quaternion has at least one component
// far from zero.
Placement placementOf(const CityBox& box) {
    Placement p;
    p.size = box.size;
    const Quat q = normalize(box.rotation);
    if (std::abs(q.x) < 1e-5f && std::abs(q.z) < 1e-5f) {
        const float yaw = 2.0f * std::atan2(q.y, q.w) * kRad2Deg;
        const float quarters = std::round(yaw / 90.0f);
        if (std::abs(yaw - 90.0f * quarters) < 0.01f) {
            if (static_cast<int>(std::abs(quarters)) % 2 == 1)
                std::swap(p.size.x, p.size.z);
            return p;
        }
    }
    // q and -q are the same rotation; taking the one with w not negative gives both the same key.
    p.rotation = q.w < 0.0f ? -q : q;
    // Rounding to four decimals lets nearly equal rotations share an object. A yaw of 45 degrees
    // gives the key (9239, 0, 3827, 0).
    auto k = [](float v) { return static_cast<int>(std::lround(v * 10000.0f)); };
    p.key = {k(p.rotation.w), k(p.rotation.x), k(p.rotation.y), k(p.rotation.z)};
    return p;
}

// The slab's collision mesh: its top, the bevel round it (from the top's edge, moved in by the
// bevel, down to the outline at ground level) and its sides below.
std::unique_ptr<MeshCollider> slabCollider(const CitySlab& s) {
    const std::size_t n = s.outline.size();
    std::vector<Vec2> top = s.outline;
    if (s.bevel > 0.0f) {
        // Each corner moved in along both its edges' normals (the outline is convex).
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 prev = s.outline[(i + n - 1) % n], at = s.outline[i], next = s.outline[(i + 1) % n];
            const Vec2 a = glm::normalize(at - prev), b = glm::normalize(next - at);
            const Vec2 na(-a.y, a.x), nb(-b.y, b.x);
            const Vec2 bisector = na + nb;
            // Dividing by k makes the corner move exactly bevel along each edge's normal. At a
            // right angle k is 1, so the corner moves by bevel in both directions. Where the edges
            // nearly double back k nears zero, and one normal is used instead.
            const float k = glm::dot(bisector, na);
            top[i] = at + (k > 1e-3f ? bisector * (s.bevel / k) : na * s.bevel);
        }
    }
    // Without a bevel the rim coincides with the top, so the bevel triangles below have no area
    // and the sides start at the top.
    const float rim = s.bevel > 0.0f ? std::max(s.bottom, 0.0f) : s.top;
    const int m = static_cast<int>(n);
    std::vector<Vec3> v;
    std::vector<int> t;
    for (const Vec2& p : top)
        v.push_back({p.x, s.top, p.y});
    for (const Vec2& p : s.outline)
        v.push_back({p.x, rim, p.y});
    for (const Vec2& p : s.outline)
        v.push_back({p.x, s.bottom, p.y});
    // A fan from corner 0, valid because the outline is convex. The vertices lie in three rings of
    // m: top from 0, rim from m, bottom from 2m. The order 0, i + 1, i turns the face upward.
    for (int i = 1; i + 1 < m; ++i)
        t.insert(t.end(), {0, i + 1, i});
    for (int i = 0; i < m; ++i) {
        const int j = (i + 1) % m;
        t.insert(t.end(), {i, j, m + j, i, m + j, m + i});                 // the bevel
        t.insert(t.end(), {m + i, m + j, 2 * m + j, m + i, 2 * m + j, 2 * m + i}); // the side
    }
    auto c = std::make_unique<MeshCollider>();
    c->setMesh(std::move(v), std::move(t));
    return c;
}

} // namespace

void CityBuilder::build(const CityLayout& city) {
    Engine& engine = gameObject().engine();
    GameObject& root = gameObject();

    auto statics = std::make_unique<StaticShapes>();
    statics->setPieces(city.pieces, 48.0f);
    root.addComponent(std::move(statics));

    // Colliders, by block, layer and rotation.
    GameObject& colliders = childNamed(engine, root, "Colliders");
    std::map<std::tuple<int, int, std::tuple<int, int, int, int>>, GameObject*> objects;
    auto holder = [&](int group, int layer, const Placement& p) -> GameObject& {
        // A reference into the map: a new key starts as null, and the assignment below fills that
        // same slot.
        GameObject*& o = objects[{group, layer, p.key}];
        if (!o) {
            char name[48];
            // Names repeat when a group has several layers or rotations, so objects are found
            // through the map; childNamed would merge them.
            std::snprintf(name, sizeof name, group == 0 && layer == 10 ? "Ground" : "B%d", group);
            o = &engine.createObject(name, &colliders);
            o->layer = layer;
            o->transform().setRotation(p.rotation);
        }
        return *o;
    };
    for (const CityBox& box : city.boxes) {
        const Placement p = placementOf(box);
        GameObject& o = holder(box.group, box.layer, p);
        auto c = std::make_unique<BoxCollider>();
        c->setSize(p.size);
        // The carrier is turned about the origin, so the world centre is turned back into its
        // local space. For quarter turns this changes nothing.
        c->setCenter(inverse(p.rotation) * box.centre);
        o.addComponent(std::move(c));
    }
    // Slab meshes are already in world coordinates, so they go on the unturned object that their
    // block's quarter-turned boxes use too.
    for (const CitySlab& slab : city.slabs)
        holder(slab.group, slab.layer, Placement{}).addComponent(slabCollider(slab));

    for (const CityMovable& m : city.movables) {
        GameObject& o = objectAt(engine, root, m.name);
        // A movable opens either by lifting or by swinging: a nonzero openLift raises it and
        // leaves the yaw as it was, a zero one selects openYaw.
        o.transform().setPosition(m.hinge + Vec3(0.0f, m.open ? m.openLift : 0.0f, 0.0f));
        o.transform().setRotation(angleAxis(m.open && m.openLift == 0.0f ? m.openYaw : m.yaw, vec3::up));
        auto shape = std::make_unique<RenderShape>();
        shape->shape = ShapeKind::Box;
        shape->size = m.size;
        shape->center = m.centre;
        shape->color = m.color;
        o.addComponent(std::move(shape));
        auto c = std::make_unique<BoxCollider>();
        c->setSize(m.size);
        c->setCenter(m.centre);
        o.addComponent(std::move(c));
    }

    // The navigation source shares the layout's geometry instead of copying it.
    auto source = std::make_unique<NavMeshSource>();
    // The pointer aims at the navigation member but shares ownership of the whole layout, so the
    // geometry outlives this builder if needed. It relies on city being the object layout_ holds,
    // as awake() passes it.
    source->setGeometry(std::shared_ptr<const NavGeometry>(layout_, &city.navigation));
    root.addComponent(std::move(source));
    NavSystem& nav = engine.subsystem<NavSystem>();
    // The loop ends at Interior, so an area added after it in the enum would go unnamed.
    for (int a = 0; a <= static_cast<int>(CityArea::Interior); ++a)
        nav.setAreaName(a, cityAreaName(static_cast<CityArea>(a)));
}

KARVOSSA_REFLECT(CityBuilder) {
    reflect::Class<CityBuilder>("CityBuilder").base<Behaviour>().field("description", &CityBuilder::description);
}

} // namespace engine
