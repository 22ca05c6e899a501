/*
 * Unpacks an archive with the external 7z tool on a detached worker thread and reports to a window
 * through posted messages. WM_EXTRACT_PROGRESS carries a percentage. WM_EXTRACT_RESULT carries 100
 * on success, or 0 with a failure kind and missing size packed into lParam. Before 7z starts, the
 * worker rejects command lines whose quoting would not split back into the expected arguments. It
 * also lists the archive with "7z l -slt" to compare the space it needs with the space free. After
 * a failed run, the kept tail of 7z's output is matched against known messages to name the
 * failure.
 */
#include "app/ExactImpl.h"
#include "platform/FolderProbe.h"

#include "diag/Log.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/EventLoop.h"
#include "platform/Job.h"
#include "platform/ThreadSignalStack.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Passed to the child as the pipe size hint.
constexpr size_t kPipeSizeHint = 0x80000;
// One byte of each read is kept free for the terminating zero that PumpOutput adds.
constexpr size_t kReadBufferSize = 16384;
// The tool's last words hold its error lines; older output is dropped.
constexpr size_t kKeptOutput = 16384;
// Sizes are counted in whole 4096-byte blocks when estimating disk use.
constexpr uint64_t kBlock = 4096;
// Missing bytes travel in KiB, so a message's lParam can hold them above the 8 failure bits.
constexpr uint64_t kDetailKiB = 1024;

namespace fs = std::filesystem;

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

// The line puts each value between quotes as it is. A value holding a double
// quote (or ending in a backslash, which escapes the closing quote) would end
// its argument early and hand the rest to the tool as switches of its own.
bool KeepsItsArguments(const std::wstring& commandLine, const std::wstring& strFile, const std::wstring& strDir,
                       const std::wstring& strPassword)
{
    // The exact argument vector BuildCommandLine is meant to produce; the password switch appears
    // only when a password is given.
    std::vector<std::string> expected = { "7z", "x", Utf8(strFile) };
    if (!strPassword.empty())
        expected.push_back("-p" + Utf8(strPassword));
    expected.push_back("-o" + Utf8(strDir));
    expected.insert(expected.end(), { "-bso0", "-bsp1", "-aoa" });
    return platform::CommandLine::Split(Utf8(commandLine)) == expected;
}

// The listing line, checked the same way before it runs.
bool ListKeepsItsArguments(const std::wstring& commandLine, const std::wstring& strFile,
                           const std::wstring& strPassword)
{
    std::vector<std::string> expected = { "7z", "l", "-slt", Utf8(strFile) };
    if (!strPassword.empty())
        expected.push_back("-p" + Utf8(strPassword));
    return platform::CommandLine::Split(Utf8(commandLine)) == expected;
}

// Whether a file can be made in the folder: a probe made and removed again.
bool CanWriteIn(const std::wstring& folder)
{
    return platform::FolderProbe::CanWriteIn(Utf8(folder));
}

uint64_t WholeBlocks(uint64_t bytes)
{
    // Rounds up to a block multiple. For example, 5000 gives (5000+4095)/4096 = 2 blocks, which is
    // 8192; 0 stays 0; 4096 stays 4096.
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

// Reads a decimal number as strtol would: leading white space and a sign, then
// digits up to the first other character. False when there are no digits.
bool ReadNumber(const std::string& text, int& value)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // Text that is empty, only spaces, only a sign or non-digits reads as no number, and value is
    // left unchanged.
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    long number = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        number = number * 10 + (text[pos] - '0');
        // Stops once the running value passes INT_MAX, so at most about ten digits are read and a
        // long cannot overflow.
        if (number > INT_MAX)
            return false;
        ++pos;
    }
    value = static_cast<int>(negative ? -number : number);
    return true;
}

void Post(platform::HWND hWnd, platform::UINT message, platform::WPARAM wParam)
{
    platform::PostMessage(hWnd, message, wParam, 0);
}

// Once we stop listening the tool may still print; reading on (and dropping it)
// keeps it from blocking on a full pipe while we wait for it to end.
void DrainOutput(platform::ChildProcess& tool, std::vector<char>& buffer)
{
    while (tool.Read(buffer.data(), buffer.size()) > 0) {
    }
}

void Keep(std::string& kept, const std::string& chunk)
{
    // Keeps only the last kKeptOutput bytes. For example, after 10000 bytes plus a 10000-byte
    // chunk, the first 3616 bytes are dropped.
    kept += chunk;
    if (kept.size() > kKeptOutput)
        kept.erase(0, kept.size() - kKeptOutput);
}

CExactImpl::ExtractOutcome Failed(platform::HWND hWnd, CExactImpl::ExtractOutcome outcome,
                                  const CExactImpl::ExtractDetail& detail)
{
    outcome.detail = detail;
    // wParam 0 marks failure, since success is posted with 100; the detail is packed into lParam
    // by PackDetail.
    platform::PostMessage(hWnd, WM_EXTRACT_RESULT, 0, CExactImpl::PackDetail(detail));
    return outcome;
}

// Before the tool runs: a folder it cannot write to, or too little room for
// what the archive holds, fails the run at once and leaves the archive as it is.
// An archive that cannot be listed is left to the tool, which then says why.
std::optional<CExactImpl::ExtractDetail> CheckRoom(const std::wstring& strFile, const std::wstring& strDir,
                                                   const std::wstring& strPassword)
{
    using Failure = CExactImpl::ExtractFailure;
    if (!CanWriteIn(strDir)) {
        SVLOGW(L"extractFileThread : cannot write in %s", strDir.c_str());
        return CExactImpl::ExtractDetail{Failure::CannotWrite, 0};
    }
    // Listing runs a second 7z process synchronously on this worker thread before the real
    // extraction.
    const auto entries = CExactImpl::ListArchive(strFile, strPassword);
    if (!entries) {
        SVLOGW(L"extractFileThread : %s cannot be listed, its size is not checked", strFile.c_str());
        return std::nullopt;
    }
    const uint64_t needed = CExactImpl::SpaceToUnpack(*entries, strDir);
    const uint64_t available = CExactImpl::FreeSpace(strDir);
    SVLOG("extractFileThread : unpacking needs %llu bytes, %llu free", static_cast<unsigned long long>(needed),
          static_cast<unsigned long long>(available));
    // The difference is the shortfall reported to the page, rounded up to whole KiB when packed.
    if (needed > available)
        return CExactImpl::ExtractDetail{Failure::NoSpace, needed - available};
    return std::nullopt;
}

// Reads the tool's output until it ends; posts progress and keeps the last of
// the text in kept. Returns the progress reached.
int PumpOutput(platform::HWND hWnd, platform::ChildProcess& tool, std::string& kept)
{
    int progress = 0;
    std::vector<char> buffer(kReadBufferSize);
    for (;;) {
        // Reads one byte short of the buffer so that the zero written below always fits.
        long got = tool.Read(buffer.data(), kReadBufferSize - 1);
        if (got == 0) {
            SVLOG("extractFileThread : Pipe closed, no more data to read");
            break;
        }
        if (got < 0) {
            SVLOG("extractFileThread : ReadFile failed with error code %d", tool.LastError());
            tool.CloseOutput();   // the tool must not block on a pipe nobody reads
            break;
        }
        buffer[static_cast<size_t>(got)] = '\0';
        // Constructing from data() stops at the first zero byte, so anything after it in the read
        // is neither kept nor parsed.
        std::string chunk(buffer.data());   // the tool's text ends at a zero byte
        SVLOG("extractFileThread : 7z output: %s", chunk.c_str());
        Keep(kept, chunk);
        CExactImpl::ChunkAction action = CExactImpl::ParseChunk(chunk, progress);
        if (action == CExactImpl::ChunkAction::Progress) {
            Post(hWnd, WM_EXTRACT_PROGRESS, static_cast<platform::WPARAM>(progress));
            SVLOG("extractFileThread : Progress %d%%", progress);
        } else if (action == CExactImpl::ChunkAction::Finished) {
            Post(hWnd, WM_EXTRACT_PROGRESS, 100);
            SVLOG("extractFileThread : Everything is Ok, set progress to 100%%");
            // After "Everything is Ok" the rest of the output is read and discarded instead of
            // parsed.
            DrainOutput(tool, buffer);
            break;
        }
    }
    return progress;
}

} // namespace

// Returns true once the worker is started, before any work is done. Everything else, including
// failures, reaches hWnd only as posted messages.
bool CExactImpl::DoExtract(HWND hWnd, HJOB hJob, const std::wstring& strFile, const std::wstring& strDir,
                           const std::wstring& strPassword)
{
    if (!util::IsFileExist(strFile.c_str()))
        return false;
    SVLOGW(L"DoExtract strFile:%s,strDir:%s", strFile.c_str(), strDir.c_str());
    // std::thread copies the strings into the thread, so the caller's strings may go away once
    // this returns.
    std::thread(extractFileThread, hWnd, hJob, strFile, strDir, strPassword).detach();
    return true;
}

std::wstring CExactImpl::BuildCommandLine(const std::wstring& strFile, const std::wstring& strDir,
                                          const std::wstring& strPassword)
{
    // For example, file a.7z, folder /d and no password give: 7z x "a.7z" -o"/d" -bso0 -bsp1 -aoa.
    // The closing quote of -o is appended in the line after the branch.
    std::wstring commandLine = L"7z x \"" + strFile + L"\"";
    if (!strPassword.empty())
        commandLine += L" -p\"" + strPassword + L"\" -o\"" + strDir;
    else
        commandLine += L" -o\"" + strDir;
    commandLine += L"\" -bso0 -bsp1 -aoa";
    return commandLine;
}

CExactImpl::ChunkAction CExactImpl::ParseChunk(const std::string& chunk, int& progress)
{
    // A chunk with no '%' only matters if it holds 7z's success line, which sets progress to 100
    // and ends the reading.
    size_t percent = chunk.find('%');
    if (percent == std::string::npos) {
        if (chunk.find("Everything is Ok") == std::string::npos)
            return ChunkAction::ReadOn;
        progress = 100;
        return ChunkAction::Finished;
    }
    // At least three characters must precede '%', since the number is read from exactly those
    // three.
    if (percent < 3)
        return ChunkAction::ReadOn;
    int number = 0;
    // For example, in "  45% 3 - a.txt" the '%' is at index 4, substr(1,3) is " 45", and progress
    // becomes 45. If no number is read, Progress is still returned with the previous value.
    if (ReadNumber(chunk.substr(percent - 3, 3), number))
        progress = number;
    return ChunkAction::Progress;
}

CExactImpl::ExtractOutcome CExactImpl::extractFileThread(HWND hWnd, HJOB hJob, std::wstring strFile,
                                                         std::wstring strDir, std::wstring strPassword)
{
    // Prepares the thread's signal stack before the worker does anything else.
    platform::ThreadSignalStack::EnsureForThisThread();
    ExtractOutcome outcome;
    // The tool is looked for beside the program, which is also where it runs.
    // The folder is the child's alone: this worker never changes the program's
    // current folder, which other threads rely on for relative paths.
    std::string appDir = Utf8(util::GetAppDir());

    std::wstring commandLine = BuildCommandLine(strFile, strDir, strPassword);
    // Runs before any process starts; a refused line is posted as failure Other.
    if (!KeepsItsArguments(commandLine, strFile, strDir, strPassword)) {
        SVLOGW(L"extractFileThread : refused, a path or password would leave its quotes: %s", commandLine.c_str());
        return Failed(hWnd, outcome, {ExtractFailure::Other, 0});
    }

    // CheckRoom gives a detail only when extraction must not start; a listing that fails does not
    // stop it.
    if (const auto refused = CheckRoom(strFile, strDir, strPassword)) {
        SVLOG("extractFileThread : not started, failure %d, %llu bytes missing", static_cast<int>(refused->failure),
              static_cast<unsigned long long>(refused->missingBytes));
        return Failed(hWnd, outcome, *refused);
    }

    platform::ChildOptions options;
    options.commandLine = Utf8(commandLine);
    options.output = platform::ChildOutput::Pipe;
    options.pipeSizeHint = kPipeSizeHint;
    // 7z is placed in the caller's job, which lets the job end it; the chat client launcher starts
    // its process without one.
    options.job = hJob;
    options.currentDir = appDir;
    SVLOGW(L"extractFileThread : CreateProcess start %s", commandLine.c_str());
    platform::ChildProcess tool;
    if (!tool.Start(options)) {
        if (tool.PipeFailed())
            SVLOG("extractFileThread : CreatePipe failed with error code %d", tool.LastError());
        else
            SVLOG("extractFileThread : CreateProcess failed with error code %d", tool.LastError());
        // The page would otherwise wait for a result that never comes.
        return Failed(hWnd, outcome, {ExtractFailure::NoTool, 0});
    }
    outcome.started = true;
    // A failed job assignment is only logged, and the extraction goes on.
    if (hJob && !tool.AssignedToJob())
        SVLOG("extractFileThread : AssignProcessToJobObject failed with error code %d", tool.LastError());

    std::string output;
    int progress = PumpOutput(hWnd, tool, output);

    int exitCode = 0;
    // The output is fully read before the wait, so 7z cannot stay blocked on a full pipe while it
    // is waited for.
    if (!tool.Wait(exitCode)) {
        SVLOG("extractFileThread : WaitForSingleObject failed with error code %d", tool.LastError());
        return Failed(hWnd, outcome, {ExtractFailure::Other, 0});
    }
    outcome.exitCode = exitCode;
    if (exitCode != 0) {
        SVLOG("extractFileThread : 7z failed with exit code %d", exitCode);
        // The failure kind is taken from the last kKeptOutput bytes of 7z's output.
        return Failed(hWnd, outcome, {ClassifyOutput(output), 0});
    }
    if (progress != 100)
        SVLOG("extractFileThread : Process completed successfully, set progress to 100%%");
    // Success is decided by exit code 0 alone, even when no "Everything is Ok" line was seen.
    Post(hWnd, WM_EXTRACT_RESULT, 100);
    SVLOG("extractFileThread : Extraction completed successfully");
    return outcome;
}

platform::LPARAM CExactImpl::PackDetail(const ExtractDetail& detail)
{
    // Bytes round up to KiB and sit above the low 8 bits, which hold the failure. For example,
    // 5000 bytes becomes 5 KiB (6023/1024), packed as 5<<8 | failure.
    const uint64_t kib = (detail.missingBytes + kDetailKiB - 1) / kDetailKiB;
    return static_cast<platform::LPARAM>((kib << 8) | (static_cast<uint64_t>(detail.failure) & 0xFF));
}

CExactImpl::ExtractDetail CExactImpl::DetailOf(platform::LPARAM lParam)
{
    const uint64_t bits = static_cast<uint64_t>(lParam);
    const uint64_t failure = bits & 0xFF;
    ExtractDetail detail;
    // Failure values above Other, which are not defined, are read as Other.
    detail.failure = failure <= static_cast<uint64_t>(ExtractFailure::Other) ? static_cast<ExtractFailure>(failure)
                                                                            : ExtractFailure::Other;
    // Decoding gives whole KiB. For example, 5 gives 5120 bytes, never fewer than were packed.
    detail.missingBytes = (bits >> 8) * kDetailKiB;
    return detail;
}

std::optional<std::vector<CExactImpl::ArchiveEntry>> CExactImpl::ListArchive(const std::wstring& strFile,
                                                                             const std::wstring& strPassword)
{
    std::wstring commandLine = L"7z l -slt \"" + strFile + L"\"";
    if (!strPassword.empty())
        commandLine += L" -p\"" + strPassword + L"\"";
    if (!ListKeepsItsArguments(commandLine, strFile, strPassword))
        return std::nullopt;
    platform::ChildOptions options;
    options.commandLine = Utf8(commandLine);
    options.output = platform::ChildOutput::Pipe;
    options.currentDir = Utf8(util::GetAppDir());
    platform::ChildProcess tool;
    if (!tool.Start(options))
        return std::nullopt;
    std::string text;
    std::vector<char> buffer(kReadBufferSize);
    // Reads until the pipe ends or fails, then waits; a nonzero exit or failed wait gives no
    // listing.
    for (long got; (got = tool.Read(buffer.data(), buffer.size())) > 0;)
        text.append(buffer.data(), static_cast<size_t>(got));
    int exitCode = -1;
    if (!tool.Wait(exitCode) || exitCode != 0)
        return std::nullopt;
    return ParseListing(text);
}

std::optional<std::vector<CExactImpl::ArchiveEntry>> CExactImpl::ParseListing(const std::string& text)
{
    // In 7z's -slt output, entries follow a "----------" line as "Key = value" lines. Each "Path"
    // line opens a new entry, and the keys after it fill that entry.
    std::istringstream lines(text);
    std::string line;
    bool inEntries = false;
    std::vector<ArchiveEntry> entries;
    auto value = [&](const char* key) -> std::optional<std::string> {
        const std::string prefix = std::string(key) + " = ";
        if (line.rfind(prefix, 0) != 0)
            return std::nullopt;
        return line.substr(prefix.size());
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inEntries) {
            // Lines before the separator are skipped; if it never appears the whole listing is
            // rejected.
            inEntries = line == "----------";
            continue;
        }
        if (auto path = value("Path")) {
            entries.push_back(ArchiveEntry{*path, 0, false});
        } else if (entries.empty()) {
            // Keys that come before the first Path belong to no entry and are ignored.
            continue;
        } else if (auto size = value("Size")) {
            // An empty or non-numeric Size counts as 0.
            entries.back().size = size->empty() ? 0 : std::strtoull(size->c_str(), nullptr, 10);
        } else if (auto folder = value("Folder")) {
            entries.back().folder = *folder == "+";
        } else if (auto attributes = value("Attributes")) {
            // Either Folder "+" or Attributes starting with 'D' marks a folder; once set, the flag
            // is never cleared.
            entries.back().folder = entries.back().folder || (!attributes->empty() && (*attributes)[0] == 'D');
        }
    }
    if (!inEntries)
        return std::nullopt;
    return entries;
}

uint64_t CExactImpl::SpaceToUnpack(const std::vector<ArchiveEntry>& entries, const std::wstring& strDir)
{
    // Counts only the growth per file. For example, a 5000-byte entry over an existing 1000-byte
    // file needs 8192 - 4096 = 4096 bytes. A file that will shrink adds nothing.
    const fs::path dir = fs::path(Utf8(strDir));
    uint64_t needed = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.folder)
            continue;
        std::error_code error;
        // When the existing file cannot be checked, it counts as absent and its entry needs its
        // full block size.
        const auto present = fs::is_regular_file(dir / entry.path, error) ? fs::file_size(dir / entry.path, error) : 0;
        const uint64_t now = error ? 0 : WholeBlocks(present);
        const uint64_t after = WholeBlocks(entry.size);
        if (after > now)
            needed += after - now;
    }
    return needed;
}

uint64_t CExactImpl::FreeSpace(const std::wstring& strDir)
{
    std::error_code error;
    const fs::space_info space = fs::space(fs::path(Utf8(strDir)), error);
    // When the space query fails, the result is 0, so in CheckRoom any nonzero need then fails as
    // NoSpace.
    return error ? 0 : static_cast<uint64_t>(space.available);
}

CExactImpl::ExtractFailure CExactImpl::ClassifyOutput(const std::string& output)
{
    auto holds = [&](const char* text) { return output.find(text) != std::string::npos; };
    // Checks run in this order, so output that matches several groups gets the first kind: no
    // space, then wrong password, then cannot write, then broken archive.
    if (holds("No space left on device") || holds("errno=28") || holds("not enough space"))
        return ExtractFailure::NoSpace;
    if (holds("Wrong password"))
        return ExtractFailure::WrongPassword;
    if (holds("Permission denied") || holds("Read-only file system") || holds("errno=13") || holds("errno=30") ||
        holds("Cannot create output directory") || holds("Can not open output file") ||
        holds("Cannot open output file"))
        return ExtractFailure::CannotWrite;
    if (holds("Data Error") || holds("CRC Failed") || holds("Cannot open the file as") ||
        holds("Can not open the file as") || holds("Unexpected end of archive") || holds("Is not archive") ||
        holds("Headers Error") || holds("Unsupported Method"))
        return ExtractFailure::BrokenArchive;
    return ExtractFailure::Other;
}
