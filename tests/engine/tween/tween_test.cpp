/*
 * Runs tweens in a small test world and reads the animated value after a counted stretch of time,
 * so the expected numbers can be worked out by hand. A test starts a tween on a component or
 * transform, steps the world, which lets TweenSystem advance it, and compares the result. Values
 * read midway by proportion come from tweens with a linear pace. The last tests reach the same
 * tweens through the TweenAnimation component and its reflected fields.
 */
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/reflect/type_of.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "tests/support/ui_support.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::TestWorld;

TEST(Tween, AFadeAtOneUnitPerSecondOfGameTimeArrivesInOneSecondAndHoldsAtTimeScaleZero) {
    TestWorld w(0.02f);
    GameObject& g = w.create("Controls");
    FadeGroup& group = g.addComponent<FadeGroup>();
    group.alpha = 0;
    tween::fade(group, 1.0f, 1.0f).setEase(Ease::Linear);
    w.stepSeconds(0.5f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4f);

    Time::setTimeScale(0);
    w.stepSeconds(2.0f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4f);

    Time::setTimeScale(1);
    w.stepSeconds(0.5f);
    EXPECT_NEAR(group.alpha, 1.0f, 1e-3f);
    // Fifty steps of 0.02 s can add up to slightly less than 1 s in floats, hence the looser 1e-3
    // above. One more step carries the tween past its end, where alpha must be exactly 1.
    w.step();
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_EQ(w->subsystem<TweenSystem>().activeCount(), 0u);
}

TEST(Tween, ARealTimeTweenRunsWhileGameTimeIsFrozen) {
    TestWorld w(0.02f);
    GameObject& g = w.create("Pause");
    FadeGroup& group = g.addComponent<FadeGroup>();
    group.alpha = 0;
    // Game time is frozen before the tween starts, so none of its 0.2 s could pass without the
    // real-time setting.
    Time::setTimeScale(0);
    bool done = false;
    tween::fade(group, 1.0f, 0.2f).setRealTime().onComplete([&] { done = true; });
    w.stepSeconds(0.3f);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}

TEST(Tween, TypedTextShowsCharactersAtALinearPaceAndKeepsTagsWhole) {
    TestWorld w(0.05f);
    GameObject& g = w.create("Detail");
    Text& text = g.addComponent<Text>();
    tween::text(text, "<b>abcd</b>efgh", 0.5f);
    // One step of 0.05 s is a tenth of the way: 8 × 0.1 = 0.8 characters, cut down to none, so not
    // even the opening tag shows.
    w.step();
    EXPECT_EQ(text.text, "");
    w.step(2); // 0.15 s of 0.5 s: 8 × 0.3 = 2.4 characters
    EXPECT_EQ(text.text, "<b>ab</b>");
    w.step(3); // 0.3 s: 4.8 characters
    EXPECT_EQ(text.text, "<b>abcd</b>");
    w.step(5);
    EXPECT_EQ(text.text, "<b>abcd</b>efgh");
}

TEST(Tween, TypingOverAnOldTextReplacesItCharacterByCharacter) {
    TestWorld w(0.05f);
    GameObject& g = w.create("Cash");
    Text& text = g.addComponent<Text>();
    text.text = "1000";
    tween::text(text, "2050", 0.2f);
    // Half of the four characters are typed: "20" of the new text, followed by the old text's last
    // two, "00".
    w.step(2); // 0.1 s of 0.2 s
    EXPECT_EQ(text.text, "2000");
    w.step(2);
    EXPECT_EQ(text.text, "2050");
}

TEST(Tween, APunchSwingsAroundTheStartAndEndsExactlyThere) {
    TestWorld w(0.01f);
    GameObject& g = w.create("HealthBar");
    g.transform().setLocalScale({2, 2, 2});
    tween::punchScale(g.transform(), Vec3(0.1f), 0.5f, 10, 1.0f);
    float highest = 2, lowest = 2;
    // Sixty steps of 0.01 s cover the 0.5 s punch and 0.1 s beyond it, so the last scale read is
    // the settled one, which must equal the start exactly.
    for (int i = 0; i < 60; ++i) {
        w.step();
        highest = std::max(highest, g.transform().localScale().x);
        lowest = std::min(lowest, g.transform().localScale().x);
    }
    EXPECT_GT(highest, 2.05f);
    EXPECT_LT(lowest, 1.97f);
    EXPECT_EQ(g.transform().localScale(), Vec3(2.0f));
}

TEST(Tween, TwoYoyoLoopsGoThereAndBackThenComplete) {
    TestWorld w(0.05f);
    GameObject& g = w.create("RealCash");
    int completions = 0;
    tween::scale(g.transform(), 1.5f, 0.2f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo).onComplete([&] {
        ++completions;
    });
    w.step(3); // 0.15 s: three quarters of the way there
    EXPECT_NEAR(g.transform().localScale().x, 1.375f, 1e-4f);
    // Each loop lasts 0.2 s, so this is 0.15 s into the second: 1.5 − 0.75 × 0.5 = 1.125. The turn
    // itself counts as no completion.
    w.step(4); // 0.35 s: three quarters of the way back
    EXPECT_NEAR(g.transform().localScale().x, 1.125f, 1e-4f);
    EXPECT_EQ(completions, 0);
    w.step(2);
    EXPECT_FLOAT_EQ(g.transform().localScale().x, 1.0f);
    EXPECT_EQ(completions, 1);
    w.step(5);
    EXPECT_EQ(completions, 1);
}

TEST(Tween, EndlessYoyoKeepsSwingingAndStopsWhenKilledById) {
    TestWorld w(0.05f);
    GameObject& g = w.create("Fill");
    Image& image = g.addComponent<Image>();
    tween::color(image, Color::red(), 1.0f).setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo).setId("blood");
    // Thirty whole legs of 1 s leave 0.55 s of an outward leg, so green has fallen from 1 to about
    // 0.45, which the tolerance of 0.06 round 0.5 still takes in.
    w.stepSeconds(30.55f);
    EXPECT_TRUE(tween::isTweening("blood"));
    EXPECT_NEAR(image.color.g, 0.5f, 0.06f);
    EXPECT_EQ(tween::kill("blood"), 1);
    EXPECT_FALSE(tween::isTweening("blood"));
}

TEST(Tween, RestartByIdGoesBackToTheStartAndPlaysAgainWithItsDelay) {
    TestWorld w(0.1f);
    GameObject& g = w.create("Panel");
    int done = 0;
    // With auto-kill off the finished tween can still be found by its id for the restart. Delay
    // and move take 1.5 s together, inside the 2 s stepped first.
    Tween t = tween::localMove(g.transform(), {10, 0, 0}, 1.0f)
                  .setEase(Ease::Linear)
                  .setDelay(0.5f)
                  .setId("IsOpen")
                  .setAutoKill(false)
                  .onComplete([&] { ++done; });
    w.stepSeconds(2.0f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(t.isComplete());
    EXPECT_EQ(tween::restart("IsOpen"), 1);
    EXPECT_FLOAT_EQ(g.transform().localPosition().x, 0.0f);
    w.stepSeconds(1.0f); // 0.5 s delay, then half way
    EXPECT_NEAR(g.transform().localPosition().x, 5.0f, 1e-3f);
    w.stepSeconds(1.0f);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(tween::restart("IsClose"), 0);
}

TEST(Tween, ATweenOfADestroyedObjectEndsWithoutCompleting) {
    TestWorld w;
    GameObject& g = w.create("Crosshair");
    bool completed = false;
    tween::move(g.transform(), {100, 0, 0}, 0.8f).onComplete([&] { completed = true; });
    w.step();
    // Only one step of the 0.8 s move has run. The 1 s that follows would have finished it, so a
    // completion could not be missed.
    w->destroy(&g);
    w.stepSeconds(1.0f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(w->subsystem<TweenSystem>().activeCount(), 0u);
}

TEST(Tween, ARotationTurnsBySphericalInterpolationAndLastStartedWins) {
    TestWorld w(0.05f);
    GameObject& g = w.create("Turret");
    tween::rotate(g.transform(), euler(0, 90, 0), 0.2f).setEase(Ease::Linear);
    w.step(2);
    EXPECT_NEAR(g.transform().eulerAngles().y, 45.0f, 0.1f);
    // A newer tween towards another rotation is applied after the older one.
    tween::rotate(g.transform(), euler(0, 10, 0), 0.2f).setEase(Ease::Linear);
    // The older tween still has 0.1 s to run when the newer one starts, so for a while both write
    // the rotation. Ten steps, 0.5 s, see both out.
    w.step(10);
    EXPECT_NEAR(g.transform().eulerAngles().y, 10.0f, 0.1f);
}

TEST(Tween, SliderValuesCountersRelativeMovesAndSetterTweensReachTheirEnds) {
    TestWorld w(0.05f);
    GameObject& g = w.create("Hud");
    Slider& slider = g.addComponent<Slider>();
    Text& label = g.addComponent<Text>();
    tween::value(slider, 0.25f, 1.0f).setDelay(0.4f);
    tween::counter(label, 0, 250, 0.5f);
    tween::localMoveBy(g.transform(), {0, 100, 0}, 0.5f);
    float seen = -1;
    tween::to([&](float v) { seen = v; }, 3.0f, 7.0f, 0.5f).setSnapping();
    EXPECT_FLOAT_EQ(seen, 3.0f); // a start given with the tween shows at once
    EXPECT_EQ(label.text, "0");
    w.stepSeconds(2.0f);
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    EXPECT_EQ(label.text, "250");
    EXPECT_FLOAT_EQ(g.transform().localPosition().y, 100.0f);
    EXPECT_FLOAT_EQ(seen, 7.0f);
}

TEST(Tween, EasingCurvesStartAtZeroAndEndAtOne) {
    // The bound relies on InOutBack being the last value of Ease: a curve added after it is not
    // tested until the bound moves.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBack); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(evaluateEase(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(evaluateEase(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5f);
    }
    EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(evaluateEase(Ease::InQuad, 0.5f), 0.5f);
}

TEST(TweenAnimation, AnAuthoredTweenWaitsWhenNotAutoPlayedAndRestartsByItsId) {
    TestWorld w(0.1f);
    GameObject& box = w.create("DialogueBox");
    // Switched off while the components are filled in, so that both wake with their final fields.
    box.setActive(false);
    auto& open = box.addComponent<TweenAnimation>();
    open.id = "IsOpen";
    open.animationType = TweenAnimationType::Scale;
    open.endValueV3 = Vec3(1);
    open.duration = 0.5f;
    open.autoPlay = false;
    open.autoKill = false;
    auto& close = box.addComponent<TweenAnimation>();
    close.id = "IsClose";
    close.animationType = TweenAnimationType::Scale;
    close.endValueV3 = Vec3(0);
    close.duration = 0.5f;
    close.autoPlay = false;
    close.autoKill = false;
    int closed = 0;
    close.onComplete.addListener([&] { ++closed; });
    box.setActive(true);
    w.stepSeconds(1.0f);
    EXPECT_EQ(box.transform().localScale(), Vec3(1));

    // One component is asked to restart the other's id: the id picks the tween, not the component
    // the call is made on.
    open.restartById("IsClose");
    w.stepSeconds(1.0f);
    EXPECT_EQ(box.transform().localScale(), Vec3(0));
    EXPECT_EQ(closed, 1);
    open.restartById("IsOpen");
    w.stepSeconds(1.0f);
    EXPECT_EQ(box.transform().localScale(), Vec3(1));
}

TEST(TweenAnimation, EasingAndLoopKindsAreNamedEnumsSoAnUnknownNameIsRefused) {
    const reflect::ClassInfo* c = reflect::Registry::instance().find("TweenAnimation");
    ASSERT_NE(c, nullptr);
    const reflect::TypeInfo* ease = c->findField("ease")->type();
    const reflect::TypeInfo* loop = c->findField("loopType")->type();
    int v = -1;
    EXPECT_TRUE(ease->enumValue("InOutBack", v));
    EXPECT_EQ(v, static_cast<int>(Ease::InOutBack));
    EXPECT_FALSE(ease->enumValue("InOutWobble", v));
    EXPECT_TRUE(loop->enumValue("Yoyo", v));
    EXPECT_FALSE(loop->enumValue("PingPong", v));
}

TEST(TweenAnimation, NothingToAnimateIsALogLineNotACrash) {
    TestWorld w;
    // The capture must exist before the object is switched on, because the error is logged during
    // setActive(true) and not on a later step.
    LogCapture log;
    GameObject& g = w.create("Plain");
    g.setActive(false);
    auto& a = g.addComponent<TweenAnimation>();
    a.id = "IsOpen";
    a.animationType = TweenAnimationType::Fade;
    g.setActive(true);
    EXPECT_TRUE(log.contains(LogLevel::Error, "TweenAnimation \"IsOpen\" on Plain: nothing to animate"));
    // Restarting must be harmless when waking made no tween: the handle simply stays inactive.
    a.restart();
    w.step();
    EXPECT_FALSE(a.tween().isActive());
}
