#pragma once
// Reads a crash dump written by the crash handler (format in
// docs/crash-handling.md) back into its parts, for `svtool crash-read` and the
// tests.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace core_crash {

struct CrashDump {
    std::map<std::string, std::string> fields;  // "program", "signal", "tid", ...
    std::vector<std::pair<std::string, uint64_t>> registers;
    std::vector<uint64_t> backtrace;            // crash address first
    uint64_t stackStart = 0;
    std::string stack;                          // raw bytes from stackStart
    std::string maps;                           // /proc/self/maps of the process
    bool complete = false;                      // the closing "end" was there

    std::string Field(const std::string& name) const;
    // The number that starts a field ("11 SIGSEGV" gives 11); `fallback` when
    // the field is missing or not a number.
    long long Number(const std::string& name, long long fallback = -1) const;
};

class CrashDumpReader {
public:
    // False with a reason when the text is no dump of ours at all; a dump cut
    // short is read as far as it goes (complete stays false).
    static bool Parse(const std::string& content, CrashDump& dump, std::string& error);
    static bool Load(const std::string& path, CrashDump& dump, std::string& error);
};

} // namespace core_crash
