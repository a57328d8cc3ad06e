/*
 * Checks that scene data can reach the camera, audio, effect and timeline components by name
 * alone. One object first receives the components, then a table drives lookups in the shared
 * registry: from class name to class, from field name to the kind of its value, and from operation
 * name to its overloads. A last check follows a field of a plain record to the name of an enum
 * value.
 */
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/impulse_source.h"
#include "engine/camera/post_process_volume.h"
#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "engine/fx/particle_effect.h"
#include "engine/reflect/reflect.h"
#include "engine/timeline/signal_receiver.h"
#include "engine/timeline/timeline_player.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::reflect;

TEST(MediaReflection, ScenesReachTheComponentsByTheirNamesFieldsAndOperations) {
    engine::testing::TestWorld w;
    // Touch each class so its registration is linked into this program.
    GameObject& obj = w.create("all");
    obj.addComponent<Camera>();
    obj.addComponent<CameraBrain>();
    obj.addComponent<VirtualCamera>();
    obj.addComponent<ImpulseSource>();
    obj.addComponent<TargetGroup>();
    obj.addComponent<PostProcessVolume>();
    obj.addComponent<AudioSource>();
    obj.addComponent<AudioListener>();
    obj.addComponent<ParticleEffect>();
    obj.addComponent<TimelinePlayer>();
    obj.addComponent<SignalReceiver>();

    // One row names a class, a field with its expected kind and, unless it is null, an operation
    // that must exist. The operation need not have anything to do with the field, and a class may
    // have several rows.
    struct Case {
        const char* cls;
        const char* field;
        Kind kind;
        const char* op;
    };
    const Case cases[] = {
        {"Camera", "fieldOfView", Kind::Float, nullptr},
        {"CameraBrain", "defaultBlend", Kind::Record, "setUpdateMethod"},
        {"CameraBrain", "updateMethod", Kind::Enum, "manualUpdate"},
        {"VirtualCamera", "follow", Kind::ComponentRef, "setPriority"},
        {"ImpulseSource", "defaultVelocity", Kind::Vec3, "generateImpulseWithForce"},
        {"TargetGroup", "targets", Kind::List, "setFirstTarget"},
        {"PostProcessVolume", "chromaticAberration", Kind::Record, "setChromaticAberrationIntensity"},
        {"AudioSource", "clip", Kind::Asset, "play"},
        {"AudioSource", "spatialBlend", Kind::Float, "pause"},
        {"AudioListener", "enabled", Kind::Bool, nullptr},
        {"ParticleEffect", "bursts", Kind::List, "emit"},
        {"TimelinePlayer", "asset", Kind::Asset, "play"},
        {"TimelinePlayer", "time", Kind::Float, "stop"},
        {"TimelinePlayer", "state", Kind::Enum, nullptr},
        {"SignalReceiver", "reactions", Kind::List, "receive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const ClassInfo* info = Registry::instance().find(c.cls);
        // ASSERT is used for the lookups because the lines after them follow the pointer. It ends
        // the whole test, so the rows after a missing class or field are not checked.
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->isComponent);
        const FieldInfo* f = info->findField(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->type()->kind, c.kind) << c.field;
        if (c.op) {
            // The lookup by operation name gives a list, and an unknown name gives an empty one.
            // The check does not look at argument kinds.
            EXPECT_FALSE(info->findOps(c.op).empty()) << c.op;
        }
    }
    const ClassInfo* blend = Registry::instance().find("CameraBlendDefinition");
    ASSERT_NE(blend, nullptr);
    // The enum type is reached through the field that uses it, and the value goes in as a plain
    // int.
    EXPECT_EQ(blend->findField("style")->type()->enumName(static_cast<int>(CameraBlendStyle::HardIn)),
              "HardIn");
}
