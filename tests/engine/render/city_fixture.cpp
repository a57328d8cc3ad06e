/*
 * Fills an engine with a repeatable street scene: ground, a grid of blocks, standing figures and a
 * camera. buildCity works through two helpers, one making an object with a RenderShape and the
 * other an object with a skeleton and a SkeletonFigure. Everything is created in the engine passed
 * in; the fixture hands back plain pointers to the player and the camera, with a tally of the
 * shapes.
 */
#include "tests/engine/render/city_fixture.h"

#include "engine/anim/humanoid.h"
#include "engine/camera/camera.h"
#include "engine/core/game_object.h"
#include "engine/render/render_shape.h"
#include "engine/render/skeleton_figure.h"

namespace engine::testing {

namespace {

RenderShape& shape(Engine& e, const char* name, ShapeKind kind, Vec3 at, Vec3 size, Color color) {
    GameObject& o = e.createObject(name);
    o.transform().setPosition(at);
    RenderShape& s = o.addComponent<RenderShape>();
    s.shape = kind;
    s.size = size;
    s.color = color;
    return s;
}

SkeletonFigure& figure(Engine& e, const char* name, Vec3 at, Color shirt) {
    GameObject& o = e.createObject(name);
    o.transform().setPosition(at);
    buildHumanoidSkeleton(o);
    SkeletonFigure& f = o.addComponent<SkeletonFigure>();
    f.shirtColor = shirt;
    return f;
}

} // namespace

CityFixture buildCity(Engine& e, int blocksAcross) {
    CityFixture city;
    const int half = blocksAcross / 2;
    const float span = static_cast<float>(blocksAcross) * 16.0f;
    shape(e, "Asphalt", ShapeKind::Plane, {0.0f, 0.0f, 0.0f}, {span, 1.0f, span},
          Color(0.22f, 0.23f, 0.25f, 1.0f));
    ++city.shapes;
    for (int gx = -half; gx <= half; ++gx)
        for (int gz = -half; gz <= half; ++gz) {
            // Leaving out the middle column opens 20 m between the pavement edges at x = -10 and x
            // = 10.
            if (gx == 0)
                continue; // the player's street
            const float x = static_cast<float>(gx) * 16.0f, z = static_cast<float>(gz) * 16.0f;
            // In C++ the result of % takes the sign of the dividend, so the second step brings n
            // into 0..4, fit to index walls. With gx = -1 and gz = 0, -7 % 5 is -2, plus 5 is 3,
            // and h becomes 20.
            const int n = ((gx * 7 + gz * 13) % 5 + 5) % 5;
            const float h = 8.0f + static_cast<float>(n) * 4.0f;
            shape(e, "Pavement", ShapeKind::Box, {x, 0.075f, z}, {12.0f, 0.15f, 12.0f},
                  Color(0.55f, 0.55f, 0.53f, 1.0f));
            const Color walls[5] = {{0.62f, 0.45f, 0.36f, 1.0f},
                                    {0.5f, 0.52f, 0.56f, 1.0f},
                                    {0.68f, 0.62f, 0.5f, 1.0f},
                                    {0.4f, 0.36f, 0.42f, 1.0f},
                                    {0.55f, 0.4f, 0.3f, 1.0f}};
            shape(e, "Building", ShapeKind::Box, {x, h * 0.5f, z}, {10.0f, h, 10.0f}, walls[n]).windows =
                true;
            // Stands between the wall, 5 m from the block's centre, and the pavement's edge at 6
            // m.
            shape(e, "LampPost", ShapeKind::Cylinder, {x - 5.6f, 2.0f, z - 5.6f}, {0.12f, 4.0f, 0.12f},
                  Color(0.15f, 0.15f, 0.16f, 1.0f))
                .castShadows = false;
            RenderShape& bulb = shape(e, "Lamp", ShapeKind::Sphere, {x - 5.6f, 4.1f, z - 5.6f}, Vec3(0.4f),
                                      Color(1.0f, 0.9f, 0.7f, 1.0f));
            bulb.emission = Color(1.0f, 0.85f, 0.55f, 1.0f);
            bulb.castShadows = false;
            // Pavement, building, post and bulb. With 25 blocks across, 24 columns of 25 blocks
            // and the ground make 2401.
            city.shapes += 4;
        }
    for (int i = 0; i < 8; ++i)
        figure(e, "Pedestrian", {(i % 2 ? 6.8f : -6.8f), 0.15f, static_cast<float>(i) * 9.0f - 20.0f},
               Color(0.3f + 0.08f * static_cast<float>(i), 0.35f, 0.4f, 1.0f));
    city.player = &figure(e, "Player", {0.0f, 0.0f, 0.0f}, Color(0.95f, 0.85f, 0.1f, 1.0f)).gameObject();

    GameObject& cam = e.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().setPosition({0.0f, 3.2f, -5.5f});
    // Target minus position: aims at a point 1.2 m above the origin, where the player stands,
    // along (0, -2, 5.5).
    cam.transform().setForward(Vec3(0.0f, 1.2f, 0.0f) - Vec3(0.0f, 3.2f, -5.5f));
    city.camera = &cam.addComponent<Camera>();
    city.camera->backgroundColor = Color(0.55f, 0.68f, 0.82f, 1.0f);
    return city;
}

} // namespace engine::testing
