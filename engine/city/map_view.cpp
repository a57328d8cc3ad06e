/*
 * Turns a city map, a route line and blips into flat coloured triangles in screen pixels, and
 * converts points between the world and the view. Setting a map sorts its shapes into a grid of
 * square cells. Each build then makes a clip polygon for the disc or rect, collects the shapes
 * from the cells under the view, cuts them and the route to that polygon, and adds the rim and
 * blips. Triangles are appended from back to front, so the order of these steps is the drawing
 * order. Building is const but writes to shared scratch vectors, so one view must not be built on
 * two threads at once.
 */
#include "engine/city/map_view.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The round clip polygon and the round rim both use this count, so the rim loop can read its
// corners straight from clip_.
constexpr int kDiscSegments = 48;
constexpr float kPi = 3.14159265358979f;

// Positive when b lies counter-clockwise from a (y pointing up), so its sign tells on which side
// of an edge a point lies.
float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

Color withAlpha(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// Keeps the part of a convex polygon on the left of each edge of a convex, counter-clockwise
// clip polygon (Sutherland-Hodgman).
void clipConvex(const std::vector<Vec2>& subject, const std::vector<Vec2>& clip, std::vector<Vec2>& out,
                std::vector<Vec2>& scratch) {
    // out holds the polygon as cut so far: each clip edge reads it, writes to scratch, and the two
    // are swapped. They must therefore be different vectors from each other and from clip. Once
    // nothing is left the remaining edges are skipped.
    out = subject;
    for (std::size_t i = 0; i < clip.size() && !out.empty(); ++i) {
        const Vec2 a = clip[i], b = clip[(i + 1) % clip.size()];
        const Vec2 edge = b - a;
        scratch.clear();
        for (std::size_t j = 0; j < out.size(); ++j) {
            const Vec2 p = out[j], q = out[(j + 1) % out.size()];
            const float dp = cross(edge, p - a), dq = cross(edge, q - a);
            if (dp >= 0.0f)
                scratch.push_back(p);
            // p and q lie on opposite sides here, so dp - dq cannot be zero. With dp = 3 and dq =
            // -1 the new corner lies 3/4 of the way from p to q.
            if ((dp >= 0.0f) != (dq >= 0.0f))
                scratch.push_back(p + (q - p) * (dp / (dp - dq)));
        }
        out.swap(scratch);
    }
}

// n corners give n - 2 triangles that share the first corner, which fills the outline exactly when
// it is convex. Fewer than three corners add nothing; the test is written as i + 1 < size because
// size - 2 would wrap around for an empty polygon.
void addFan(const std::vector<Vec2>& polygon, Color color, std::vector<UiTriangle>& out) {
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
        out.push_back({polygon[0], polygon[i], polygon[i + 1], color});
}

void addDisc(Vec2 c, float radius, int segments, Color color, std::vector<UiTriangle>& out) {
    Vec2 prev = c + Vec2(radius, 0.0f);
    for (int i = 1; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec2 next = c + Vec2(std::cos(a), std::sin(a)) * radius;
        out.push_back({c, prev, next, color});
        prev = next;
    }
}

// A polygon of points around a centre, turned so that `up` points along its first axis.
void addShapeAround(Vec2 c, Vec2 up, std::initializer_list<Vec2> local, Color color,
                    std::vector<UiTriangle>& out) {
    // This is up turned a quarter clockwise. In each local point x runs along right and y along
    // up, so with up = (0, 1) the local points are plain offsets from c.
    const Vec2 right(up.y, -up.x);
    std::vector<Vec2> pts;
    pts.reserve(local.size());
    for (const Vec2& l : local)
        pts.push_back(c + right * l.x + up * l.y);
    addFan(pts, color, out);
}

} // namespace

void MapView::setMap(const CityMap* map) {
    // The grid is rebuilt only when the pointer changes, so the shapes of a map must not be added,
    // removed or moved while it is set here.
    if (map == map_)
        return;
    map_ = map;
    buildGrid();
}

void MapView::buildGrid() {
    cells_.clear();
    cols_ = rows_ = 0;
    if (!map_ || map_->shapes.empty())
        return;
    const Vec2 size = map_->max - map_->min;
    // At least one column and row, so that the clamps below have a valid range. A map 100 m wide
    // with 40 m cells gets ceil(2.5) = 3 columns.
    cols_ = std::max(1, static_cast<int>(std::ceil(size.x / cell_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(size.y / cell_)));
    cells_.assign(static_cast<std::size_t>(cols_ * rows_), {});
    for (std::size_t s = 0; s < map_->shapes.size(); ++s) {
        const auto& outline = map_->shapes[s].outline;
        if (outline.size() < 3)
            continue;
        Vec2 lo = outline[0], hi = outline[0];
        for (const Vec2& p : outline) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // A shape is listed in each cell its bounding box touches: with 40 m cells, a box from 30
        // to 90 m goes into columns 0 to 2. Clamping puts whatever reaches past the map's bounds
        // into the border cells.
        const int x0 = std::clamp(static_cast<int>((lo.x - map_->min.x) / cell_), 0, cols_ - 1);
        const int x1 = std::clamp(static_cast<int>((hi.x - map_->min.x) / cell_), 0, cols_ - 1);
        const int y0 = std::clamp(static_cast<int>((lo.y - map_->min.y) / cell_), 0, rows_ - 1);
        const int y1 = std::clamp(static_cast<int>((hi.y - map_->min.y) / cell_), 0, rows_ - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                cells_[static_cast<std::size_t>(y * cols_ + x)].push_back(static_cast<int>(s));
    }
    // stamp_ holds, per shape, the number of the build that last collected it. Zero means not yet,
    // as the first build raises frame_ to 1.
    stamp_.assign(map_->shapes.size(), 0u);
    frame_ = 0;
}

Rect MapView::viewRect() const {
    return hasFixedRect_ ? fixedRect_ : screenRect();
}

float MapView::pixelsPerMetre() const {
    const Rect r = viewRect();
    const float w = r.max.x - r.min.x;
    // Zero means there is no usable scale, and viewToWorld checks for it before dividing. A rect
    // 320 pixels wide showing 160 m gives 2.
    return metresAcross > 0.01f && w > 0.0f ? w / metresAcross : 0.0f;
}

float MapView::uiScale() const {
    if (hasFixedRect_ || !attached())
        return 1.0f;
    // The walk up the parents keeps overwriting root, so the outermost canvas decides the scale,
    // not a nested one.
    const Canvas* root = nullptr;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (const Canvas* c = o->getComponent<Canvas>())
            root = c;
    const float s = root ? root->scaleFactor() : 1.0f;
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

Vec2 MapView::worldToView(Vec2 world) const {
    // Rotates counter-clockwise by the heading. At heading 90 the world direction (1, 0) becomes
    // (0, 1), straight up on the view.
    const float a = heading * kDeg2Rad, c = std::cos(a), s = std::sin(a);
    const Vec2 d = (world - centre) * pixelsPerMetre();
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

Vec2 MapView::viewToWorld(Vec2 offset) const {
    const float ppm = pixelsPerMetre();
    if (ppm <= 0.0f)
        return centre;
    // The same angle with the signs of the sines swapped turns the other way, which undoes
    // worldToView. Change the two together.
    const float a = heading * kDeg2Rad, c = std::cos(a), s = std::sin(a);
    const Vec2 d(offset.x * c + offset.y * s, -offset.x * s + offset.y * c);
    return centre + d / ppm;
}

bool MapView::insideView(Vec2 o) const {
    const Vec2 half = viewRect().size() * 0.5f;
    if (round) {
        const float r = std::min(half.x, half.y);
        return glm::dot(o, o) <= r * r;
    }
    return std::fabs(o.x) <= half.x && std::fabs(o.y) <= half.y;
}

BlipPlacement MapView::placeBlip(const MapBlip& blip) const {
    BlipPlacement p;
    const Vec2 o = worldToView(blip.position);
    const float len = glm::length(o);
    // A blip at the very centre has no direction, so it keeps the default one, straight up.
    if (len > 1e-4f)
        p.direction = o / len;
    const Vec2 half = viewRect().size() * 0.5f;
    const float margin = edgeMargin * uiScale();
    bool inside;
    Vec2 stuck = o;
    if (round) {
        // The margin shrinks the area that counts as inside, so a blip is held before it reaches
        // the rim: with a radius of 100 and a margin of 9, one that is 95 pixels out is drawn at
        // 91. A margin larger than the radius gives 0, not a negative radius.
        const float inner = std::max(0.0f, std::min(half.x, half.y) - margin);
        inside = len <= inner;
        if (!inside)
            stuck = p.direction * inner;
    } else {
        const float hx = std::max(0.0f, half.x - margin), hy = std::max(0.0f, half.y - margin);
        inside = std::fabs(o.x) <= hx && std::fabs(o.y) <= hy;
        if (!inside) {
            // Each factor shrinks o until it meets one pair of sides, and the smaller one meets
            // its side first. With hx = 100, hy = 50 and o = (200, 50) the factors are 0.5 and 1,
            // giving (100, 25). A component near zero never meets its sides, so its factor is made
            // huge.
            const float tx = std::fabs(o.x) > 1e-6f ? hx / std::fabs(o.x) : 1e30f;
            const float ty = std::fabs(o.y) > 1e-6f ? hy / std::fabs(o.y) : 1e30f;
            stuck = o * std::min(tx, ty);
        }
    }
    if (inside) {
        p.visible = true;
        p.offset = o;
    } else if (blip.stickToEdge) {
        p.visible = true;
        p.onEdge = true;
        p.offset = stuck;
    }
    return p;
}

void MapView::addClipped(const std::vector<Vec2>& polygon, Color color, std::vector<UiTriangle>& out) const {
    // Needs clip_ as filled by the current build, and overwrites work_ and work2_, so polygon must
    // be neither of those.
    clipConvex(polygon, clip_, work2_, work_);
    if (work2_.size() >= 3)
        addFan(work2_, color, out);
}

void MapView::addBlip(const MapBlip& blip, float alpha, std::vector<UiTriangle>& out) const {
    // Blips are not cut to the clip polygon. placeBlip tests only the centre point, so edgeMargin
    // is what keeps the body of a blip from reaching past the edge.
    const BlipPlacement place = placeBlip(blip);
    if (!place.visible)
        return;
    const float scale = uiScale();
    const Vec2 c = viewRect().center() + place.offset;
    const float s = std::max(2.0f, blip.size * scale);
    const float rim = 1.5f * scale;
    const Color dark = withAlpha({0.04f, 0.04f, 0.05f, 0.9f}, alpha);
    const Color fill = withAlpha(blip.color, alpha);
    // An arrow points where the thing faces; an edge-stuck blip points where the thing is.
    if (place.onEdge || blip.shape == BlipShape::Arrow) {
        Vec2 up = place.direction;
        if (!place.onEdge) {
            const float a = blip.heading * kDeg2Rad;
            // Projecting a point one metre ahead of the centre leaves only the view's rotation and
            // scale, and the scale is divided out below. A blip heading equal to the view's
            // heading gives (0, 1).
            const Vec2 w = worldToView(centre + Vec2(std::sin(a), std::cos(a)));
            const float l = glm::length(w);
            up = l > 1e-6f ? w / l : Vec2(0.0f, 1.0f);
        }
        const float k = place.onEdge ? 0.8f : 1.0f;
        // Turns the rim from pixels into a growth factor: a rim of 1.5 on a height of 12 gives
        // 0.25, so the dark pass is drawn 1.25 times as large.
        const float h = s * k, r = rim / std::max(h, 1e-3f) * 2.0f;
        for (int pass = 0; pass < 2; ++pass) {
            const float g = pass == 0 ? 1.0f + r : 1.0f;
            const Color col = pass == 0 ? dark : fill;
            // The arrow has a notch at its back and is not convex, so it is drawn as two triangles
            // that meet on the line from tip to notch.
            addShapeAround(c, up,
                           {{0.0f, 0.6f * h * g}, {-0.45f * h * g, -0.4f * h * g}, {0.0f, -0.15f * h * g}},
                           col, out);
            addShapeAround(c, up,
                           {{0.0f, 0.6f * h * g}, {0.0f, -0.15f * h * g}, {0.45f * h * g, -0.4f * h * g}},
                           col, out);
        }
        return;
    }
    // Each shape below is added twice, first dark and enlarged by the rim, then in its own colour
    // on top, which leaves a dark outline.
    const float half = s * 0.5f;
    switch (blip.shape) {
    case BlipShape::Dot:
        addDisc(c, half + rim, 14, dark, out);
        addDisc(c, half, 14, fill, out);
        break;
    case BlipShape::Square:
        addShapeAround(c, {0, 1},
                       {{-half - rim, -half - rim},
                        {half + rim, -half - rim},
                        {half + rim, half + rim},
                        {-half - rim, half + rim}},
                       dark, out);
        addShapeAround(c, {0, 1}, {{-half, -half}, {half, -half}, {half, half}, {-half, half}}, fill, out);
        break;
    case BlipShape::Diamond:
    case BlipShape::Arrow: {
        const float d = half * 1.25f;
        // Corners move out by about the square root of 2 times the rim, so that the slanted sides
        // keep a border about one rim wide.
        addShapeAround(c, {0, 1},
                       {{0, -d - rim * 1.4f}, {d + rim * 1.4f, 0}, {0, d + rim * 1.4f}, {-d - rim * 1.4f, 0}},
                       dark, out);
        addShapeAround(c, {0, 1}, {{0, -d}, {d, 0}, {0, d}, {-d, 0}}, fill, out);
        break;
    }
    }
}

void MapView::buildTriangles(std::vector<UiTriangle>& out) const {
    // Reset before the early return, so a build that draws nothing reports 0 shapes.
    lastShapes_ = 0;
    const float alpha = attached() ? effectiveAlpha() : color.a;
    const Rect r = viewRect();
    const Vec2 size = r.size();
    // Written as negated comparisons so that NaN sizes are rejected too. Past this point
    // pixelsPerMetre is above zero, and the divisions by it and by the radius are sound.
    if (alpha <= 0.0f || !(size.x > 0.0f) || !(size.y > 0.0f) || !(metresAcross > 0.01f))
        return;
    const Vec2 mid = r.center();
    const float radius = std::min(size.x, size.y) * 0.5f;

    // Both outlines run counter-clockwise, as clipConvex needs; the other way round it would keep
    // what lies outside.
    clip_.clear();
    if (round) {
        for (int i = 0; i < kDiscSegments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kDiscSegments;
            clip_.push_back(mid + Vec2(std::cos(a), std::sin(a)) * radius);
        }
    } else {
        clip_ = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    }
    addFan(clip_, withAlpha(backColor, alpha), out);

    // The city's shapes under the view, in the map's drawing order.
    if (map_ && !cells_.empty()) {
        const float ppm = pixelsPerMetre();
        // Half the rect's diagonal in metres, the farthest point in view at any heading. A 320 by
        // 240 pixel rect at 2 pixels per metre gives 200 / 2 = 100 m.
        const float reach = glm::length(size) * 0.5f / ppm;
        const int x0 = std::clamp(static_cast<int>((centre.x - reach - map_->min.x) / cell_), 0, cols_ - 1);
        const int x1 = std::clamp(static_cast<int>((centre.x + reach - map_->min.x) / cell_), 0, cols_ - 1);
        const int y0 = std::clamp(static_cast<int>((centre.y - reach - map_->min.y) / cell_), 0, rows_ - 1);
        const int y1 = std::clamp(static_cast<int>((centre.y + reach - map_->min.y) / cell_), 0, rows_ - 1);
        // Clamping alone would send a view wholly off the map to the border cells; this test
        // leaves it with no shapes.
        const bool overlaps = centre.x + reach >= map_->min.x && centre.x - reach <= map_->max.x &&
                              centre.y + reach >= map_->min.y && centre.y - reach <= map_->max.y;
        visible_.clear();
        // A new number makes all stamps stale without clearing them. When the counter wraps to 0,
        // old stamps could match new numbers, so they are cleared and counting restarts at 1.
        if (++frame_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0u);
            frame_ = 1;
        }
        if (overlaps)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    for (int s : cells_[static_cast<std::size_t>(y * cols_ + x)])
                        if (stamp_[static_cast<std::size_t>(s)] != frame_) {
                            stamp_[static_cast<std::size_t>(s)] = frame_;
                            visible_.push_back(s);
                        }
        // Cells give the indices in grid order. Sorting restores the order of the map's list, so
        // overlapping shapes keep their layering as the view moves.
        std::sort(visible_.begin(), visible_.end());
        std::vector<Vec2> screen;
        for (int s : visible_) {
            const MapShape& shape = map_->shapes[static_cast<std::size_t>(s)];
            screen.clear();
            Vec2 lo(1e30f), hi(-1e30f);
            for (const Vec2& p : shape.outline) {
                const Vec2 q = mid + worldToView(p);
                screen.push_back(q);
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
            // The cells are coarse, so this drops shapes that share a cell with the view but miss
            // its rect, before the costlier clipping.
            if (hi.x < r.min.x || lo.x > r.max.x || hi.y < r.min.y || lo.y > r.max.y)
                continue;
            Color c = CityMap::colorOf(shape.feature);
            c.a = mapAlpha * alpha;
            addClipped(screen, c, out);
            ++lastShapes_;
        }
    }

    // The route: a dark casing under a bright line.
    const float scale = uiScale();
    // The casing of the whole route comes first; segment by segment, each casing would cover the
    // end of the bright line before it.
    for (int pass = 0; pass < 2 && route.size() >= 2; ++pass) {
        const float halfWidth = (routeWidth * 0.5f + (pass == 0 ? 1.5f : 0.0f)) * scale;
        const Color c =
            pass == 0 ? withAlpha({0.05f, 0.05f, 0.05f, 0.8f}, alpha) : withAlpha(routeColor, alpha);
        std::vector<Vec2> quad(4);
        for (std::size_t i = 0; i + 1 < route.size(); ++i) {
            const Vec2 a = mid + worldToView(route[i]), b = mid + worldToView(route[i + 1]);
            const Vec2 d = b - a;
            const float len = glm::length(d);
            if (len < 1e-3f)
                continue;
            // Each quad is extended by half its width at both ends, so that neighbouring segments
            // overlap and leave no gap at a bend.
            const Vec2 along = d / len * halfWidth, side(-along.y, along.x);
            quad[0] = a - along - side;
            quad[1] = b + along - side;
            quad[2] = b + along + side;
            quad[3] = a - along + side;
            addClipped(quad, c, out);
        }
    }

    // The rim.
    if (borderWidth > 0.0f) {
        const Color c = withAlpha(borderColor, alpha);
        const float w = borderWidth * scale;
        if (round) {
            for (int i = 0; i < kDiscSegments; ++i) {
                const Vec2 p = clip_[static_cast<std::size_t>(i)],
                           q = clip_[static_cast<std::size_t>((i + 1) % kDiscSegments)];
                // The inner ring is the outer one pulled towards the centre: a radius of 100 and a
                // width of 3 scale it by 0.97.
                const Vec2 pi = mid + (p - mid) * ((radius - w) / radius),
                           qi = mid + (q - mid) * ((radius - w) / radius);
                out.push_back({pi, p, q, c});
                out.push_back({pi, q, qi, c});
            }
        } else {
            const auto rect = [&](Vec2 a, Vec2 b) {
                out.push_back({a, {b.x, a.y}, b, c});
                out.push_back({a, b, {a.x, b.y}, c});
            };
            rect(r.min, {r.max.x, r.min.y + w});
            rect({r.min.x, r.max.y - w}, r.max);
            rect(r.min, {r.min.x + w, r.max.y});
            rect({r.max.x - w, r.min.y}, r.max);
        }
    }

    // Added last so that blips lie over the route and the rim, and later blips over earlier ones.
    for (const MapBlip& blip : blips)
        addBlip(blip, alpha, out);
}

KARVOSSA_REFLECT(MapView) {
    // blips, route and the map pointer are not registered; they are set from code.
    reflect::Class<MapView>("MapView")
        .base<Graphic>()
        .field("metresAcross", &MapView::metresAcross)
        .field("round", &MapView::round)
        .field("edgeMargin", &MapView::edgeMargin)
        .field("borderWidth", &MapView::borderWidth)
        .field("routeWidth", &MapView::routeWidth)
        .field("backColor", &MapView::backColor)
        .field("borderColor", &MapView::borderColor)
        .field("routeColor", &MapView::routeColor)
        .field("mapAlpha", &MapView::mapAlpha)
        .field("centre", &MapView::centre)
        .field("heading", &MapView::heading);
}

} // namespace engine
