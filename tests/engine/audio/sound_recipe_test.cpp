/*
 * Checks how JSON recipes become audio clips, from parsing a text in memory to loading files by
 * name. A parsed clip is judged by its sample count, peak and number of zero crossings, which
 * stands in for its pitch. Bad input takes one of two ways: a malformed recipe yields no clip and
 * an error naming file and field, while an out-of-range number or an unknown field gives a warning
 * and still yields a clip. The last test runs the loader over the game's own sound folder.
 */
#include "engine/audio/sound_recipe.h"
#include "engine/core/log.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// The fixed path given here is what the error and warning checks look for at the start of
// messages.
std::shared_ptr<AudioClip> parse(const std::string& json, std::string& error) {
    return parseSoundRecipe(json, "test", "sounds/test.json", error);
}

// A sine crosses zero twice per cycle, so the count is about 2 * frequency * seconds. Zero counts
// as non-negative, so a stretch of pure silence adds nothing.
int zeroCrossings(const AudioClip& clip) {
    int n = 0;
    const auto s = clip.samples();
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0.0f) != (s[i] < 0.0f))
            ++n;
    return n;
}

} // namespace

TEST(SoundRecipe, ATonePlaysAtItsPitchForItsDuration) {
    std::string error;
    auto clip =
        parse(R"({"layers": [{"type": "tone", "wave": "sine", "frequency": 440, "duration": 0.5}]})", error);
    ASSERT_TRUE(clip) << error;
    // Half a second at 48000 samples per second.
    EXPECT_EQ(clip->sampleCount(), 24000u);
    // 440 Hz for half a second is 220 cycles, hence 440 crossings; the tolerance allows for the
    // two ends.
    EXPECT_NEAR(zeroCrossings(*clip), 440, 2);
    EXPECT_GT(clip->peak(), 0.9f);
    EXPECT_LE(clip->peak(), 1.0f);
    // The default envelope fades in and out, so the sound starts and ends without a click.
    EXPECT_NEAR(clip->samples().front(), 0.0f, 1e-6f);
    EXPECT_NEAR(clip->samples().back(), 0.0f, 1e-2f);
}

TEST(SoundRecipe, LayersRepeatsAndMelodiesSetTheLength) {
    struct Case {
        const char* json;
        float seconds;
    };
    // Repeats start one interval apart: 3 * 0.25 + 0.1 = 0.85. Without an interval they run back
    // to back, 3 * 0.1 = 0.3. At tempo 120 a beat is half a second, and 1 + 2 + 1 + 0.5 beats make
    // 2.25 seconds. An explicit length of 1.5 wins over a layer ending at 0.3; otherwise the layer
    // that ends last decides.
    const Case cases[] = {
        {R"({"layers": [{"type": "noise", "duration": 0.1, "repeat": 4, "interval": 0.25}]})", 0.85f},
        {R"({"layers": [{"type": "noise", "duration": 0.1, "repeat": 3}]})", 0.3f},
        {R"({"layers": [{"type": "notes", "tempo": 120, "notes": "C4 E4:2 - G4:0.5"}]})", 2.25f},
        {R"({"length": 1.5, "layers": [{"type": "tone", "start": 0.2, "duration": 0.1}]})", 1.5f},
        {R"({"layers": [{"type": "tone", "start": 0.2, "duration": 0.1}, {"type": "noise", "duration": 0.05}]})",
         0.3f},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = parse(c.json, error);
        ASSERT_TRUE(clip) << c.json << ": " << error;
        EXPECT_NEAR(clip->length(), c.seconds, 1e-4f) << c.json;
    }
}

TEST(SoundRecipe, AMelodyRestsWhereItSaysAndPlaysTheNotesPitch) {
    std::string error;
    // A4 for a beat, a beat of rest, A5 for a beat, at 60 beats per minute.
    auto clip =
        parse(R"({"layers": [{"type": "notes", "wave": "sine", "tempo": 60, "notes": "A4 - A5"}]})", error);
    ASSERT_TRUE(clip) << error;
    const auto s = clip->samples();
    // Counts crossings in one range of samples. Starting at from + 1 keeps the first comparison
    // from reaching back into the previous note.
    auto crossings = [&](std::size_t from, std::size_t to) {
        int n = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            if ((s[i - 1] < 0.0f) != (s[i] < 0.0f))
                ++n;
        return n;
    };
    // At 60 beats per minute one beat is 48000 samples, so the three ranges used here line up with
    // note, rest and note. A4 is 440 Hz and gives 880 crossings in its second; A5 is twice that.
    EXPECT_NEAR(crossings(0, 48000), 880, 3);
    float rest = 0.0f;
    for (std::size_t i = 48000; i < 96000; ++i)
        rest = std::max(rest, std::fabs(s[i]));
    // The comparison is exact: the first note must not ring on into the rest, even faintly.
    EXPECT_EQ(rest, 0.0f);
    EXPECT_NEAR(crossings(96000, 144000), 1760, 3);
}

TEST(SoundRecipe, BrokenRecipesAreRefusedNamingTheFileAndTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    // Errors about the document as a whole use "(file)" as the field, and layers are numbered from
    // zero, so the misspelt wave in the second layer is layers[1].wave. A note of zero beats is
    // refused just like an unknown note letter.
    const Case cases[] = {
        {"{ not json", "(file)"},
        {"[1, 2]", "(file)"},
        {R"({"layers": []})", "layers"},
        {R"({"gain": 0.5})", "layers"},
        {R"({"layers": [{"wave": "sine"}]})", "layers[0].type"},
        {R"({"layers": [{"type": "drum"}]})", "layers[0].type"},
        {R"({"layers": [{"type": "tone"}, {"type": "tone", "wave": "sqare"}]})", "layers[1].wave"},
        {R"({"layers": [{"type": "tone", "frequency": "high"}]})", "layers[0].frequency"},
        {R"({"layers": [{"type": "noise", "color": "pink"}]})", "layers[0].color"},
        {R"({"layers": [{"type": "notes", "notes": "C4 H2"}]})", "layers[0].notes"},
        {R"({"layers": [{"type": "notes", "notes": "C4:0"}]})", "layers[0].notes"},
        {R"({"layers": [{"type": "notes"}]})", "layers[0].notes"},
        {R"({"layers": [{"type": "tone", "envelope": 3}]})", "layers[0].envelope"},
        {R"({"length": "long", "layers": [{"type": "tone"}]})", "length"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.json, error)) << c.json;
        // The closing colon matters: without it the field "layers" would also match a message
        // about "layers[0].type".
        EXPECT_NE(error.find("sounds/test.json: " + std::string(c.field) + ":"), std::string::npos)
            << c.json << " gave: " << error;
    }
}

TEST(SoundRecipe, OutOfRangeValuesAreClampedWithAWarning) {
    LogCapture log;
    std::string error;
    // These values have the right type but lie out of range, so they are clamped rather than
    // refused; the duration of 500 comes down to 30 seconds. The unknown field is reported and
    // otherwise does not stop the recipe.
    auto clip = parse(R"({"gain": 3, "layers": [{"type": "tone", "frequency": 90000, "duration": 500,
                          "envelope": {"sustain": -1}, "colour": 1}]})",
                      error);
    ASSERT_TRUE(clip) << error;
    EXPECT_NEAR(clip->length(), 30.0f, 1e-4f);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "sounds/test.json: gain:"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "sounds/test.json: layers[0].frequency:"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "sounds/test.json: layers[0].duration:"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "sounds/test.json: layers[0].envelope.sustain:"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "sounds/test.json: layers[0].colour: unknown field"));
    EXPECT_LE(clip->peak(), 1.0f);
}

TEST(SoundRecipe, LoadingByNameStaysInsideTheSoundsFolder) {
    TestWorld w;
    // The list covers parent steps at the start and in the middle, an absolute path, an empty
    // segment, a leading dot, a space and the empty name.
    for (const char* name : {"../settings", "/etc/passwd", "ui//click", "ui/../../x", ".hidden", "a b", ""}) {
        std::string error;
        EXPECT_FALSE(loadSoundRecipe(name, error)) << name;
        EXPECT_NE(error.find("not a safe content name"), std::string::npos) << name;
    }
    std::string error;
    // A well-formed name passes the name check and fails only on reading, so its message shows the
    // full relative path that was tried.
    EXPECT_FALSE(loadSoundRecipe("no_such_sound", error));
    EXPECT_NE(error.find("assets/sounds/no_such_sound.json: cannot be read"), std::string::npos) << error;
}

TEST(SoundRecipe, EverySoundOfTheGameLoadsCleanly) {
    TestWorld w;
    const std::filesystem::path dir = std::filesystem::path(w->paths().contentDir) / "assets" / "sounds";
    // This must stop the test, because the directory iterator below throws when the folder does
    // not exist.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".json")
            continue;
        // Turns a file such as ui/click.json under the folder into the name "ui/click";
        // generic_string() keeps forward slashes on every platform.
        std::string name = std::filesystem::relative(entry.path(), dir).replace_extension().generic_string();
        // A new capture for each file keeps one file's warnings from being blamed on the next.
        LogCapture log;
        std::string error;
        auto clip = loadSoundRecipe(name, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), name);
        EXPECT_GT(clip->sampleCount(), 0u) << name;
        EXPECT_GT(clip->peak(), 0.01f) << name;
        // front() is evaluated only when the check fails, and then there is at least one line, so
        // an empty log is not read.
        EXPECT_TRUE(log.lines().empty()) << name << ": " << log.lines().front().message;
        ++count;
    }
    // Without this, an empty folder would pass with nothing checked.
    EXPECT_GT(count, 0);
}
