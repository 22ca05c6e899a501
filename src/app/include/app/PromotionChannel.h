#pragma once
// The promotion channel: when an install record says the user came through a
// promotion ("lead" true, "lead_channel" not 0), the channel number and the time
// it was chosen are kept under HKCU Software\svassistant\ as "channel"
// (REG_DWORD) and "channel_time" (REG_SZ, local "YYYY-MM-DD HH:MM:SS"), written
// on a worker thread so that the settings lock never holds the UI thread, and
// logged. Nothing is sent anywhere: there is no endpoint for it.

#include "support/jsondata/Data.h"

#include <mutex>
#include <string>
#include <thread>

namespace app {

class CPromotionChannel {
public:
    CPromotionChannel() = default;
    // Waits for the writes still running, so none is cut off at exit.
    ~CPromotionChannel();
    CPromotionChannel(const CPromotionChannel&) = delete;
    CPromotionChannel& operator=(const CPromotionChannel&) = delete;

    // Records nChannel and the current time on a worker thread; returns at once.
    // Records are written in the order they were made.
    void Record(int nChannel);
    // Blocks until every Record made so far has been written.
    void Wait();

    // The worker's work: writes both values and logs them; true when both were stored.
    static bool RecordNow(int nChannel);
    // The channel of an install record: "lead_channel" (a JSON integer, or text
    // holding a decimal number) when "lead" is true; 0 otherwise, and for text
    // that is not a whole decimal number within int.
    static int ChannelOf(const jsondata::Data& record);
    // A whole decimal number within int ("42", "-3", " 7" is refused); false otherwise.
    static bool ParseChannel(const std::string& text, int* out);

private:
    std::mutex m_mutex;
    std::thread m_worker;   // the latest; it joins the one before it
};

} // namespace app
