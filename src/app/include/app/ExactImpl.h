#pragma once
// Unpacks one archive by running the 7z command-line tool as a hidden child on a
// detached worker thread, and reports to the caller's window:
//
//   WM_EXTRACT_PROGRESS (2030)  wParam = percentage read from the tool's output
//   WM_EXTRACT_RESULT   (2031)  wParam = 100 on success, 0 on failure;
//                               lParam = why it failed (DetailOf), 0 on success
//
// Progress carries lParam 0. Progress messages come in the order the tool
// printed them and always before the result. The tool's exit code alone
// decides the result. Before unpacking, the worker lists the archive and
// compares what it unpacks to with the free space of the folder: a shortfall
// fails the run without starting the tool (the archive is left as it is). The
// tool is "7z" beside the program first, then on PATH; it runs in the caller's
// job so that it ends with the program.

#include "platform/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Job;
}

constexpr platform::UINT WM_EXTRACT_PROGRESS = 2030;
constexpr platform::UINT WM_EXTRACT_RESULT = 2031;

class CExactImpl {
public:
    using HWND = platform::HWND;
    using HJOB = platform::Job*;


    // Why a run failed, as far as it can be told.
    enum class ExtractFailure : int {
        None = 0,         // it did not fail (or the tool succeeded)
        NoSpace = 1,      // the folder's file system has too little free space
        CannotWrite = 2,  // the folder cannot be written
        BrokenArchive = 3,
        WrongPassword = 4,
        NoTool = 5,       // 7z could not be started
        Other = 6,
    };
    struct ExtractDetail {
        ExtractFailure failure = ExtractFailure::None;
        uint64_t missingBytes = 0;   // NoSpace: how much more the unpack needs (0 when not known)
        bool operator==(const ExtractDetail&) const = default;
    };
    // What one run of the worker came to (for callers that run it themselves).
    struct ExtractOutcome {
        bool started = false;   // the tool ran
        int exitCode = -1;      // its exit code (128 + signal when a signal ended it)
        ExtractDetail detail;   // what the result message said of a failure
    };
    // The detail travels in WM_EXTRACT_RESULT's lParam: the failure in the low
    // byte, the missing space above it in KiB (rounded up).
    static platform::LPARAM PackDetail(const ExtractDetail& detail);
    static ExtractDetail DetailOf(platform::LPARAM lParam);

    // One file or folder of an archive as `7z l -slt` lists it.
    struct ArchiveEntry {
        std::string path;
        uint64_t size = 0;
        bool folder = false;
    };
    // Lists the archive with the tool (the password opens archives whose
    // names are encrypted); nothing when it cannot be listed.
    static std::optional<std::vector<ArchiveEntry>> ListArchive(const std::wstring& strFile,
                                                                const std::wstring& strPassword);
    // Reads the listing that `7z l -slt` printed (the entries after the "----------" line).
    static std::optional<std::vector<ArchiveEntry>> ParseListing(const std::string& text);
    // Bytes the entries take once unpacked into dir, less what the files they
    // overwrite take now; each file counted in whole 4 KiB blocks.
    static uint64_t SpaceToUnpack(const std::vector<ArchiveEntry>& entries, const std::wstring& strDir);
    // Free bytes for this user on the file system of dir (0 when unknown).
    static uint64_t FreeSpace(const std::wstring& strDir);
    // What the tool's output says about a failed run (its error lines).
    static ExtractFailure ClassifyOutput(const std::string& output);

    // What a chunk of the tool's output asks for.
    enum class ChunkAction {
        ReadOn,      // nothing to post
        Progress,    // post the (possibly unchanged) progress
        Finished,    // "Everything is Ok": progress is 100, stop reading
    };

    // Returns false, without a thread, message or log line, when strFile is not
    // an existing file; otherwise starts the worker and returns true. strDir must
    // exist; an empty password leaves the -p switch out. hJob may be null.
    bool DoExtract(HWND hWnd, HJOB hJob, const std::wstring& strFile, const std::wstring& strDir,
                   const std::wstring& strPassword);

    // The worker itself: runs the tool, posts the messages, returns the outcome.
    static ExtractOutcome extractFileThread(HWND hWnd, HJOB hJob, std::wstring strFile, std::wstring strDir,
                                            std::wstring strPassword);

    // 7z x "<file>" [-p"<password>"] -o"<dir>" -bso0 -bsp1 -aoa
    static std::wstring BuildCommandLine(const std::wstring& strFile, const std::wstring& strDir,
                                         const std::wstring& strPassword);
    // Applies the "%" rule to one chunk; updates progress when it holds a number.
    static ChunkAction ParseChunk(const std::string& chunk, int& progress);
};
