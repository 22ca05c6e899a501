#pragma once
// --help and --version in the GNU form, shared by the programs: the answer goes
// to standard output and the program exits 0, before it opens a window, takes a
// lock or reads any settings.

namespace tools {

enum class InfoRequest { None, Help, Version };

// The first "--help" (or "-h") or "--version" among the arguments, up to a
// lone "--"; None when there is neither.
InfoRequest FindInfoRequest(int argc, char** argv);

// "<program> (SvAssistant) <version>" and the copyright line.
void PrintVersion(const char* program);

} // namespace tools
