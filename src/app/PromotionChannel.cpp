/*
 * Records a chosen promotion channel and the local time of the choice under the current user's
 * registry key, writing on background threads chained so that the last call's value is the one
 * that remains. ParseChannel and ChannelOf read a channel number out of a JSON record.
 */
#include "app/PromotionChannel.h"

#include "diag/Log.h"
#include "platform/Settings.h"
#include "platform/ThreadSignalStack.h"
#include "service/Report.h"
#include "support/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace app {

namespace {

const wchar_t* const kRegKey = L"Software\\svassistant";

} // namespace

CPromotionChannel::~CPromotionChannel()
{
    // Blocks until every chained write has finished.
    Wait();
}

void CPromotionChannel::Record(int nChannel)
{
    // The mutex guards only the hand-off of m_worker between Record and Wait.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each worker first waits for the one before it, so that the last choice
    // is the one that stays, without holding the caller.
    m_worker = std::thread([previous = std::move(m_worker), nChannel]() mutable {
        platform::ThreadSignalStack::EnsureForThisThread();
        if (previous.joinable())
            previous.join();
        // Runs only after every earlier worker has finished.
        RecordNow(nChannel);
    });
}

void CPromotionChannel::Wait()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The thread is taken out under the lock and joined outside it, so a Record made during
        // the join starts a new chain instead of waiting.
        worker = std::move(m_worker);
    }
    if (worker.joinable())
        worker.join();
}

bool CPromotionChannel::RecordNow(int nChannel)
{
    const std::string time = service::LocalTimeText();
    // The channel is stored as a DWORD, so a negative channel is saved as its unsigned value.
    const bool channel = platform::Settings::SetValue(platform::HKEY_CURRENT_USER, kRegKey, L"channel",
                                                      platform::RegValue::Dword(static_cast<platform::DWORD>(nChannel)));
    const bool stamped = util::WriteRegString(platform::HKEY_CURRENT_USER, kRegKey, L"channel_time",
                                              util::MultiByteToWide(time, util::CP_UTF8).c_str());
    SVLOG("PromotionChannel record nChannel=%d time=%s stored=%d", nChannel, time.c_str(), channel && stamped ? 1 : 0);
    // True only when both the channel and its time were stored.
    return channel && stamped;
}

bool CPromotionChannel::ParseChannel(const std::string& text, int* out)
{
    // The first character must be '-' or a digit, so leading spaces or a '+' are refused.
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed and fit an int: "12" gives 12, while "12a" or "99999999999"
    // fail. On failure *out is left untouched.
    if (errno != 0 || *end != '\0' || end == text.c_str() || value < INT_MIN || value > INT_MAX)
        return false;
    *out = static_cast<int>(value);
    return true;
}

int CPromotionChannel::ChannelOf(const jsondata::Data& record)
{
    bool lead = false;
    // Any record whose "lead" is not a true boolean gives channel 0.
    if (!record.GetBool("lead", &lead) || !lead)
        return 0;
    int channel = 0;
    if (record.GetInt("lead_channel", &channel))
        return channel;
    std::string text;
    // "lead_channel" may be an integer or a numeric string; anything else gives 0.
    if (record.GetString("lead_channel", &text) && ParseChannel(text, &channel))
        return channel;
    return 0;
}

} // namespace app
