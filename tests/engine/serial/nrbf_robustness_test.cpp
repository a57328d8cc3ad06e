// The reader against damaged and hostile input: every failure names where and why, nothing is
// allocated for a size the input cannot back, and no failure leaves a partial graph.
#include "engine/serial/nrbf.h"
#include "tests/engine/serial/runtime_sample.h"

#include <gtest/gtest.h>

namespace {

using namespace engine::nrbf;
using karvossa_test::StreamBuilder;

// A single character keeps the library record short, so the offsets expected in the messages stay
// small and easy to count.
const std::string kShortLib = "L";

// Returns a new builder for each row, so records appended by one case cannot reach another.
// Library 2 is the one intClass refers to, as the undeclared library case shows.
StreamBuilder withLibrary() {
    StreamBuilder b;
    b.header().library(2, kShortLib);
    return b;
}

struct BadStream {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ReadStatus status;
    // A part of the expected message; rows that give an offset also pin down where the reader
    // stopped.
    const char* message;
    // Rows that omit this run with the reader's default limits.
    ReadLimits limits = {};
};

// Takes a pointer to member, so one helper can lower any single limit of that type while the
// others keep their defaults.
ReadLimits limited(std::size_t ReadLimits::*field, std::size_t value) {
    ReadLimits l;
    l.*field = value;
    return l;
}

// Builds arrays of length 1, each holding the next as its only element. Every level is record kind
// 16, its own id k and the length; the innermost slot gets a null, kind 10. Ids must differ, or
// the reader would stop at a repeated id before it reached the depth limit.
std::vector<std::uint8_t> nestedArrays(int depth) {
    StreamBuilder b;
    b.header();
    for (int k = 1; k <= depth; ++k)
        b.u8(16).i32(k).i32(1);
    return b.u8(10).end().bytes;
}

// The stream header takes 17 bytes, one for the record kind and four 32-bit integers, so offset 17
// is the first record after it. Many rows stop without a message end, because the reader has to
// fail before it gets that far. Rows that do call end() are complete apart from the fault they
// test, so a truncation error cannot hide it.
std::vector<BadStream> badStreams() {
    using S = ReadStatus;
    // String lengths carry 7 bits per byte. Four bytes of ff and then 07 give 2147483647, which
    // fits but is over the limit; a last byte of 1f sets bit 32 and makes the prefix itself
    // invalid. In the UTF-8 row C3 opens a two-byte character and 28 cannot continue it. Two
    // arrays of 60 are each under the total of 100 but reach 120 together. The array of 1000000
    // ints would need 4000000 bytes and has 4, so it must be refused by comparing the length with
    // the remaining input.
    return {
        {"unknown record kind", StreamBuilder().header().u8(0x2a).bytes, S::Malformed,
         "offset 17: unknown record kind 0x2a"},
        {"method call", StreamBuilder().header().u8(21).bytes, S::Unsupported,
         "offset 17: method call records are not supported"},
        {"class without member types", StreamBuilder().header().u8(3).bytes, S::Unsupported, "not supported"},
        {"no stream header", StreamBuilder().library(2, kShortLib).bytes, S::Malformed,
         "offset 0: stream does not start with a stream header"},
        {"format version", StreamBuilder().u8(0).i32(1).i32(-1).i32(2).i32(0).bytes, S::Unsupported,
         "format version 2.0"},
        {"no message end", withLibrary().bytes, S::Truncated, "no message end"},
        {"reference to an unknown id", withLibrary().boxClass(1).u8(9).i32(77).end().bytes, S::Malformed,
         "offset 44: reference to unknown id 77"},
        {"object id used twice", withLibrary().intClass(1, 5).intClass(1, 6).end().bytes, S::Malformed,
         "object id 1 used twice"},
        {"bytes after the message end", withLibrary().intClass(1, 5).end().u8(0).bytes, S::Malformed,
         "1 bytes after the message end"},
        {"undeclared library", StreamBuilder().header().intClass(1, 5).end().bytes, S::Malformed,
         "reference to undeclared library 2"},
        {"layout of an unknown id", withLibrary().u8(1).i32(1).i32(50).end().bytes, S::Malformed,
         "reuses the layout of unknown id 50"},
        {"invalid UTF-8", withLibrary().boxClass(1).u8(6).i32(3).u8(2).u8(0xC3).u8(0x28).end().bytes,
         S::Malformed, "string is not valid UTF-8"},
        {"run of nulls in a member", withLibrary().boxClass(1).u8(13).u8(2).end().bytes, S::Malformed,
         "run of nulls record not allowed in a member"},
        {"root names a string", StreamBuilder().header().u8(6).i32(1).str("x").end().bytes, S::Malformed,
         "root id 1 names no object"},
        {"empty run of nulls", StreamBuilder().header().u8(16).i32(1).i32(3).u8(13).u8(0).bytes, S::Malformed,
         "empty run of nulls"},
        {"run of nulls past the end", StreamBuilder().header().u8(16).i32(1).i32(3).u8(13).u8(4).bytes,
         S::Malformed, "run of nulls past the end of the array"},
        {"object id 0", withLibrary().intClass(0, 1).end().bytes, S::Malformed, "object id is 0"},
        {"invalid primitive type", StreamBuilder().header().u8(15).i32(1).i32(1).u8(4).bytes, S::Malformed,
         "invalid primitive type 4"},
        {"object where a string belongs",
         withLibrary().u8(5).i32(1).str("S").i32(1).str("s").u8(1).i32(2).intClass(-2, 1).end().bytes,
         S::Malformed, "object in a slot of type string"},
        {"boxed primitive in a typed slot",
         withLibrary()
             .u8(5)
             .i32(1)
             .str("S")
             .i32(1)
             .str("s")
             .u8(4)
             .str("C")
             .i32(2)
             .i32(2)
             .u8(8)
             .u8(8)
             .i32(1)
             .end()
             .bytes,
         S::Malformed, "boxed primitive"},
        {"two-dimensional array", StreamBuilder().header().u8(7).i32(1).u8(2).i32(2).i32(1).i32(1).bytes,
         S::Unsupported, "only one-dimensional arrays"},
        {"string of 2 GiB",
         StreamBuilder().header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x07).bytes,
         S::LimitExceeded, "over the limit"},
        {"length prefix past 32 bits",
         StreamBuilder().header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x1f).bytes,
         S::Malformed, "bad length prefix"},
        {"array of 2^31 - 1 elements", StreamBuilder().header().u8(15).i32(1).i32(0x7fffffff).u8(8).bytes,
         S::LimitExceeded, "array length 2147483647 over the limit"},
        {"array longer than the input",
         StreamBuilder().header().u8(15).i32(1).i32(1000000).u8(8).i32(1).bytes, S::Truncated,
         "longer than the input"},
        {"negative array length", StreamBuilder().header().u8(16).i32(1).i32(-1).bytes, S::Malformed,
         "negative array length"},
        {"run of 2^31 - 1 nulls", StreamBuilder().header().u8(16).i32(1).i32(10).u8(14).i32(0x7fffffff).bytes,
         S::LimitExceeded, "null run length"},
        {"member count of 2^31 - 1", withLibrary().u8(5).i32(1).str("C").i32(0x7fffffff).bytes,
         S::LimitExceeded, "member count"},
        {"more members than bytes", withLibrary().u8(5).i32(1).str("C").i32(200).str("a").bytes, S::Truncated,
         "members of C"},
        {"elements over the total",
         StreamBuilder().header().u8(16).i32(1).i32(60).u8(14).i32(60).u8(16).i32(2).i32(60).bytes,
         S::LimitExceeded, "more than 100 array elements in all",
         limited(&ReadLimits::maxTotalElements, 100)},
        {"nesting too deep", nestedArrays(40), S::LimitExceeded, "nesting deeper than 32"},
        {"too many records",
         StreamBuilder().header().u8(16).i32(1).i32(10).u8(10).u8(10).u8(10).u8(10).u8(10).bytes,
         S::LimitExceeded, "more than 5 records", limited(&ReadLimits::maxRecords, 5)},
        {"input too large", withLibrary().intClass(1, 5).end().bytes, S::LimitExceeded, "over the limit",
         limited(&ReadLimits::maxInputBytes, 10)},
    };
}

TEST(NrbfRobustness, BadStreamsFailWithTheOffsetAndReasonAndNoGraph) {
    for (const BadStream& c : badStreams()) {
        ReadResult r = readGraph(c.bytes, c.limits);
        // EXPECT and not ASSERT, so one wrong row does not hide the results of the rows after it.
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
        // Holds for each row, including those whose expected part leaves out the offset.
        EXPECT_TRUE(r.message.starts_with("offset ")) << c.what << ": " << r.message;
        // Callers can rely on a failed read carrying no graph at all, even when objects had been
        // read before the error.
        EXPECT_FALSE(r.graph.has_value()) << c.what;
    }
}

// The counterpart of the row with 40 levels: 30 stays below the limit of 32, so the limit must not
// reject moderate depth.
TEST(NrbfRobustness, NestingWithinTheLimitIsRead) {
    ReadResult r = readGraph(nestedArrays(30));
    EXPECT_TRUE(r.ok()) << r.message;
}

TEST(NrbfRobustness, EveryTruncationOfAValidStreamIsReportedAsTruncated) {
    auto sample = karvossa_test::runtimeSample();
    // Runs from the empty input up to one byte short of the whole stream. Each prefix is valid as
    // far as it goes, so the status has to be Truncated and never Malformed, wherever the cut
    // falls.
    for (std::size_t length = 0; length < sample.size(); ++length) {
        // first() gives a view of the leading bytes, so no copy is made for each length.
        ReadResult r = readGraph(sample.first(length));
        ASSERT_EQ(r.status, ReadStatus::Truncated) << "length " << length << ": " << r.message;
        ASSERT_FALSE(r.graph.has_value()) << length;
    }
}

TEST(NrbfRobustness, EveryBitFlipEitherReadsOrFailsCleanly) {
    auto sample = karvossa_test::runtimeSample();
    // A copy, because the sample is shared and the loop changes bytes in place.
    std::vector<std::uint8_t> bytes(sample.begin(), sample.end());
    // Counts the flips that were refused. The loops try 8 flips per byte, and the final check
    // wants more than 2 failures per byte on average, over a quarter of them. Without it, a reader
    // that accepted nearly anything would still pass.
    std::size_t failures = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // The same XOR at the end of the loop body undoes this one, so each read sees the
            // sample with exactly one bit changed.
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
            ReadResult r = readGraph(bytes);
            // A flip inside a number or a text may still leave a well-formed stream, so success is
            // allowed, but then the graph must be consistent enough for writeGraph to accept it.
            if (r.ok()) {
                ASSERT_TRUE(r.graph.has_value());
                // Whatever was read can be written again.
                EXPECT_TRUE(writeGraph(*r.graph).ok()) << "byte " << i << " bit " << bit;
            } else {
                ++failures;
                // A refused flip has to meet the same terms as the table of bad streams: no graph,
                // and a message that opens with the offset.
                ASSERT_FALSE(r.graph.has_value());
                ASSERT_TRUE(r.message.starts_with("offset ")) << r.message;
            }
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
        }
    }
    // Most flips land in ids, lengths, record kinds and names, which the reader checks.
    EXPECT_GT(failures, bytes.size() * 2);
}

} // namespace
