/*
 * Tests utility::process. buildCommandLine and quoteArgument are checked by having
 * commandLineArguments split their output back into arguments. The tests also cover ending
 * processes through taskkill, execute judging a run by its exit code and time limit, failures
 * being logged, and create handing back a handle and a process id. The helper exit_with.exe, as
 * these cases use it, takes an exit code and an optional wait in milliseconds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"
#include "utility/process.h"
#include "utility/unique_any.h"

using namespace testing_support;
namespace process = utility::process;

TEST(Process, CommandLineQuotesTheFileAndAppendsParamsVerbatim) {
    // The file is always quoted, and empty params add nothing, not even a trailing space.
    EXPECT_EQ(process::buildCommandLine(L"C:\\a b\\x.exe", L""), L"\"C:\\a b\\x.exe\"");
    // Params follow a single space exactly as given, with their own quotes untouched.
    EXPECT_EQ(process::buildCommandLine(L"x", L"/F /IM \"a b.exe\""), L"\"x\" /F /IM \"a b.exe\"");
}

// Each argument is quoted, placed between "first" and "last", split again, and must come back
// unchanged.
TEST(Process, ArgumentsReadBackUnchangedByTheWindowsRules) {
    // Each argument between two others, as a started program splits them.
    const wchar_t* cases[] = {
        L"plain",
        L"",
        L"C:\\a b\\c.txt",
        L"C:\\zv\\Game\\",  // a backslash before the closing quote
        L"C:\\zv\\My Game\\\\",
        L"\\\\server\\share\\",
        L"say \"hi\"",
        L"a\\\"b",  // backslash then quote
        L"a\\\\\"b c",
        L"tab\there",
        L"\"",
        L"\\",
        L"name=Game|package=com.x|S.appname=托尔 玛拉",
    };
    for (const wchar_t* arg : cases) {
        // The neighbouring arguments show that quoting neither merges the argument with them nor
        // splits it apart.
        const std::vector<std::wstring> argv =
            commandLineArguments(L"x.exe first " + process::quoteArgument(arg) + L" last");
        EXPECT_EQ(argv, (std::vector<std::wstring>{L"x.exe", L"first", arg, L"last"}))
            << testing::PrintToString(std::wstring(arg));
        // A value quoted right after a switch's text stays part of it.
        EXPECT_EQ(commandLineArguments(L"x.exe -path=" + process::quoteArgument(arg, true) + L" -next"),
                  (std::vector<std::wstring>{L"x.exe", L"-path=" + std::wstring(arg), L"-next"}))
            << testing::PrintToString(std::wstring(arg));
    }
    // What needs no quotes keeps its exact text.
    EXPECT_EQ(process::quoteArgument(L"devida.exe"), L"devida.exe");
    EXPECT_EQ(process::quoteArgument(L"downloadpackage=com.x|package=com.x"), L"downloadpackage=com.x|package=com.x");
    EXPECT_EQ(process::quoteArgument(L"D:\\tolmq\\Game\\", true), L"\"D:\\tolmq\\Game\\\\\"");
}

TEST(Process, EndProcessesRunsTheSystemFoldersTaskkill) {
    // The sleeper would wait 30000 ms. UniqueHandle owns the returned process handle.
    utility::UniqueHandle sleeper(process::create(binPath(L"exit_with.exe"), L"0 30000", false));
    ASSERT_TRUE(sleeper);
    LogCapture log;
    process::endProcesses(L"exit_with.exe", false);
    // Only the kill can end the sleeper within the 10 s wait.
    EXPECT_EQ(WaitForSingleObject(sleeper.get(), 10000), WAIT_OBJECT_0);
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // taskkill is started from the full system-directory path, not looked up by name.
    EXPECT_TRUE(log.contains(L"createProcess filename = [" + std::wstring(system) +
                             L"\\taskkill.exe], param = [/F /IM exit_with.exe], show = 0"));
}

TEST(Process, EndingRunsStartTogetherAndAreAwaitedAsOne) {
    utility::UniqueHandle sleeper(process::create(binPath(L"exit_with.exe"), L"0 30000", false));
    ASSERT_TRUE(sleeper);
    LogCapture log;
    // Without /T: Wine's taskkill refuses it (on Windows it ends the children too).
    process::Runs runs = process::startEndingProcesses({L"exit_with.exe", L"no_such_image.exe"}, false);
    ASSERT_EQ(runs.size(), 2u);
    // taskkill finds nothing of the second image: not every run succeeded.
    EXPECT_FALSE(process::awaitRuns(runs, process::kEndProcessesWaitMs * 5));
    // awaitRuns empties the list once it has waited.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(WaitForSingleObject(sleeper.get(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(log.contains(L"param = [/F /IM exit_with.exe], show = 0"));
    EXPECT_TRUE(log.contains(L"param = [/F /IM no_such_image.exe], show = 0"));
}

TEST(Process, ExecuteJudgesByExitCodeAndTimeOut) {
    const std::wstring exe = binPath(L"exit_with.exe");
    struct Case {
        const wchar_t* param;
        DWORD timeout;
        bool result;
        const wchar_t* logLine;
    };
    const Case cases[] = {
        {L"0", INFINITE, true, L"execute exitcode = 0 lastError = "},
        {L"3", 10000, false, L"execute exitcode = 3 lastError = "},
        {L"0 5000", 200, false, L"execute timeout!!!"},
        {L"4 3000", 0, true, nullptr},  // not awaited
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeout);
        LogCapture log;
        DWORD t0 = GetTickCount();
        EXPECT_EQ(process::execute(exe, c.param, false, c.timeout), c.result);
        // Every case returns within 2.5 s. The 200 ms limit stops waiting on a 5 s child, and
        // timeout 0 does not wait for its 3 s child at all.
        EXPECT_LT(GetTickCount() - t0, 2500u);
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
        EXPECT_TRUE(log.contains(L"createProcess filename = [" + exe + L"], param = [" + c.param + L"], show = 0"));
    }
}

TEST(Process, FailuresAreReportedAndLogged) {
    LogCapture log;
    EXPECT_FALSE(process::execute(L"Z:\\nowhere\\missing.exe", L"", false, 1000));
    // 2 is ERROR_FILE_NOT_FOUND for the missing program.
    EXPECT_TRUE(log.contains(L"createProcess failed!!! lastError = 2"));
    EXPECT_TRUE(log.contains(L"execute failed!!! last error = "));

    // shell reports the same missing file as false and logs its own line.
    EXPECT_FALSE(process::shell(L"Z:\\nowhere\\missing.exe", L"", false, false));
    EXPECT_TRUE(log.contains(L"shellEx failed!!! lastError = "));
}

TEST(Process, CreateHandsBackTheProcessAndItsId) {
    DWORD pid = 0;
    // The optional last argument receives the new process's id, which must match GetProcessId of
    // the handle.
    utility::UniqueHandle handle(process::create(binPath(L"exit_with.exe"), L"7", false, &pid));
    ASSERT_TRUE(handle);
    EXPECT_EQ(GetProcessId(handle.get()), pid);
    ASSERT_EQ(WaitForSingleObject(handle.get(), 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(handle.get(), &code);
    // The exit code is the number passed as the argument.
    EXPECT_EQ(code, 7u);
}
