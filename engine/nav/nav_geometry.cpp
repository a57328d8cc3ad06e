// Filling a bake's triangle soup and hashing it.
#include "engine/nav/nav_geometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace engine {

// Indices point into vertices and marks runs parallel to the triangles, so the arrays have to be
// emptied together; clearing just one would pair old marks or indices with new geometry.
void NavGeometry::clear() {
    vertices.clear();
    indices.clear();
    marks.clear();
    solids.clear();
}

void NavGeometry::addTriangles(std::span<const Vec3> localVertices, std::span<const int> triangleIndices,
                               std::uint8_t mark, const Mat4& localToWorld) {
    // The incoming indices count from the start of localVertices, so each is shifted by the number
    // of vertices already stored. With 8 vertices present, local index 2 becomes 10.
    const int base = static_cast<int>(vertices.size());
    vertices.reserve(vertices.size() + localVertices.size());
    for (const Vec3& v : localVertices)
        vertices.push_back(Vec3(localToWorld * Vec4(v, 1.0f)));
    // Integer division drops a trailing incomplete triangle: 7 indices give 2 triangles, and the
    // seventh is ignored.
    const std::size_t triangles = triangleIndices.size() / 3;
    // A mirroring transform turns the winding over; swap two corners so up stays up.
    const bool mirrored = glm::determinant(glm::mat3(localToWorld)) < 0.0f;
    static constexpr int kOrder[2][3] = {{0, 1, 2}, {0, 2, 1}};
    indices.reserve(indices.size() + triangles * 3);
    for (std::size_t t = 0; t < triangles; ++t) {
        for (int corner : kOrder[mirrored ? 1 : 0]) {
            const int index = triangleIndices[t * 3 + corner];
            // Out-of-range indices stay out of range (negative) so the bake reports the triangle.
            indices.push_back(index >= 0 && index < static_cast<int>(localVertices.size()) ? base + index
                                                                                           : -1);
        }
    }
    // One mark goes in for every triangle appended, including those holding a -1 index, which
    // keeps marks the same length as the triangle list.
    marks.insert(marks.end(), triangles, mark);
}

void NavGeometry::addBox(Vec3 center, Vec3 size, std::uint8_t mark, const Mat4& localToWorld) {
    const Vec3 h = size * 0.5f;
    const Vec3 corners[8] = {
        center + Vec3(-h.x, -h.y, -h.z), center + Vec3(h.x, -h.y, -h.z), center + Vec3(h.x, -h.y, h.z),
        center + Vec3(-h.x, -h.y, h.z),  center + Vec3(-h.x, h.y, -h.z), center + Vec3(h.x, h.y, -h.z),
        center + Vec3(h.x, h.y, h.z),    center + Vec3(-h.x, h.y, h.z),
    };
    // Counter-clockwise seen from outside; the bake only needs the top faces to face up.
    static constexpr int kFaces[36] = {
        4, 6, 5, 4, 7, 6, // top
        0, 1, 2, 0, 2, 3, // bottom
        0, 4, 5, 0, 5, 1, // -z
        3, 2, 6, 3, 6, 7, // +z
        0, 3, 7, 0, 7, 4, // -x
        1, 5, 6, 1, 6, 2, // +x
    };
    addTriangles(corners, kFaces, mark, localToWorld);
    // Read right to left: the cube of side 1 around the origin is scaled to size, moved to center
    // in local space and then taken to the world. The determinant tested below is therefore the
    // box's signed volume, 24 for an unscaled 2 by 3 by 4 box, and its sign is dropped so that
    // mirrored boxes still count.
    const Mat4 unitToWorld = localToWorld * glm::translate(Mat4(1.0f), center) * glm::scale(Mat4(1.0f), size);
    // A flat box has no inside; its triangles are all there is to it.
    if (std::abs(glm::determinant(glm::mat3(unitToWorld))) > 1e-9f)
        solids.push_back({unitToWorld, mark});
}

void NavGeometry::addQuad(Vec3 minCorner, Vec3 maxCorner, std::uint8_t mark) {
    // The quad is flat at the height of minCorner, and maxCorner.y is not read. The winding below
    // faces up as long as minCorner.x and minCorner.z are the smaller ones.
    const float y = minCorner.y;
    const Vec3 corners[4] = {{minCorner.x, y, minCorner.z},
                             {maxCorner.x, y, minCorner.z},
                             {maxCorner.x, y, maxCorner.z},
                             {minCorner.x, y, maxCorner.z}};
    static constexpr int kTriangles[6] = {0, 2, 1, 0, 3, 2};
    addTriangles(corners, kTriangles, mark);
}

void NavGeometry::append(const NavGeometry& other, const Mat4& localToWorld) {
    // Remembered before the triangles go in, because addTriangles stamps them all with a single
    // mark. The loop below then writes each triangle's own mark over that placeholder; a triangle
    // for which other has no mark stays an obstacle.
    const std::size_t firstMark = marks.size();
    addTriangles(other.vertices, other.indices, kNavObstacle, localToWorld);
    for (std::size_t t = 0; t < other.marks.size() && firstMark + t < marks.size(); ++t)
        marks[firstMark + t] = other.marks[t];
    solids.reserve(solids.size() + other.solids.size());
    for (const NavSolid& solid : other.solids)
        solids.push_back({localToWorld * solid.unitToWorld, solid.mark});
}

namespace {

// FNV-1a over the raw bytes; the cache is per machine, so native float layout is fine.
struct Fnv1a {
    std::uint64_t value = 14695981039346656037ull;
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    // Hashes the object's bytes as they lie in memory, so T must have no padding and hold no
    // pointers.
    template <class T> void addValue(const T& v) { add(&v, sizeof(T)); }
};

} // namespace

std::uint64_t hashNavInput(const NavGeometry& geometry, const NavBuildSettings& settings) {
    Fnv1a h;
    // The counts go in first, at a fixed 64-bit width, so that the same bytes split differently
    // between the arrays do not form the same input.
    const std::uint64_t counts[3] = {geometry.vertices.size(), geometry.indices.size(),
                                     geometry.marks.size()};
    h.add(counts, sizeof(counts));
    h.add(geometry.vertices.data(), geometry.vertices.size() * sizeof(Vec3));
    h.add(geometry.indices.data(), geometry.indices.size() * sizeof(int));
    h.add(geometry.marks.data(), geometry.marks.size());
    const std::uint64_t solidCount = geometry.solids.size();
    h.addValue(solidCount);
    // Solids are hashed field by field rather than as a block, since the one-byte mark after the
    // matrix leaves padding whose content is undefined and could change the key between equal
    // inputs.
    for (const NavSolid& solid : geometry.solids) {
        h.add(&solid.unitToWorld[0][0], sizeof(float) * 16);
        h.addValue(solid.mark);
    }
    // Only the values are hashed, in list order, so reordering the settings changes the key while
    // renaming one does not.
    forEachNavSetting(settings, [&](const char*, const auto& value) { h.addValue(value); });
    return h.value;
}

} // namespace engine
