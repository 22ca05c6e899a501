/*
 * Tracks a transfer's speed and duration from millisecond timestamps and byte counts the caller
 * passes in. Start sets the baseline, TakeReport updates a smoothed speed at most once per report
 * interval, and every speed is clamped into int32_t.
 */
#include "net/CTransferMeter.h"

#include <algorithm>
#include <limits>

namespace basic_net {

void CTransferMeter::Start(int64_t nowMs, int64_t baseBytes)
{
    m_startMs = nowMs;
    m_lastReportMs = nowMs;
    m_lastReportBytes = baseBytes;
    m_speed = 0;
}

static int32_t ClampSpeed(double speed)
{
    if (speed <= 0)
        return 0;
    return static_cast<int32_t>(std::min<double>(speed, std::numeric_limits<int32_t>::max()));
}

bool CTransferMeter::TakeReport(int64_t nowMs, int64_t bytesNow)
{
    int64_t sinceLast = nowMs - m_lastReportMs;
    if (sinceLast <= kReportIntervalMs)
        return false;
    double delta = static_cast<double>(bytesNow - m_lastReportBytes);
    // Half this interval's bytes-per-second rate plus half the previous speed. For example, 1,000
    // bytes over 1,000 ms from speed 0 gives 500, and the same again gives 750.
    m_speed = ClampSpeed(delta * 500.0 / static_cast<double>(sinceLast) + m_speed * 0.5);
    m_lastReportMs = nowMs;
    m_lastReportBytes = bytesNow;
    return true;
}

int64_t CTransferMeter::Elapsed(int64_t nowMs) const
{
    int64_t elapsed = nowMs - m_startMs;
    return elapsed <= 0 ? 500 : elapsed;
}

int32_t CTransferMeter::AverageSpeed(uint64_t bytes, int64_t elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    return ClampSpeed(static_cast<double>(bytes) * 1000.0 / static_cast<double>(elapsedMs));
}

} // namespace basic_net
