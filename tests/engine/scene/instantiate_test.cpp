/*
 * Checks how copies are made from templates, which are either files named by a path or live
 * objects in the scene. The tests compare where a copy is placed, when it wakes up and which
 * object each of its references points to afterwards. The main rule is that references within the
 * template are redirected into the copy, while those leading outside keep their target. The last
 * test covers templates that cannot be made, which must give null, log an error and leave the
 * world as it was.
 */
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/scene/instantiate.h"
#include "tests/engine/scene/scene_fixture.h"

#include <filesystem>

using namespace engine;
using namespace scenetest;

namespace {

class Instantiate : public SceneTest {};

} // namespace

TEST_F(Instantiate, ATemplateFileCopyWakesUpUnderItsParentWithItsReferencesInside) {
    loadNow("Base");
    GameObject& parent = world.create("List");
    parent.transform().setPosition({10, 0, 0});
    GameObject* a =
        instantiate(TemplateRef{"market/row", {}}, &parent.transform(), Vec3(1, 2, 3), euler(0, 90, 0));
    GameObject* b = instantiate(TemplateRef{"market/row", {}}, &parent.transform());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->parent(), &parent);
    EXPECT_NEAR(distance(a->transform().position(), Vec3(1, 2, 3)), 0.0f, 1e-4f) << "a world position";
    EXPECT_NEAR(angle(a->transform().rotation(), euler(0, 90, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(distance(b->transform().position(), Vec3(10, 0, 0)), 0.0f, 1e-4f)
        << "the template's local place";
    EXPECT_EQ(std::count(Recorder::log.begin(), Recorder::log.end(), "label.awake"), 2)
        << "both copies woke up";

    Shop* sa = a->getComponent<Shop>();
    Shop* sb = b->getComponent<Shop>();
    EXPECT_EQ(sa->Door.get(), a->findChild("Label"));
    EXPECT_EQ(sb->Door.get(), b->findChild("Label"));
    // Only the second copy's event is fired. If the copies shared a call target, the first one's
    // list would not stay empty.
    sb->OnBuy.invoke();
    EXPECT_TRUE(sa->calls.empty());
    EXPECT_EQ(sb->calls, (std::vector<std::string>{"Note row"}));
}

TEST_F(Instantiate, TemplateFilesAreParsedOncePerRun) {
    engine::testing::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/templates");
    const std::string file = dir.path() + "/templates/coin.template.json";
    ASSERT_TRUE(writeFileAtomic(
        file, R"({"object": {"name": "Coin", "components": [{"type": "Shop", "fields": {"Cash": 1}}]}})"));
    scenes().setContentDir(dir.path());
    GameObject* first = instantiate(TemplateRef{"coin", {}});
    // The file changes on disk between the two copies. The second still has a Cash of 1, so it was
    // made from the first parse and not from a new read.
    ASSERT_TRUE(writeFileAtomic(
        file, R"({"object": {"name": "Coin", "components": [{"type": "Shop", "fields": {"Cash": 2}}]}})"));
    GameObject* second = instantiate(TemplateRef{"coin", {}});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->getComponent<Shop>()->Cash, 1);
}

TEST_F(Instantiate, ASceneObjectUsedAsATemplateIsCopiedWithWhatPointsInsideItPointingInsideTheCopy) {
    loadNow("Templates");
    GameObject* tpl = world->findByPath("Tpl");
    Shop* original = tpl->getComponent<Shop>();
    Shop* outside = component<Shop>("Outside");
    // Three holders, Current and both entries of Shared, now refer to one record. The copy must
    // have the same pattern around a single new record, not three separate ones.
    original->Shared = {original->Current, original->Current};
    int listened = 0;
    // Added in code, unlike the calls stored in the template. The copy's event is fired later, and
    // this counter has to stay at 0.
    original->OnBuy.addListener([&] { ++listened; });

    GameObject* copy = instantiate(TemplateRef{{}, tpl});
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->activeSelf()) << "a copy of a switched-off template is switched off";
    Shop* s = copy->getComponent<Shop>();
    GameObject* child = copy->findChild("Child");
    EXPECT_EQ(s->Door.get(), child);
    EXPECT_EQ(s->Partner.get(), outside) << "a reference outside the template keeps its target";
    // The template refers to itself here, and the reference becomes the copy, so further copies
    // are made from it and not from the original.
    EXPECT_EQ(s->RowTemplate.object.get(), copy);
    ASSERT_NE(s->Current, nullptr);
    EXPECT_NE(s->Current.get(), original->Current.get()) << "a record held by reference is copied";
    EXPECT_EQ(s->Current->Quantity, 3);
    EXPECT_EQ(s->Current->Spot.get(), &child->transform());
    EXPECT_EQ(s->Shared[0].get(), s->Current.get()) << "holders that shared a record share its copy";
    EXPECT_EQ(s->Shared[1].get(), s->Current.get());
    EXPECT_EQ(s->Probe.get(), original->Probe.get()) << "assets stay shared";

    s->OnBuy.invoke();
    EXPECT_EQ(s->calls, (std::vector<std::string>{"Buy"}));
    EXPECT_TRUE(original->calls.empty());
    EXPECT_EQ(outside->calls, (std::vector<std::string>{"Meet Tpl"}))
        << "the argument inside the template is the copy's";
    EXPECT_EQ(listened, 0) << "listeners added in code stay with the original";
    EXPECT_EQ(s->OnBuy.persistentCallInfo(0).target, "@Tpl#Shop");

    // The original remains switched off, so the one entry in the log can only come from the copy's
    // child.
    copy->setActive(true);
    EXPECT_EQ(std::count(Recorder::log.begin(), Recorder::log.end(), "child.awake"), 1)
        << "only the copy woke up";
}

TEST_F(Instantiate, ATemplateThatCannotBeMadeGivesNullAndOneErrorLine) {
    loadNow("Base");
    struct Case {
        TemplateRef tpl;
        std::vector<const char*> said;
    };
    // The cases fail at different stages: a bad field in an inner object, a missing file, a number
    // too large for a double, whose limit is about 1.8e308, a name that leaves the template
    // folder, and an empty reference.
    const std::vector<Case> cases = {
        {{"market/broken", {}},
         {"broken.template.json", "object \"Broken/Inner\"", "Shop has no field \"Csh\""}},
        {{"market/none", {}}, {"no template \"market/none\""}},
        {{"market/overflow", {}}, {"overflow.template.json", "line 1, column 63", "number overflow parsing '1e400'"}},
        {{"../secrets", {}}, {"not a valid template name"}},
        {{}, {"the template is not set"}},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a message from an earlier one cannot satisfy this one.
        LogCapture log;
        const std::size_t before = world->objectCount();
        EXPECT_EQ(instantiate(c.tpl), nullptr) << c.tpl.path;
        for (const char* s : c.said)
            EXPECT_TRUE(log.contains(LogLevel::Error, s)) << c.tpl.path << " should say " << s;
        EXPECT_EQ(world->objectCount(), before) << c.tpl.path << ": a half-made copy is removed";
    }
}
