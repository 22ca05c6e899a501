// Platform log lines reach the installed sink, or stderr without one.

#include "platform/PlatformLog.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// Capture writes these; the second test clears g_message so it can show that no sink call happens
// while no sink is installed.
std::string g_file;
std::string g_message;

void Capture(const char* file, const char* message)
{
    g_file = file;
    g_message = message;
}

TEST(PlatformLogTest, SinkReceivesTheFormattedLineAndTheCallersFile)
{
    // The sink is removed straight after the call, so later tests take the stderr path.
    SetPlatformLogSink(&Capture);
    const std::string longText(5000, 'x');   // longer than any fixed buffer would be
    // The formatted line must arrive whole, 23 characters of "SettingsStore hive: 42 " plus the
    // 5000 'x'. The file argument must pass through unchanged.
    PlatformLog("src/platform/Example.cpp", "SettingsStore %s: %d %s", "hive", 42, longText.c_str());
    SetPlatformLogSink(nullptr);

    EXPECT_EQ(g_file, "src/platform/Example.cpp");
    EXPECT_EQ(g_message, "SettingsStore hive: 42 " + longText);
}

TEST(PlatformLogTest, WithoutSinkLinesGoToStderrWithThePrefix)
{
    SetPlatformLogSink(nullptr);
    g_message.clear();
    testing::internal::CaptureStderr();
    PlatformLog(__FILE__, "spawn of %s failed", "7z");
    // Without a sink the line gains the "svassistant: " prefix and a trailing newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "svassistant: spawn of 7z failed\n");
    EXPECT_TRUE(g_message.empty());
}

} // namespace
