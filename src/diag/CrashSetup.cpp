/*
 * Gathers at installation what the crash handler needs: the program's path, title, version, GNU
 * build id, dump folder, reporter locations and UTC offset, all in one CrashSetup value.
 * FromRunningProgram drives the helpers in order, with later steps using earlier results. The
 * build id is read from the program's own loaded note segments through dl_iterate_phdr.
 */
#include "CrashSetup.h"

#include "CrashClock.h"
#include "support/SysUtils.h"

#include "platform/KnownFolders.h"

#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace core_crash {

namespace {

std::string Narrow(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

std::string WithoutDots(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c != '.')
            digits += c;
    return digits;
}

// The first folder on PATH that holds an executable of that name.
std::string FolderOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string list = path;
    size_t start = 0;
    // Using <= lets a trailing colon produce one last empty entry, which is then skipped.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        // Only absolute folders are tried, so relative PATH entries are ignored.
        if (!folder.empty() && folder[0] == '/') {
            if (folder.back() != '/')
                folder += '/';
            if (access((folder + name).c_str(), X_OK) == 0)
                return folder;
        }
        start = end + 1;
    }
    return {};
}

int FindBuildIdNote(dl_phdr_info* info, size_t, void* data)
{
    // The first object reported is the program itself.
    auto* out = static_cast<std::string*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const char* note = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        const char* end = note + header.p_memsz;
        while (note + sizeof(ElfW(Nhdr)) <= end) {
            const auto* entry = reinterpret_cast<const ElfW(Nhdr)*>(note);
            const char* name = note + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to four bytes: a name size of 4 ("GNU" and its
            // NUL) puts the descriptor right after it.
            const char* desc = name + ((entry->n_namesz + 3) & ~3u);
            if (entry->n_type == NT_GNU_BUILD_ID && entry->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                desc + entry->n_descsz <= end) {
                static const char kDigits[] = "0123456789abcdef";
                // Each byte gives two lowercase digits, high nibble first, so a 20-byte id gives
                // 40 characters.
                for (unsigned b = 0; b < entry->n_descsz; ++b) {
                    const unsigned char byte = static_cast<unsigned char>(desc[b]);
                    *out += kDigits[byte >> 4];
                    *out += kDigits[byte & 0xF];
                }
                return 1;
            }
            note = desc + ((entry->n_descsz + 3) & ~3u);
        }
    }
    // Returning nonzero stops the search after the first object whether or not a note was found,
    // so libraries are never searched.
    return 1;
}

} // namespace

std::string CrashSetup::ReporterDirFor(const std::string& appDir, const std::string& title)
{
    return title == kTestNetworkTitle ? appDir + kTestNetworkReporterDir : appDir;
}

std::string CrashSetup::RunningBuildId()
{
    std::string id;
    dl_iterate_phdr(&FindBuildIdNote, &id);
    return id;
}

CrashSetup CrashSetup::FromRunningProgram()
{
    CrashSetup setup;
    setup.program = platform::ModulePath();
    const std::wstring module = util::MultiByteToWide(setup.program, util::CP_UTF8);
    setup.title = Narrow(util::GetFileTitle(module));
    std::wstring fileVersion;
    std::wstring productVersion;
    // Without version information fileVersion stays empty, and so does versionDigits.
    if (util::GetFileVersions(module.c_str(), fileVersion, productVersion))
        setup.fileVersion = Narrow(fileVersion);
    setup.versionDigits = WithoutDots(setup.fileVersion);
    setup.buildId = RunningBuildId();
    setup.dumpFolder = Narrow(util::GetAppDataDir(L"Bugreport"));

    setup.reporterDir = ReporterDirFor(Narrow(util::GetAppDir()), setup.title);
    setup.reporterPath = setup.reporterDir + kReporterName;
    // The PATH fallback is kept separately; both of its fields stay empty when no executable is
    // found there.
    setup.pathReporterDir = FolderOnPath(kReporterName);
    if (!setup.pathReporterDir.empty())
        setup.pathReporterPath = setup.pathReporterDir + kReporterName;
    setup.utcOffset = CrashClock::CurrentUtcOffset();
    return setup;
}

} // namespace core_crash
