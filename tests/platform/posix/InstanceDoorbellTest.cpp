// The running instance's doorbell: a ring reaches the listening window as a
// posted message and is answered; with nobody listening, or a bell left by an
// instance that ended, a ring is not heard; a new first instance takes over a
// bell left behind.

#include "platform/EventLoop.h"
#include "platform/InstanceDoorbell.h"
#include "common/PumpUntil.h"
#include "common/ScopedEnv.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr platform::UINT kComeForward = platform::WM_USER + 41;
int g_rings = 0;

class InstanceDoorbellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rings = 0;
        m_window = platform::CreateWindowHandle(
            [](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
                if (message == kComeForward)
                    ++g_rings;
                return 0;
            });
    }
    void TearDown() override { platform::DestroyWindow(m_window); }

    // A later start rings from a thread of its own while this thread runs its loop.
    bool RingFromAnotherStart() const
    {
        auto heard = std::async(std::launch::async, [] { return platform::InstanceDoorbell("app").Ring(); });
        svtest::PumpUntil([&] { return heard.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return heard.get();
    }

    svtest::TempFolder m_run;
    svtest::ScopedEnv m_runtimeDir{"XDG_RUNTIME_DIR", (m_run.Path() + "/").c_str()};
    platform::HWND m_window = nullptr;
};

TEST_F(InstanceDoorbellTest, EachRingReachesTheListeningWindowAndIsAnswered)
{
    platform::InstanceDoorbell first("app");
    ASSERT_TRUE(first.Listen(m_window, kComeForward));
    EXPECT_EQ(first.Place(), m_run.Path() + "/app.bell");
    for (int ring = 1; ring <= 2; ++ring) {
        EXPECT_TRUE(RingFromAnotherStart()) << "ring " << ring;
        EXPECT_TRUE(svtest::PumpUntil([&] { return g_rings == ring; })) << "ring " << ring;
    }
    platform::InstanceDoorbell other("other-app");
    EXPECT_FALSE(other.Ring()) << "a bell of another name rang";
}

TEST_F(InstanceDoorbellTest, NobodyListeningIsNotHeard)
{
    EXPECT_FALSE(RingFromAnotherStart()) << "no bell at all";

    // A bell whose instance ended without tidying up: the socket file stays, nobody listens.
    {
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string place = m_run.Path() + "/app.bell";
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", place.c_str());
        ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(left);
    }
    EXPECT_FALSE(RingFromAnotherStart()) << "a bell left behind";

    platform::InstanceDoorbell first("app");
    ASSERT_TRUE(first.Listen(m_window, kComeForward)) << "the new first instance cannot take over the bell";
    EXPECT_TRUE(RingFromAnotherStart());
    first.StopListening();
    EXPECT_FALSE(std::filesystem::exists(first.Place()));
    EXPECT_FALSE(RingFromAnotherStart()) << "heard after it stopped listening";
    EXPECT_TRUE(svtest::DeliverPosted());
    EXPECT_EQ(g_rings, 1);
}

} // namespace
