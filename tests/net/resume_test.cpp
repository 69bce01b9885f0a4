// The rules of continuing a broken download, as plain functions.
#include <gtest/gtest.h>

#include "net/resume.h"

namespace {

net::Resume brokenAt(std::uint64_t offset, std::uint64_t total, const std::string& validator) {
    net::Resume resume;
    resume.offset = offset;
    resume.total = total;
    resume.validator = validator;
    return resume;
}

}  // namespace

TEST(Resume, OnlyAKnownLengthAndAValidatorLetADownloadContinue) {
    EXPECT_TRUE(brokenAt(10, 100, "\"a\"").canContinue());
    EXPECT_FALSE(brokenAt(0, 100, "\"a\"").canContinue());   // nothing kept
    EXPECT_FALSE(brokenAt(10, 0, "\"a\"").canContinue());    // no length to check a range against
    EXPECT_FALSE(brokenAt(10, 100, "").canContinue());       // nothing for If-Range
    EXPECT_FALSE(brokenAt(100, 100, "\"a\"").canContinue()); // nothing left to ask for
    EXPECT_EQ(net::continuationHeaders(brokenAt(4096, 9000, "\"zv-9000\"")),
              (std::vector<std::string>{"Range: bytes=4096-", "If-Range: \"zv-9000\""}));
    // A weak ETag never matches an If-Range: the date is named instead.
    EXPECT_EQ(net::validatorOf("\"x\"", "Sat, 12 Dec 2026 10:00:00 GMT"), "\"x\"");
    EXPECT_EQ(net::validatorOf("W/\"x\"", "Sat, 12 Dec 2026 10:00:00 GMT"), "Sat, 12 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(net::validatorOf("", ""), "");
}

TEST(Resume, ContentRangeIsReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t first, last, total;
    } cases[] = {
        {"bytes 100-999/1000", true, 100, 999, 1000},
        {"bytes 0-0/1", true, 0, 0, 1},
        {" bytes 5-9/10 ", true, 5, 9, 10},
        {"bytes 100-999/*", false},          // total unknown
        {"bytes */1000", false},             // the 416 form
        {"bytes 500-100/1000", false},       // backwards
        {"bytes 100-1000/1000", false},      // past the end
        {"bytes 100-999/1000x", false},
        {"items 100-999/1000", false},
        {"bytes -5-999/1000", false},
        {"bytes 1-2/99999999999999999999999", false},  // overflows 64 bits
        {"", false},
    };
    for (const Case& c : cases) {
        net::ContentRange range;
        ASSERT_EQ(net::parseContentRange(c.text, range), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(range.first, c.first) << c.text;
        EXPECT_EQ(range.last, c.last) << c.text;
        EXPECT_EQ(range.total, c.total) << c.text;
    }
}

TEST(Resume, OnlyTheRestOfTheSameFileIsAppended) {
    using A = net::ContinuationAnswer;
    const net::Resume asked = brokenAt(400, 1000, "\"v1\"");
    struct Case {
        long status;
        const char* range;
        const char* validator;
        A answer;
    } cases[] = {
        {206, "bytes 400-999/1000", "\"v1\"", A::Append},
        {206, "bytes 400-999/1000", "", A::Append},            // no validator in the answer
        {200, "", "\"v1\"", A::FromStart},                      // ranges ignored
        {200, "", "\"v2\"", A::FromStart},                      // the file changed: If-Range did its work
        {206, "bytes 401-999/1000", "\"v1\"", A::Refused},     // the wrong offset
        {206, "bytes 0-999/1000", "\"v1\"", A::Refused},
        {206, "bytes 400-999/2000", "\"v1\"", A::Refused},     // another total
        {206, "bytes 400-499/1000", "\"v1\"", A::Refused},     // only a piece
        {206, "", "\"v1\"", A::Refused},
        {206, "bytes 400-999/1000", "\"v2\"", A::Refused},     // If-Range ignored on a changed file
        {416, "bytes */1000", "", A::Refused},
        {404, "", "", A::Refused},
        {302, "", "", A::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::judgeContinuation(asked, c.status, c.range, c.validator), c.answer)
            << c.status << " " << c.range << " " << c.validator;
}

TEST(Resume, TheFloorJudgesAWholeWindowAndNoLess) {
    // 30 s window, 4 KiB/s: 120 KiB must arrive in any 30 s.
    struct Step {
        std::uint32_t at;
        std::uint64_t bytes;
        bool stalled;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing at all: stalled once the window is over",
         {{1000, 0, false}, {29000, 0, false}, {30000, 0, true}}},
        {"a 1 byte/s trickle is a stall",
         {{10000, 10, false}, {20000, 20, false}, {30000, 30, true}}},
        {"steady 5 KiB/s is not",
         {{10000, 51200, false}, {20000, 102400, false}, {30000, 153600, false}, {60000, 307200, false}}},
        {"fast, then nothing: stalled a window after the last useful bytes",
         {{3000, 10000000, false}, {6000, 20000000, false}, {20000, 20000000, false}, {33000, 20000000, false},
          {36000, 20000000, true}}},
        {"a slow line that bursts: averaged, not sampled",
         {{9000, 0, false}, {12000, 98304, false}, {21000, 98304, false}, {24000, 196608, false},
          {33000, 196608, false}, {36000, 294912, false}}},
        {"one report after a long silence sees the whole silence",
         {{45000, 1000, true}}},
    };
    for (const Case& c : cases) {
        net::ThroughputFloor floor(30000, 4096, 0);
        for (const Step& s : c.steps)
            EXPECT_EQ(floor.stalled(s.at, s.bytes), s.stalled) << c.name << " at " << s.at;
    }
    // The tick count wraps after 49.7 days; the window does not care.
    net::ThroughputFloor wrapping(30000, 4096, 0xFFFFF000u);
    EXPECT_FALSE(wrapping.stalled(0x00001000u, 0));
    EXPECT_TRUE(wrapping.stalled(0xFFFFF000u + 30000u, 0));
}

TEST(Resume, PausesGrowOnlyWhileResumesBringNothingNew) {
    net::ResumeSchedule schedule;
    const std::uint64_t step = net::ResumeSchedule::kProgressBytes;
    EXPECT_EQ(schedule.afterBreak(step), 0);  // a drop after progress: at once
    EXPECT_EQ(schedule.afterBreak(50 * step), 0);
    EXPECT_EQ(schedule.afterBreak(50 * step), 1000);
    EXPECT_EQ(schedule.afterBreak(51 * step - 1), 2000);  // less than a useful amount further
    EXPECT_EQ(schedule.afterBreak(52 * step), 0);          // progress again: the pauses start afresh
    EXPECT_EQ(schedule.afterBreak(0), 1000);  // the file started over: nothing new
    EXPECT_EQ(schedule.afterBreak(52 * step), 2000);  // back where it was: still nothing new
    EXPECT_EQ(schedule.afterBreak(52 * step), 4000);
    EXPECT_EQ(schedule.afterBreak(52 * step), -1);  // on to the next client

    // A client that takes over a file counts from where the file stands.
    net::ResumeSchedule takingOver(10 * step, 10);
    EXPECT_EQ(takingOver.afterBreak(10 * step), 10);
    EXPECT_EQ(takingOver.afterBreak(11 * step), 0);
}
