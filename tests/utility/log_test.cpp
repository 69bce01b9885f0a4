/*
 * Tests the logging pieces from line prefix to file. formatHeader renders the tab-separated prefix
 * of a line. LogStream builds a header and text into one line and hands it to a LogWriter.
 * LogWriter gathers appended lines and writes them on flush: it appends to an existing file,
 * empties a UTF-16 one, cuts a large file down to its tail, drops lines during a burst, and lets
 * two writers share one file. Last, the process-wide writeLog, openLogFile and flushLog are
 * checked on a file in the temp folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "utility/log.h"
#include "utility/log_stream.h"

using namespace testing_support;

namespace {
// A fixed time keeps the formatted header the same from run to run, so the expected strings can be
// written out in full.
SYSTEMTIME sampleTime() {
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 4;
    t.wMilliseconds = 12;
    return t;
}
// formatHeader returns the number of bytes written, and only that many are taken from the 256-byte
// buffer.
std::string header(unsigned long tid, const char* function = "f", int line = 1) {
    char out[256];
    std::size_t n = common::formatHeader(out, sizeof(out), sampleTime(), tid, function, line);
    return std::string(out, n);
}
}  // namespace

TEST(LogFormat, HeaderFieldsAndThreadIdPadding) {
    // Fields are month-day, time with milliseconds, thread id padded to four digits, function and
    // "(line):", joined by tabs. For example 312 becomes "0312".
    EXPECT_EQ(header(312, "utility::RegKey::RegRead", 63),
              "03-07\t09:05:04.012\t0312\tutility::RegKey::RegRead\t(63):");
    EXPECT_EQ(header(7), "03-07\t09:05:04.012\t0007\tf\t(1):");
    EXPECT_EQ(header(123456), "03-07\t09:05:04.012\t123456\tf\t(1):");  // never cut
    char tiny[8];
    // Eight bytes cannot hold the header, so formatHeader writes nothing and returns 0 instead of
    // a cut prefix.
    EXPECT_EQ(common::formatHeader(tiny, sizeof(tiny), sampleTime(), 1, "f", 1), 0u);
}

TEST(LogWriter, AppendsToExistingCreatesMissingAndEmptiesUtf16Logs) {
    TempDir dir;
    writeFile(dir.file(L"old.log"), "earlier run\r\n");
    writeFile(dir.file(L"utf16.log"), std::string("\xFF\xFE" "o\0l\0d\0", 8));
    for (const wchar_t* name : {L"old.log", L"utf16.log", L"new.log"}) {
        common::LogWriter writer(dir.file(name));
        // Each of the three files gets the same line through its own writer, so only what was
        // already in the file decides the outcome.
        writer.append("line\r\n", 6);
        writer.flush(5000);
    }
    EXPECT_EQ(readFile(dir.file(L"old.log")), "earlier run\r\nline\r\n");
    EXPECT_EQ(readFile(dir.file(L"utf16.log")), "line\r\n");
    EXPECT_EQ(readFile(dir.file(L"new.log")), "line\r\n");
}

TEST(LogWriter, StreamWritesWholeLinesAndDropsOversizedOnes) {
    TempDir dir;
    common::LogWriter writer(dir.file(L"s.log"));
    { common::LogStream(  "fn", 5, &writer) << "hello"; }
    { common::LogStream("fn", 6, &writer) << std::string(common::kLineCapacity, 'x'); }
    {
        // Exactly full: header + text + CR LF == 10240 bytes still fits.
        common::LogStream probe("fn", 7, &writer);
        // pcount gives the bytes the stream holds after its constructor wrote the header. Filling
        // it with kLineCapacity - header - 2 bytes leaves exactly room for CR LF.
        std::size_t headerSize = static_cast<std::size_t>(probe.pcount());
        probe << std::string(common::kLineCapacity - headerSize - 2, 'y');
    }
    writer.flush(5000);
    std::string text = readFile(dir.file(L"s.log"));
    EXPECT_NE(text.find("\tfn\t(5):hello\r\n"), std::string::npos);
    EXPECT_EQ(text.find("(6):"), std::string::npos);  // dropped whole
    std::size_t at = text.find("(7):");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.size() - text.rfind('\n', at) - 1, common::kLineCapacity);
}

TEST(LogWriter, CutKeepsExactlyTheLastTwoMiB) {
    TempDir dir;
    std::wstring path = dir.file(L"big.log");
    // The file starts 10 bytes short of kCutAtBytes, so the next line crosses the limit. A letter
    // every 4096 bytes makes a tail kept from the wrong offset compare unequal.
    std::string big(static_cast<std::size_t>(common::kCutAtBytes) - 10, 'a');
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('A' + (i / 4096) % 26);
    ASSERT_TRUE(writeFile(path, big));
    {
        common::LogWriter writer(path);
        std::string line = "the line that crosses 50 MiB\r\n";
        writer.append(line.data(), line.size());
        writer.flush(10000);
        std::string before = big + line;
        // The cut keeps the last kKeepBytes of the old content together with the new line, not the
        // old tail with the line added after it.
        std::string expected = before.substr(before.size() - common::kKeepBytes);
        std::string after = readFile(path);
        ASSERT_EQ(after.size(), static_cast<std::size_t>(common::kKeepBytes));
        // EXPECT_TRUE on == keeps a failure from printing two strings of several MiB each.
        EXPECT_TRUE(after == expected);
        writer.append("later\r\n", 7);
        writer.flush(5000);
    }
    std::string final = readFile(path);
    // After the cut the writer appends normally: the kept tail plus the 7 new bytes.
    EXPECT_EQ(final.size(), static_cast<std::size_t>(common::kKeepBytes) + 7);
    EXPECT_EQ(final.substr(final.size() - 7), "later\r\n");
}

TEST(LogWriter, BurstDropsLinesWhileBehindButKeepsWholeLines) {
    TempDir dir;
    common::LogWriter writer(dir.file(L"burst.log"));
    // Four threads append 400 lines of about 210 bytes each with no flush in between, so the
    // writer falls behind and drops some of them.
    const int kThreads = 4, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < kLines; ++i) {
                std::string line = "<" + std::to_string(t) + ":" + std::to_string(i) + std::string(200, '.') + ">\r\n";
                writer.append(line.data(), line.size());
            }
        });
    }
    for (auto& th : threads) th.join();
    writer.flush(5000);
    writer.append("after burst\r\n", 13);
    writer.flush(5000);

    std::string text = readFile(dir.file(L"burst.log"));
    int lines = 0;
    std::size_t start = 0;
    // Every line must begin with '<' and end with '>', which proves a dropped line is left out
    // whole and never torn.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(start, end - start);
        if (line != "after burst") {
            ASSERT_EQ(line.front(), '<');
            ASSERT_EQ(line.back(), '>');
            ++lines;
        }
        start = end + 2;
    }
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, kThreads * kLines);  // some were dropped
    // Once flushed, the writer accepts lines again, so the final line is present at the very end.
    EXPECT_EQ(text.substr(text.size() - 13), "after burst\r\n");
}

TEST(LogWriter, TwoWritersOnOneFileAppendOnlyWholeLines) {
    // Two writers with their own handles, as two installers have: each batch
    // must land whole at the end, never over or inside the other's.
    TempDir dir;
    std::wstring path = dir.file(L"shared.log");
    ASSERT_TRUE(writeFile(path, "earlier run\r\n"));
    // Each writer flushes after every third line, so the file gets many small batches from both
    // writers interleaved.
    const int kWriters = 2, kLines = 3000, kLinesPerBatch = 3;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // Each thread builds its own LogWriter on the same path, giving two separate handles to
        // one file.
        threads.emplace_back([&path, w] {
            common::LogWriter writer(path);
            for (int i = 0; i < kLines; ++i) {
                std::string line = "<" + std::to_string(w) + ":" + std::to_string(i) + ":" +
                                   std::string(60 + i % 97, static_cast<char>('a' + w)) + ">\r\n";
                writer.append(line.data(), line.size());
                if (i % kLinesPerBatch == kLinesPerBatch - 1) writer.flush(5000);
            }
            writer.flush(5000);
        });
    }
    for (auto& th : threads) th.join();

    std::string text = readFile(path);
    // The 13 bytes of the earlier run must remain, so both writers append and neither overwrites.
    ASSERT_EQ(text.compare(0, 13, "earlier run\r\n"), 0);
    int next[kWriters] = {};
    std::size_t start = 13;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "torn tail at " << start;
        std::string line = text.substr(start, end - start);
        int w = -1, i = -1, used = 0;
        // %n records how many characters were consumed and is not counted in sscanf's result, so a
        // well-formed line returns 2.
        ASSERT_EQ(std::sscanf(line.c_str(), "<%d:%d:%n", &w, &i, &used), 2) << line;
        ASSERT_TRUE(w >= 0 && w < kWriters) << line;
        // For each writer the line numbers must run 0, 1, 2 and so on with no gap or repeat. That
        // means no line is lost, duplicated or reordered.
        ASSERT_EQ(i, next[w]) << line;  // every line, in its writer's order
        ASSERT_EQ(line.substr(used), std::string(60 + i % 97, static_cast<char>('a' + w)) + ">") << line;
        ++next[w];
        start = end + 2;
    }
    // Unlike the burst test, frequent flushing means all 3000 lines of each writer must be
    // present.
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next[w], kLines) << w;
}

TEST(LogFile, OpenedOnceLinesBeforeItAreLostTextIsVerbatimUtf8) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process-wide writer lives until the process ends, so its file is
    // left outside any test folder.
    std::wstring path = std::wstring(temp) + L"zv_log_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    std::wstring other = path + L".other";
    // Deleting the file first removes what an earlier process with the same id may have left
    // behind.
    DeleteFileW(path.c_str());

    writeLog("t::before", 1, L"never seen");
    utility::openLogFile(path);
    utility::openLogFile(other);  // changes nothing
    writeLog("t::after", 2, L"url %s done", L"http://h.example/a%20b%s");
    writeLog("t::after", 3, L"路径 %s", L"D:\\游戏\\");
    std::wstring huge(9000, L'z');
    writeLog("t::after", 4, L"%s", huge.c_str());  // cut to 8191 units, not fatal
    // flushLog writes out the lines still pending so readFile sees all of them.
    utility::flushLog();

    std::string text = readFile(path);
    EXPECT_EQ(text.find("never seen"), std::string::npos);
    EXPECT_NE(text.find("\tt::after\t(2):url http://h.example/a%20b%s done\r\n"), std::string::npos);
    // The Chinese message and path must appear as UTF-8 bytes, unchanged.
    EXPECT_NE(text.find("(3):\xE8\xB7\xAF\xE5\xBE\x84 D:\\\xE6\xB8\xB8\xE6\x88\x8F\\\r\n"), std::string::npos);
    EXPECT_NE(text.find("(4):" + std::string(8191, 'z') + "\r\n"), std::string::npos);
    // The second openLogFile did not even create its file.
    EXPECT_EQ(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
}
