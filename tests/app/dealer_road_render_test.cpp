// The dealer road played in the real window under a virtual display (dealer_road.script.json:
// keys through the controls table, hit-tested clicks and drags, walks): for each panel of the
// road, the screenshot after it opened differs from the one before it where the panel lies, and
// the panel is readable there (light letters on a dark ground, or dark on light).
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
    // RGB at a pixel, y counted from the top of the picture.
    const unsigned char* at(int x, int y) const { return px.get() + (static_cast<std::size_t>(y) * w + x) * 3; }
};

// A region of the 1280 x 720 screen, y from the top.
struct Region {
    int x0, y0, x1, y1;
};

struct Panel {
    const char* name;
    Region changed;  // where the panel lies: a good part of it differs from the frame before
    Region readable; // where its words are
};

float changedShare(const Picture& a, const Picture& b, Region r) {
    int changed = 0, all = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            ++all;
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40)
                ++changed;
        }
    return all ? static_cast<float>(changed) / static_cast<float>(all) : 0.0f;
}

// Letters against their ground: enough very light and very dark pixels side by side.
bool readable(const Picture& p, Region r, std::string& why) {
    int light = 0, dark = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const unsigned char* c = p.at(x, y);
            const int lum = (c[0] * 3 + c[1] * 6 + c[2]) / 10;
            light += lum > 200;
            dark += lum < 90;
        }
    why = std::to_string(light) + " light and " + std::to_string(dark) + " dark pixels";
    return light > 60 && dark > 400;
}

bool haveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

} // namespace

TEST(DealerRoadRender, EveryPanelOfTheRoadIsOnScreenAndReadableWhenItOpens) {
    if (!haveXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display for the window";
    engine::testing::TempDir dir;
    // The script writes its screenshots beside itself: it runs from a copy in the temporary folder.
    const std::string script = dir.path() + "/dealer_road.script.json";
    std::filesystem::copy_file(std::string(KARVOSSA_SOURCE_DIR) + "/tests/app/dealer_road.script.json", script);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(KARVOSSA_EXE) + " --data-dir " +
                            dir.path() + "/data --scene ModeSelection --frame-time 0.05 --script " + script + " >" +
                            dir.path() + "/out.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the windowed run failed; see " << dir.path() << "/out.log";

    const Panel panels[] = {
        // The phone: the app's page left of the middle, its tabs at the top.
        {"phone", {40, 70, 840, 650}, {60, 70, 450, 120}},
        // The basket: its rows take the place of the mail list.
        {"basket", {40, 175, 520, 405}, {40, 175, 520, 405}},
        // The hand-overs: the whole screen dims, the title at the top.
        {"supplier", {0, 0, 1280, 720}, {340, 30, 940, 90}},
        {"customer", {0, 0, 1280, 720}, {340, 30, 940, 90}},
        // The payout: its line in the banner slot under the level bar.
        {"payout", {370, 122, 910, 178}, {370, 122, 910, 178}},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        Picture before, after;
        ASSERT_TRUE(before.load(dir.path() + "/" + p.name + "-before.png"));
        ASSERT_TRUE(after.load(dir.path() + "/" + p.name + "-after.png"));
        ASSERT_EQ(after.w, 1280);
        ASSERT_EQ(after.h, 720);
        EXPECT_GT(changedShare(before, after, p.changed), 0.1f) << "the panel's place barely changed";
        std::string why;
        EXPECT_TRUE(readable(after, p.readable, why)) << "no words to read there: " << why;
    }
}
