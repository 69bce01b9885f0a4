#include <gtest/gtest.h>

#include "support/test_support.h"
#include "utility/process.h"
#include "utility/unique_any.h"

using namespace testing_support;
namespace process = utility::process;

TEST(Process, CommandLineQuotesTheFileAndAppendsParamsVerbatim) {
    EXPECT_EQ(process::buildCommandLine(L"C:\\a b\\x.exe", L""), L"\"C:\\a b\\x.exe\"");
    EXPECT_EQ(process::buildCommandLine(L"taskkill", L"/F /IM devida.exe /T"),
              L"\"taskkill\" /F /IM devida.exe /T");
    EXPECT_EQ(process::buildCommandLine(L"x", L"-path=\"D:\\a b\\\""), L"\"x\" -path=\"D:\\a b\\\"");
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
    EXPECT_TRUE(log.contains(L"createProcess failed!!! lastError = 2"));
    EXPECT_TRUE(log.contains(L"execute failed!!! last error = "));

    EXPECT_FALSE(process::shell(L"Z:\\nowhere\\missing.exe", L"", false, false));
    EXPECT_TRUE(log.contains(L"shellEx failed!!! lastError = "));
}

TEST(Process, CreateHandsBackTheProcessAndItsId) {
    DWORD pid = 0;
    utility::UniqueHandle handle(process::create(binPath(L"exit_with.exe"), L"7", false, &pid));
    ASSERT_TRUE(handle);
    EXPECT_EQ(GetProcessId(handle.get()), pid);
    ASSERT_EQ(WaitForSingleObject(handle.get(), 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(handle.get(), &code);
    EXPECT_EQ(code, 7u);
}
