// Colliders: the shapes of the physics on scene objects (box, sphere, capsule, static
// triangle mesh), solid or trigger, and Collision, what a collision callback is told.
//
// A collider belongs to the nearest Rigidbody on its object or above it, and moves with
// that body; without one it is static (moving its transform in code moves it). Its layer
// is its object's layer, followed as it changes; its size scales with the object's scale.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

#include <vector>

namespace engine {

class PhysicsSystem;
class Rigidbody;

class Collider : public Behaviour {
public:
    ~Collider() override;
    Collider& operator=(const Collider& other);

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    // The Rigidbody this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    ShapeId shape() const { return shape_; }
    // World-space bounds of the collider as the physics has them.
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Collider() = default;
    // The description of the shape, in the object's own (unscaled) units.
    virtual ShapeDesc describe() const = 0;
    // Authored geometry changed: the shape follows. False when the world refused the new
    // geometry (logged); the setter then keeps the old value.
    bool geometryChanged();

private:
    friend class PhysicsSystem;
    PhysicsSystem* system() const;
    ShapeDesc scaledDescription() const;
    void makeShape();
    void dropShape();
    void attachTo(Rigidbody* body);

    bool isTrigger_ = false;

    ShapeId shape_;
    PhysicsSystem* system_ = nullptr;
    Rigidbody* body_ = nullptr; // the attached body when shape_ was placed
    Rigidbody* expectedBody_ = nullptr; // the body the hierarchy gave at bodyVersion_
    std::uint64_t bodyVersion_ = ~0ull;
    RigidTransform placement_;  // relative to body_'s object, or world when static
    Vec3 scale_{1.0f};          // the lossy scale the shape was sized with
    int layer_ = 0;
    std::uint64_t syncedChange_ = ~0ull;
    int index_ = -1;
};

class BoxCollider final : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);
    BoxCollider& operator=(const BoxCollider& other);

private:
    ShapeDesc describe() const override;
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    float radius() const { return radius_; }
    void setRadius(float r);
    SphereCollider& operator=(const SphereCollider& other);

private:
    ShapeDesc describe() const override;
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    // 0: along x, 1: along y, 2: along z.
    int direction() const { return direction_; }
    void setDirection(int axis);
    CapsuleCollider& operator=(const CapsuleCollider& other);

private:
    ShapeDesc describe() const override;
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A static triangle mesh: three indices per triangle into the vertices, in the object's
// frame. On a Rigidbody it must be kinematic.
class MeshCollider final : public Collider {
public:
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    void setVertices(std::vector<Vec3> vertices);
    void setTriangles(std::vector<int> triangles);
    MeshCollider& operator=(const MeshCollider& other);

private:
    ShapeDesc describe() const override;
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
};

// What onCollisionEnter and onCollisionExit are told: the other side and how it met us.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // the other collider's body, or null
    // Velocity of the other body minus that of this side's, both from before the step in
    // which they met; its length is how hard the other came at us.
    Vec3 relativeVelocity{0.0f};
    Vec3 impulse{0.0f}; // what the solver pushed this side with
    // Normals point from the other collider towards this side.
    std::vector<ContactPoint> contacts;

    GameObject* gameObject() const; // the other collider's object
    Transform* transform() const;
};

} // namespace engine
