// The screens of the real content laid out at every supported screen size: the menus, the
// mission HUD with its panels, the settings and controls pages, and the dealer's HUD, phone,
// hand-overs, banners and tutorial pages, all switched on at once. Every element drawn on a
// screen canvas lies on the screen, and the interface under a turned world object (the
// supplier's hand-over) is not mirrored off it.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "tests/game/business/dealer_content.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using engine::GameObject;

struct Size {
    int w, h;
};
// 16:9 at three sizes, 16:10, 4:3, 21:9 and a small window.
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {1280, 800},
                           {1024, 768}, {2560, 1080}, {800, 600}};

class ScreenLayout : public ::testing::Test {
protected:
    engine::testing::TempDir contentCopy;
    std::string content;
    void SetUp() override {
        std::string error;
        content = dealer_test::mergedContent(contentCopy.path(), error);
        ASSERT_FALSE(content.empty()) << error;
    }

    // Loads a scene at a screen size, switches the named objects on (with their parents), and
    // reports every drawn element of a screen canvas that reaches off the screen.
    void check(Size size, const std::string& sceneName, const std::vector<std::string>& show) {
        engine::testing::TempDir data;
        engine::EngineConfig cfg;
        cfg.paths = engine::Paths::resolve(data.path(), {});
        cfg.paths.contentDir = content;
        cfg.headless = true;
        cfg.screenWidth = size.w;
        cfg.screenHeight = size.h;
        engine::Engine e(cfg);
        auto& scenes = engine::SceneManager::of(e);
        scenes.setContentDir(content);
        engine::Prefs::setInt("Activity", 7);
        auto op = scenes.loadScene(sceneName);
        ASSERT_FALSE(op->failed()) << op->error();
        for (int i = 0; i < 120; ++i)
            e.frame(1.0f / 60.0f);
        for (const std::string& path : show) {
            GameObject* g = e.findByPath(path);
            ASSERT_NE(g, nullptr) << path;
            for (GameObject* p = g; p; p = p->parent())
                p->setActive(true);
        }
        e.frame(1.0f / 60.0f);
        const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
        int drawn = 0;
        for (engine::Graphic* g : e.subsystem<engine::UiSystem>().drawOrder()) {
            const engine::Canvas* root = nullptr;
            for (GameObject* o = &g->gameObject(); o; o = o->parent())
                if (auto* c = o->getComponent<engine::Canvas>())
                    root = c;
            if (!root || !root->overlay || !g->isActiveAndEnabled())
                continue;
            // A group faded out draws nothing: the closed dialogue box waits below the screen.
            if (engine::FadeGroup::alphaAt(g->gameObject()) <= 0.0f)
                continue;
            ++drawn;
            const engine::Rect& r = g->screenRect();
            EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= w + 0.5f && r.max.y <= h + 0.5f)
                << sceneName << " at " << size.w << "x" << size.h << ": @" << g->gameObject().path() << " at ("
                << r.min.x << ", " << r.min.y << ") to (" << r.max.x << ", " << r.max.y << ")";
        }
        EXPECT_GT(drawn, 10) << sceneName;
    }
};

const std::string kDealer = "Activities/Activity7/";
const std::string kCanvas = kDealer + "DealerCanvas/";
const std::string kApp = kCanvas + "PhoneApp/MainPage/";

TEST_F(ScreenLayout, TheMissionHudAndTheDealerScreensStayOnScreenAtEverySupportedSize) {
    const std::vector<std::string> show = {
        "HUD/PausePanel/Settings/ControlsPage",
        "HUD/MissionCompletePanel",
        "HUD/MissionFailedPanel",
        "HUD/Loading",
        "HUD/Controls/DriveBtn",
        "HUD/Controls/DealerLevel",
        "LevelCanvas/Loading",
        kCanvas + "MobileBtn/MsgShowIcon",
        kCanvas + "AddCash",
        kCanvas + "CashPanel",
        kCanvas + "Payout",
        kCanvas + "Banners/MailNotification",
        kCanvas + "Banners/CustomerNotification",
        kCanvas + "Banners/SupplierNotification",
        kCanvas + "Banners/AcceptNotification",
        kApp + "CustomerPanel/Detail/GotIt",
        kApp + "CustomerPanel/Detail/NotEnoughItemPanel",
        kApp + "SupplierPanel/Basket/ConfirmPanel",
        kApp + "OrderIsComplete",
        kCanvas + "TutorialPage1",
        kCanvas + "TutorialPage3",
        kDealer + "DealerCity/Supplier/HandOver/Panel",
        kDealer + "DealerCity/Customer1/HandOver/Panel",
    };
    for (const Size& s : kSizes)
        check(s, "Karvossa", show);
}

TEST_F(ScreenLayout, TheMenusStayOnScreenAtEverySupportedSize) {
    for (const Size& s : kSizes) {
        check(s, "MainMenu", {"Canvas/Settings/ControlsPage", "Canvas/Loading"});
        check(s, "ModeSelection", {"Canvas/Loading"});
        check(s, "LevelSelection", {"Canvas/Loading"});
    }
}

} // namespace
