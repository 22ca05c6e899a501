/*
 * Resolves crash addresses against the modules listed in a process memory map, using elfutils'
 * libdwfl. The constructor reports the map's modules into one Dwfl session, and Lookup and
 * BuildIdOf then query that same session. If dwfl_begin fails, m_dwfl stays null and every query
 * returns an empty result. Demangle, BaseName and FindBuildId are local helpers that shape what
 * the queries return.
 */
#include "CrashSymbolizer.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <memory>

namespace svtool {

namespace {

// Uses libdwfl's stock helpers to open module files, locate their debug information and assign
// section addresses.
const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    dwfl_offline_section_address,
    nullptr,
};

// __cxa_demangle returns a malloc'd buffer, freed by the unique_ptr; any nonzero status, such as
// for a plain C symbol, keeps the raw name.
std::string Demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// A null path gives an empty string; "/usr/lib/libm.so.6" gives "libm.so.6", and a path with no
// slash is returned whole.
std::string BaseName(const char* path)
{
    const std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

struct BuildIdSearch {
    std::string path;
    std::string id;
};

// dwfl_getmodules callback: modules whose name differs from the wanted path are skipped with
// DWARF_CB_OK, and the first match ends the walk with DWARF_CB_ABORT. Each id byte becomes two
// lowercase hex digits, so a 20-byte id gives 40 characters; a zero or negative length leaves the
// id empty.
int FindBuildId(Dwfl_Module* module, void**, const char* name, Dwarf_Addr, void* arg)
{
    auto* search = static_cast<BuildIdSearch*>(arg);
    if (!name || search->path != name)
        return DWARF_CB_OK;
    // The id is read from the file, which is opened on first need.
    Dwarf_Addr bias = 0;
    dwfl_module_getelf(module, &bias);
    const unsigned char* bits = nullptr;
    GElf_Addr vaddr = 0;
    const int length = dwfl_module_build_id(module, &bits, &vaddr);
    char hex[3];
    for (int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", bits[i]);
        search->id += hex;
    }
    return DWARF_CB_ABORT;
}

} // namespace

CrashSymbolizer::CrashSymbolizer(const std::string& maps)
{
    m_dwfl = dwfl_begin(&kCallbacks);
    if (!m_dwfl)
        return;
    // fmemopen needs a writable buffer, so the const map text is copied; the copy outlives the
    // stream, which is closed before the constructor returns.
    std::string text = maps;
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    // The begin/end pair brackets module reporting; if fmemopen fails, the pair still runs with
    // nothing reported, so every later lookup finds no module.
    dwfl_report_begin(m_dwfl);
    if (stream) {
        dwfl_linux_proc_maps_report(m_dwfl, stream);
        std::fclose(stream);
    }
    dwfl_report_end(m_dwfl, nullptr, nullptr);
}

CrashSymbolizer::~CrashSymbolizer()
{
    if (m_dwfl)
        dwfl_end(m_dwfl);
}

SymbolInfo CrashSymbolizer::Lookup(uint64_t address, bool isReturnAddress) const
{
    SymbolInfo info;
    if (!m_dwfl)
        return info;
    // A return address points past its call, so one is subtracted to land inside the call
    // instruction, e.g. 0x401005 becomes 0x401004; address 0 is left as is.
    const Dwarf_Addr pc = isReturnAddress && address > 0 ? address - 1 : address;
    Dwfl_Module* module = dwfl_addrmodule(m_dwfl, pc);
    if (!module)
        return info;
    const char* moduleName = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    info.module = BaseName(moduleName);

    // The function name and offset are filled only when a symbol covers pc, and the file and line
    // only when the module has line information.
    GElf_Off offset = 0;
    GElf_Sym symbol {};
    const char* name = dwfl_module_addrinfo(module, pc, &offset, &symbol, nullptr, nullptr, nullptr);
    if (name) {
        info.function = Demangle(name);
        info.offset = offset;
    }
    if (Dwfl_Line* line = dwfl_module_getsrc(module, pc)) {
        int lineNumber = 0;
        const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
        if (file) {
            info.file = file;
            info.line = lineNumber;
        }
    }
    return info;
}

std::string CrashSymbolizer::BuildIdOf(const std::string& path) const
{
    BuildIdSearch search {path, {}};
    if (m_dwfl)
        dwfl_getmodules(m_dwfl, &FindBuildId, &search, 0);
    return search.id;
}

} // namespace svtool
