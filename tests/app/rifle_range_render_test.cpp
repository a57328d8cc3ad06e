// The rifle aimed and fired on the shooting range in the real window under a virtual display
// (rifle_range.script.json): while aiming, the crosshair stands light in the middle of the screen
// and the magazine count is readable at the top; firing changes the count and the picture.
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    bool load(const std::string& file) {
        int channels = 0;
        px.reset(stbi_load(file.c_str(), &w, &h, &channels, 3));
        return px != nullptr;
    }
    int lum(int x, int y) const {
        const unsigned char* c = px.get() + (static_cast<std::size_t>(y) * w + x) * 3;
        return (c[0] * 3 + c[1] * 6 + c[2]) / 10;
    }
};

struct Region {
    int x0, y0, x1, y1;
};

int count(const Picture& p, Region r, bool light) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            n += light ? p.lum(x, y) > 200 : p.lum(x, y) < 90;
    return n;
}

int differing(const Picture& a, const Picture& b, Region r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            n += std::abs(a.lum(x, y) - b.lum(x, y)) > 30;
    return n;
}

bool haveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

} // namespace

TEST(RifleRangeRender, TheAimShowsTheCrosshairAndTheMagazineCountAndFiringChangesThem) {
    if (!haveXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display for the window";
    engine::testing::TempDir dir;
    const std::string script = dir.path() + "/rifle_range.script.json";
    std::filesystem::copy_file(std::string(KARVOSSA_SOURCE_DIR) + "/tests/app/rifle_range.script.json", script);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(KARVOSSA_EXE) + " --data-dir " +
                            dir.path() + "/data --scene ShootingRange --script " + script + " >" + dir.path() +
                            "/out.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the windowed run failed; see " << dir.path() << "/out.log";

    Picture aiming, firing;
    ASSERT_TRUE(aiming.load(dir.path() + "/aiming.png"));
    ASSERT_TRUE(firing.load(dir.path() + "/firing.png"));
    ASSERT_EQ(aiming.w, 1280);
    ASSERT_EQ(aiming.h, 720);
    // The crosshair's bars (30 x 3 each) in the middle of the screen.
    const Region crosshair{625, 345, 655, 375};
    EXPECT_GT(count(aiming, crosshair, true), 60) << "no light crosshair in the middle";
    // The magazine panel at the top: light digits on its dark ground.
    const Region magazine{560, 14, 720, 74};
    EXPECT_GT(count(aiming, magazine, true), 150) << "no readable count";
    EXPECT_GT(count(aiming, magazine, false), 2000) << "no dark ground under the count";
    // 30 becomes 27 or less: the digits change.
    const Region digits{640, 14, 720, 74};
    EXPECT_GT(differing(aiming, firing, digits), 40) << "the count did not change on screen";
}
