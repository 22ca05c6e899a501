// The promotion channel: values written from the worker, and the channel read
// from an install record.

#include "app/PromotionChannel.h"
#include "common/IsolatedEnvironment.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <regex>

using app::CPromotionChannel;

namespace {

// Checks that CPromotionChannel writes the channel number and the time it was recorded under
// HKEY_CURRENT_USER\Software\svassistant from a worker, and how ChannelOf reads a channel from a
// JSON install record. The isolated environment is a global so it is in place before either test
// touches settings. Stored reads one named value back and is empty when the value is absent.
svtest::IsolatedEnvironment g_environment;

std::optional<platform::RegValue> Stored(const wchar_t* name)
{
    return platform::Settings::GetValue(platform::HKEY_CURRENT_USER, L"Software\\svassistant", name);
}

} // namespace

TEST(PromotionChannel, RecordWritesTheChannelAndItsTimeFromTheWorker)
{
    {
        CPromotionChannel channel;
        channel.Record(17);
        channel.Record(42);   // the later choice wins
        // Wait blocks until the worker has written. The object is then destroyed before the values
        // are read back.
        channel.Wait();
    }
    const auto number = Stored(L"channel");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->type, platform::REG_DWORD);
    EXPECT_EQ(number->dword, 42u);
    const auto time = Stored(L"channel_time");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->type, platform::REG_SZ);
    const std::string text(time->text.begin(), time->text.end());
    // The time is stored as text in the form YYYY-MM-DD hh:mm:ss.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << text;
}

TEST(PromotionChannel, TheChannelComesFromLeadChannelOnlyWhenLeadIsTrue)
{
    // "lead" must be true. "lead_channel" may be a number or a string holding a whole integer,
    // sign included. Trailing text, a leading space, a value beyond a 32-bit int such as
    // 99999999999, and an empty string all give 0.
    const std::pair<const char*, int> cases[] = {
        {R"({"lead": true, "lead_channel": 12})", 12},
        {R"({"lead": true, "lead_channel": "305"})", 305},
        {R"({"lead": true, "lead_channel": "-4"})", -4},
        {R"({"lead": false, "lead_channel": 12})", 0},
        {R"({"lead_channel": 12})", 0},
        {R"({"lead": true})", 0},
        {R"({"lead": true, "lead_channel": "12abc"})", 0},
        {R"({"lead": true, "lead_channel": " 12"})", 0},
        {R"({"lead": true, "lead_channel": "99999999999"})", 0},
        {R"({"lead": true, "lead_channel": ""})", 0},
    };
    for (const auto& [text, expected] : cases) {
        jsondata::Data record;
        ASSERT_TRUE(record.Deserialize(text)) << text;
        EXPECT_EQ(CPromotionChannel::ChannelOf(record), expected) << text;
    }
}
