// Test runner for the shell tests; the program's resources are linked into this executable.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include "TestWindow.h"

#include <cstdio>

namespace {

// Each test case and subcase as it begins, with the seconds since the start, so that a run that
// stops at its time limit shows where it stood.
struct Progress : doctest::IReporter {
    explicit Progress(const doctest::ContextOptions&) : start(GetTickCount()) { }
    void Line(const char* kind, const char* name)
    {
        std::printf("[%6.1f s] %s %s\n", (GetTickCount() - start) / 1000.0, kind, name);
        std::fflush(stdout);
    }
    void test_case_start(const doctest::TestCaseData& data) override { Line("case", data.m_name); }
    void subcase_start(const doctest::SubcaseSignature& signature) override
    {
        Line("  subcase", signature.m_name.c_str());
    }
    void report_query(const doctest::QueryData&) override { }
    void test_run_start() override { }
    void test_run_end(const doctest::TestRunStats&) override { }
    void test_case_reenter(const doctest::TestCaseData&) override { }
    void test_case_end(const doctest::CurrentTestCaseStats&) override { }
    void test_case_exception(const doctest::TestCaseException&) override { }
    void subcase_end() override { }
    void log_assert(const doctest::AssertData&) override { }
    void log_message(const doctest::MessageData&) override { }
    void test_case_skipped(const doctest::TestCaseData&) override { }
    DWORD start;
};

}  // namespace

DOCTEST_REGISTER_LISTENER("progress", 1, Progress);

// The program's state, as wWinMain has it, and the module with the program's resources.
CMainWindow g_app;
HINSTANCE g_module = GetModuleHandleW(nullptr);

int main(int argc, char** argv)
{
    doctest::Context context(argc, argv);
    return context.run();
}
