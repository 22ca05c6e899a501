#pragma once
// Timing arithmetic of one transfer: when to report progress, the smoothed speed
// of a report, and the average speed of the finished transfer. Times are
// milliseconds from a monotonic clock, passed in so that the rules are testable.

#include <cstdint>

namespace basic_net {

class CTransferMeter {
public:
    static constexpr int64_t kReportIntervalMs = 1000;

    // baseBytes: what an earlier attempt already fetched; speed counts from there.
    void Start(int64_t nowMs, int64_t baseBytes = 0);

    // True when strictly more than a second passed since the previous report (or
    // the start). Then it also takes the report: the speed is half the speed since
    // the previous report plus half the previous speed.
    bool TakeReport(int64_t nowMs, int64_t bytesNow);
    int32_t Speed() const { return m_speed; }

    // Elapsed milliseconds; a measured 0 counts as 500.
    int64_t Elapsed(int64_t nowMs) const;
    // Bytes per second over elapsedMs, exact for transfers under a second and
    // clamped to the int32 range.
    static int32_t AverageSpeed(uint64_t bytes, int64_t elapsedMs);

private:
    int64_t m_startMs = 0;
    int64_t m_lastReportMs = 0;
    int64_t m_lastReportBytes = 0;
    int32_t m_speed = 0;
};

} // namespace basic_net
