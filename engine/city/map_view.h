// A map of the city drawn in an interface rect: the city map's shapes around a centre point,
// turned so that a heading points up, at a zoom of so many metres across, cut to a disc or to
// the rect; a route line over them; blips for the things worth finding. It is the minimap in a
// HUD corner and the full-screen map alike.
//
// What it guarantees:
//   - Projection: a world point (x, z) lands at rotate(heading) · (point − centre) ·
//     pixelsPerMetre() from the rect's centre, so the heading's direction points straight up
//     and north is up at heading 0. worldToView and viewToWorld are exact inverses.
//   - Edge sticking: a blip that lies outside the view (beyond the disc, or the rect for a
//     square view) is held on the edge, inset by edgeMargin, on the ray from the centre
//     towards it, and drawn as a pointer aiming that way; one that does not stick is hidden.
//   - Everything is drawn as flat triangles in the interface's one atlas batch: the view adds
//     no draw call. Shapes are found through a grid over the map, so the cost follows what is
//     on the screen, not the size of the city.
//   - A view without a map draws its background, route and blips; a map without shapes is
//     drawn empty. Nothing here fails.
//
// Module dependencies: engine/ui (ShapeGraphic), engine/city (CityMap).
#pragma once

#include "engine/city/city_map.h"
#include "engine/ui/shape_graphic.h"

#include <cstdint>
#include <vector>

namespace engine {

enum class BlipShape { Dot, Square, Arrow, Diamond };

struct MapBlip {
    Vec2 position{0.0f}; // world x, z
    Color color = Color::white();
    BlipShape shape = BlipShape::Dot;
    float size = 12.0f;      // reference pixels across (scaled with the canvas)
    float heading = 0.0f;    // an arrow's world yaw, degrees
    bool stickToEdge = true; // beyond the edge: held on it, else hidden
};

// Where a blip is drawn: its point from the rect's centre in screen pixels, and whether it was
// pulled onto the edge (then `direction` is the unit vector on screen towards the real place).
struct BlipPlacement {
    bool visible = false;
    bool onEdge = false;
    Vec2 offset{0.0f};
    Vec2 direction{0.0f, 1.0f};
};

class MapView final : public ShapeGraphic {
public:
    // Authored.
    float metresAcross = 160.0f; // the zoom: the rect's width (a disc's diameter) in metres
    bool round = true;
    float edgeMargin = 9.0f; // reference pixels between the edge and an edge-stuck blip
    float borderWidth = 3.0f;
    float routeWidth = 5.0f;
    Color backColor{0.20f, 0.22f, 0.20f, 0.92f}; // outside the city's shapes
    Color borderColor{0.05f, 0.05f, 0.06f, 0.95f};
    Color routeColor{0.98f, 0.80f, 0.18f, 1.0f};
    float mapAlpha = 0.92f; // the city's shapes, so the world shows faintly through

    // Set each frame by whoever drives the view.
    Vec2 centre{0.0f};    // world x, z at the middle of the rect
    float heading = 0.0f; // world yaw that points up; 0 is north-up
    std::vector<MapBlip> blips;
    std::vector<Vec2> route; // world x, z, from the start to the target

    // The map drawn under the blips (null for none). It must outlive the view or be replaced;
    // the cities of a run do. The grid is built once per map.
    void setMap(const CityMap* map);
    const CityMap* map() const { return map_; }

    // The rect the view draws in, in screen pixels; the current screen rect unless set (for
    // code that projects without a canvas, as tests and the headless game do).
    void setViewRect(const Rect& rect) {
        fixedRect_ = rect;
        hasFixedRect_ = true;
    }
    Rect viewRect() const;
    float pixelsPerMetre() const;
    // The screen-pixel size of one reference pixel (the canvas's scale).
    float uiScale() const;

    Vec2 worldToView(Vec2 world) const; // pixels from the rect's centre
    Vec2 viewToWorld(Vec2 offset) const;
    BlipPlacement placeBlip(const MapBlip& blip) const;
    // Whether a point from the rect's centre lies inside the view (disc or rect).
    bool insideView(Vec2 offset) const;

    void buildTriangles(std::vector<UiTriangle>& out) const override;
    // Map shapes drawn by the last build (after culling), for benchmarks and tests.
    int lastShapesDrawn() const { return lastShapes_; }

private:
    void buildGrid();
    void addClipped(const std::vector<Vec2>& polygon, Color color, std::vector<UiTriangle>& out) const;
    void addBlip(const MapBlip& blip, float alpha, std::vector<UiTriangle>& out) const;

    const CityMap* map_ = nullptr;
    Rect fixedRect_;
    bool hasFixedRect_ = false;
    // The grid over the map: shape indices per cell.
    float cell_ = 40.0f;
    int cols_ = 0, rows_ = 0;
    std::vector<std::vector<int>> cells_;
    mutable std::vector<std::uint32_t> stamp_;
    mutable std::uint32_t frame_ = 0;
    mutable std::vector<int> visible_;
    mutable std::vector<Vec2> clip_, work_, work2_;
    mutable int lastShapes_ = 0;
};

} // namespace engine
