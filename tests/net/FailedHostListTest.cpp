/*
 * Checks CFailedHostList: how a URL is reduced to a lowercased scheme-plus-authority key, how long
 * an added host stays listed, the cap on entries and what happens to an entry stamped later than
 * the current clock. Each list is built from a FakeClock, so a test moves time by changing its now
 * value instead of waiting.
 */
#include "net/CFailedHostList.h"

#include <gtest/gtest.h>

using basic_net::CFailedHostList;

namespace {

// Starts well above zero so that one test can step the clock back by 10000 without wrapping the
// unsigned value.
struct FakeClock {
    uint64_t now = 1000000;
    CFailedHostList::Clock Fn()
    {
        // The lambda captures this, so the FakeClock must outlive any list built from it.
        return [this] { return now; };
    }
};

} // namespace

TEST(FailedHostListTest, HostKeyIsSchemeAndAuthority)
{
    struct Case {
        const char* url;
        const char* key;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8008/v2/config", "http://127.0.0.1:8008/"},
        {"HTTP://Example.COM/a?b=/c", "http://example.com/"},
        {"https://host:1", "https://host:1/"},
        {"http://host:1?x", "http://host:1/"},
        {"no-scheme/path", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFailedHostList::HostKey(c.url), c.key) << c.url;
}

TEST(FailedHostListTest, MatchesTheSameHostForThreeSecondsIgnoringCase)
{
    FakeClock clock;
    CFailedHostList list(clock.Fn());
    list.Add("http://127.0.0.1:9/first");

    EXPECT_TRUE(list.Contains("HTTP://127.0.0.1:9/other/path"));
    EXPECT_FALSE(list.Contains("http://127.0.0.1:99/first"));  // a longer port is another host
    EXPECT_FALSE(list.Contains("https://127.0.0.1:9/first"));

    clock.now += 2999;
    EXPECT_TRUE(list.Contains("http://127.0.0.1:9/"));
    clock.now += 1;
    // Exactly 3000 units after Add the entry has lapsed: the lookup reports it missing and Size
    // shows it has been removed.
    EXPECT_FALSE(list.Contains("http://127.0.0.1:9/"));
    EXPECT_EQ(list.Size(), 0u);
}

TEST(FailedHostListTest, KeepsAtMostSixEntriesDroppingTheOldest)
{
    FakeClock clock;
    CFailedHostList list(clock.Fn());
    // Eight hosts go in and six stay, so ports 1 and 2, the two oldest, are gone.
    for (int port = 1; port <= 8; ++port)
        list.Add("http://h:" + std::to_string(port) + "/");
    EXPECT_EQ(list.Size(), 6u);
    EXPECT_FALSE(list.Contains("http://h:2/"));
    EXPECT_TRUE(list.Contains("http://h:3/"));
    EXPECT_TRUE(list.Contains("http://h:8/"));
}

TEST(FailedHostListTest, EntryFromAClockThatWentBackIsDropped)
{
    FakeClock clock;
    CFailedHostList list(clock.Fn());
    list.Add("http://h:1/");
    // The entry now appears to date from the future, and the list treats that as expired.
    clock.now -= 10000;
    EXPECT_FALSE(list.Contains("http://h:1/"));
}
