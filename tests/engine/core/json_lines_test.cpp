/*
 * Checks a log that stores one JSON record per line, and the value type its records are built
 * from. Records are appended to a file on disk and the raw text is read back, so the exact bytes
 * matter: key order, spacing and the closing newline.
 */
#include "engine/core/files.h"
#include "engine/core/json_lines.h"
#include "engine/core/log.h"
#include "engine/core/value.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;
using engine::testing::TempDir;

TEST(JsonLines, RecordsAppendAsOneCompactLineEachWithSortedKeys) {
    TempDir dir;
    const std::string path = dir.path() + "/log.jsonl";
    Value fields = Value::record();
    // The level is a string, so it has to keep its quotes in the output, unlike the number n
    // below.
    fields.set("level", "3");
    EXPECT_TRUE(JsonLinesFile(path, "test")
                    .append(Value::record(
                        {{"time", "2024-01-01T00:00:00.000Z"}, {"kind", "event"}, {"fields", fields}})));
    // A second writer on the same file appends, as a second run does.
    EXPECT_TRUE(JsonLinesFile(path, "test")
                    .append(Value::record(
                        {{"n", 2}, {"x", 0.5}, {"on", true}, {"list", Value::list({1, "a", nullptr})}})));
    EXPECT_EQ(readTextFile(path).value(),
              "{\"fields\":{\"level\":\"3\"},\"kind\":\"event\",\"time\":\"2024-01-01T00:00:00.000Z\"}\n"
              "{\"list\":[1,\"a\",null],\"n\":2,\"on\":true,\"x\":0.5}\n");
}

TEST(JsonLines, BytesThatAreNotUtf8AreReplacedAndAnUnwritableFileIsOneWarning) {
    TempDir dir;
    const std::string path = dir.path() + "/log.jsonl";
    // The byte 0xff can't occur in UTF-8. It comes out as U+FFFD, whose encoding is ef bf bd, and
    // the text around it is kept.
    EXPECT_TRUE(JsonLinesFile(path, "test").append(Value::record({{"name", "bad \xff bytes"}})));
    EXPECT_EQ(readTextFile(path).value(), "{\"name\":\"bad \xef\xbf\xbd bytes\"}\n");

    LogCapture log;
    std::filesystem::create_directory(dir.path() + "/folder.jsonl"); // a folder in the file's place
    EXPECT_FALSE(JsonLinesFile(dir.path() + "/folder.jsonl", "ads").append(Value::record({{"a", 1}})));
    EXPECT_EQ(log.count("ads: cannot append to " + dir.path() + "/folder.jsonl"), 1u);
}

TEST(JsonLines, ALogThatReachesItsSizeLimitStartsAfreshAndKeepsOnePreviousFile) {
    TempDir dir;
    const std::string path = dir.path() + "/ads.jsonl";
    const JsonLinesFile log(path, "ads", 300);
    // A record takes about 30 bytes, so 100 of them far exceed two files of 300 and the log starts
    // afresh several times.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(log.append(Value::record({{"n", i}, {"kind", "interstitial"}})));
    EXPECT_LE(std::filesystem::file_size(path), 300u);
    // The previous file may pass the limit by about one line: the record for 99 is 31 bytes with
    // its newline.
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 340u);
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    // The lines of the two files follow each other: nothing is lost where the file was started anew.
    const std::string text = readTextFile(path + ".1").value() + readTextFile(path).value();
    std::size_t at = std::string::npos;
    int first = -1, count = 0;
    for (std::size_t start = 0; start < text.size(); start = at + 1, ++count) {
        at = text.find('\n', start);
        // Skips the four characters of the key, and stoi stops at the closing brace.
        const int n = std::stoi(text.substr(text.find("\"n\":", start) + 4));
        if (first < 0)
            first = n;
        EXPECT_EQ(n, first + count);
    }
    // The oldest records may be gone, but the unbroken run has to end with the last one written,
    // 99.
    EXPECT_EQ(first + count, 100);
}

TEST(Value, ReadingAMissingOrMismatchedValueGivesNullOrTheFallback) {
    Value v = Value::record({{"name", "Ace"}, {"near", Value::list({1, 2.5, 3})}});
    EXPECT_TRUE(v["missing"].isNull());
    EXPECT_TRUE(v["near"][7].isNull());
    // Indexing into a string gives null instead of failing, so a chain of lookups needs no check
    // at each step.
    EXPECT_TRUE(v["name"]["deeper"].isNull());
    EXPECT_EQ(v["near"][1].asFloat(), 2.5f);
    EXPECT_TRUE(v["near"][0].isInt());
    // The fallback is returned because the value is a string, not a number.
    EXPECT_EQ(v["name"].asNumber(-1.0), -1.0);
    EXPECT_EQ(v["near"].asString(), "");
    v.set("name", "Bea"); // replaces, keeps one member
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v["name"].asString(), "Bea");
}
