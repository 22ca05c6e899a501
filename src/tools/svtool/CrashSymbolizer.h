#pragma once
// Turns the addresses of a crash dump into function names and source lines
// with elfutils' libdw. The modules are the files named in the dump's memory
// map, read from this machine: the dump must come from the same build.

#include <cstdint>
#include <string>

struct Dwfl;

namespace svtool {

struct SymbolInfo {
    std::string module;     // file name of the program or library
    std::string function;   // demangled; empty when unknown
    uint64_t offset = 0;    // from the function's start
    std::string file;       // source file, empty without debug information
    int line = 0;
};

class CrashSymbolizer {
public:
    // `maps` is the text of /proc/<pid>/maps the dump carries.
    explicit CrashSymbolizer(const std::string& maps);
    ~CrashSymbolizer();
    CrashSymbolizer(const CrashSymbolizer&) = delete;
    CrashSymbolizer& operator=(const CrashSymbolizer&) = delete;

    // `isReturnAddress`: the address follows a call, so the call itself (one
    // byte before) is what gets named.
    SymbolInfo Lookup(uint64_t address, bool isReturnAddress) const;
    // The build id of the module loaded from `path`, in hexadecimal.
    std::string BuildIdOf(const std::string& path) const;

private:
    Dwfl* m_dwfl = nullptr;
};

} // namespace svtool
