// svtool crash-read DUMP: a crash dump in words, for support staff.

#include "CommandRegistry.h"
#include "CrashSymbolizer.h"
#include "diag/CrashDumpReader.h"

#include <cstdio>

namespace {

// Each backtrace line starts with its index left-aligned in two columns and the address as 16 hex
// digits. The function+offset, file:line and module parts are added only when the symbolizer
// filled them in, so an unresolved frame shows just its address.
void PrintFrame(size_t index, uint64_t address, const svtool::SymbolInfo& symbol)
{
    std::printf("  #%-2zu 0x%016llx", index, static_cast<unsigned long long>(address));
    if (!symbol.function.empty())
        std::printf(" in %s+0x%llx", symbol.function.c_str(), static_cast<unsigned long long>(symbol.offset));
    if (!symbol.file.empty())
        std::printf(" at %s:%d", symbol.file.c_str(), symbol.line);
    if (!symbol.module.empty())
        std::printf(" (%s)", symbol.module.c_str());
    std::printf("\n");
}

int RunCrashRead(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return svtool::Fail("usage: svtool crash-read DUMP");
    core_crash::CrashDump dump;
    std::string error;
    // When loading fails, the reader's own error text is printed as it stands, and the command
    // exits through Fail.
    if (!core_crash::CrashDumpReader::Load(args[0], dump, error))
        return svtool::Fail(error);

    std::printf("program:        %s (version %s)\n", dump.Field("program").c_str(), dump.Field("version").c_str());
    std::printf("time:           %s\n", dump.Field("time").c_str());
    std::printf("process:        %s, thread %s\n", dump.Field("pid").c_str(), dump.Field("tid").c_str());
    std::printf("signal:         %s (code %s)\n", dump.Field("signal").c_str(), dump.Field("code").c_str());
    std::printf("exception code: %s\n", dump.Field("exception-code").c_str());
    std::printf("fault address:  %s\n", dump.Field("fault-address").c_str());
    // A dump whose complete flag is false is still printed in full, with this note added.
    if (!dump.complete)
        std::printf("note:           the dump is incomplete (the handler was cut short)\n");

    // The symbolizer is built from the memory maps saved in the dump. The local build id is looked
    // up for the program path recorded there. The warning appears only when the dump carries a
    // build id and the local one differs. A local id that cannot be found also counts as different
    // and is shown as "unknown".
    const svtool::CrashSymbolizer symbols(dump.maps);
    const std::string dumpedId = dump.Field("build-id");
    const std::string localId = symbols.BuildIdOf(dump.Field("program"));
    if (!dumpedId.empty() && localId != dumpedId)
        std::printf("warning:        this machine's %s is another build (build id %s, dump %s): names may be wrong\n",
                    dump.Field("program").c_str(), localId.empty() ? "unknown" : localId.c_str(), dumpedId.c_str());

    std::printf("backtrace:\n");
    for (size_t i = 0; i < dump.backtrace.size(); ++i)
        PrintFrame(i, dump.backtrace[i], symbols.Lookup(dump.backtrace[i], i > 0));
    return 0;
}

} // namespace

SVTOOL_COMMAND("crash-read", "crash-read DUMP   print a crash dump: signal, code, fault address, named backtrace",
               RunCrashRead);
