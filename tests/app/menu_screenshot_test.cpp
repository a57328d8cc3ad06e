// The real main menu rendered by the windowed game under a virtual display: its buttons and
// their labels are where the menu's layout puts them.
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cstdlib>
#include <string>

namespace {

struct Image {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    ~Image() { stbi_image_free(px); }
    // RGB at a pixel, y counted from the top of the picture.
    const unsigned char* at(int x, int y) const { return px + (static_cast<std::size_t>(y) * w + x) * 3; }
};

bool haveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

} // namespace

TEST(MenuScreenshot, TheMainMenuShowsItsButtonsAndTheirLabelsWhereTheLayoutPutsThem) {
    if (!haveXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display for the screenshot";
    engine::testing::TempDir dir;
    const std::string shot = dir.path() + "/menu.png";
    const std::string cmd = "xvfb-run -a " + std::string(KARVOSSA_EXE) + " --data-dir " + dir.path() +
                            " --scene MainMenu --screenshot " + shot + " --at 1 >" + dir.path() + "/out.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the windowed run failed; see " << dir.path() << "/out.log";
    Image img;
    int channels = 0;
    img.px = stbi_load(shot.c_str(), &img.w, &img.h, &channels, 3);
    ASSERT_NE(img.px, nullptr) << "no screenshot written";
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);
    // The Play button: a green panel 300 x 90 centred 40 px above the middle of the screen.
    const unsigned char* panel = img.at(640 - 120, 360 - 40 - 30);
    EXPECT_GT(panel[1], 120) << "green panel";
    EXPECT_LT(panel[0], 100);
    // Its label "Play": light pixels in the middle of the panel.
    int light = 0;
    for (int y = 360 - 40 - 15; y < 360 - 40 + 15; ++y)
        for (int x = 640 - 40; x < 640 + 40; ++x)
            if (img.at(x, y)[0] > 200 && img.at(x, y)[1] > 200 && img.at(x, y)[2] > 200)
                ++light;
    EXPECT_GT(light, 40) << "the label's letters";
    // The three small buttons below: blue panels.
    for (int cx : {420, 640, 860}) {
        const unsigned char* p = img.at(cx - 80, 360 + 110);
        EXPECT_GT(p[2], 180) << "blue button at x " << cx;
    }
    // The background between them is the menu's dark colour.
    const unsigned char* bg = img.at(100, 600);
    EXPECT_LT(bg[0] + bg[1] + bg[2], 150);
}
