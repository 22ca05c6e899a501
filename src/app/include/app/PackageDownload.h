#pragma once
// Package download: the layer between the install steps and the HTTP client.
// It names the local file of an archive, decides whether an archive on disk is
// complete, downloads one archive at a time into a file (two parallel ranges),
// and turns the client's reports into two messages for the page's window:
//
//   WM_DOWNLOAD_PROGRESS (2028) wParam percent (0..100, truncated), lParam speed in bytes/s
//   WM_DOWNLOAD_RESULT   (2029) wParam (kind << 16) | (code & 0xFFFF),
//                               lParam a wchar_t[] (new[]) holding the file path when code is 200, else 0;
//                               the receiver owns it (TakeDownloadedPath frees it).
// Result codes: the HTTP status when the transfer completed; -1 (65535) no
// completion record; -2 (65534) transfer error, or an archive name that would
// leave the download folder; -3 (65533) the file's SHA-256 differs from the
// record's "sha256" (the file is deleted).
//
// Everything runs on the thread that owns the target window, which must run a
// message loop.

#include "app/PackageHashCheck.h"
#include "net/CNetCallbackDispatch.h"
#include "net/IHttpClient.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace app {

constexpr platform::UINT WM_DOWNLOAD_PROGRESS = 2028;
constexpr platform::UINT WM_DOWNLOAD_RESULT = 2029;

enum PackageKind : int { PACKAGE_OLLAMA = 1, PACKAGE_MODEL = 2, PACKAGE_CHATBOX = 3 };

constexpr int kDownloadNoRecord = -1;
constexpr int kDownloadTransferError = -2;
constexpr int kDownloadHashMismatch = -3;

constexpr int kEventDownloadStart = 2060;
constexpr int kEventDownloadFailed = 2061;

// The last segment of the address (after the last '/', else the last '\'),
// cut before its last '?'.
std::wstring PackageFileName(const std::wstring& url);
// False for names that could leave the download folder: empty, ".", "..",
// or holding '/', '\' or NUL.
bool IsSafePackageFileName(const std::wstring& name);
// True when localPath is a readable file of exactly expectedSize bytes
// (expectedSize 0 never is) and, when sha256 is given, its SHA-256 matches
// (64 hexadecimal digits, either case; anything else never matches).
bool IsPackageComplete(const std::wstring& localPath, int64_t expectedSize, const std::string& sha256 = "");
// "0 字节/S", "1.50 KB/S", "1.00 MB/S", "1.00 GB/S".
std::wstring FormatSpeed(uint64_t bytesPerSecond);
// The lowercase SHA-256 of a file; empty when it cannot be read.
std::string FileSha256(const std::string& path);
// Takes over the path carried by a WM_DOWNLOAD_RESULT lParam (0 gives "").
std::wstring TakeDownloadedPath(platform::LPARAM lParam);

class CPackageDownload {
public:
    explicit CPackageDownload(platform::HWND target);
    ~CPackageDownload();
    CPackageDownload(const CPackageDownload&) = delete;
    CPackageDownload& operator=(const CPackageDownload&) = delete;

    // Starts downloading url into localPath, replacing any download in flight.
    // sha256 empty: no hash check.
    void DownloadPackage(const std::wstring& localPath, const std::wstring& url, int kind,
                         const std::string& sha256 = "");
    // Stops the download in flight, or its hash check; no message follows for it.
    void Stop();

    // The client's callback (NET_PROGRESS, NET_FINISH; other types ignored).
    void OnDownloadCallback(basic_net::NetCallbackType type, void* data, void* userData);

    // The Referer sent with every archive request: "https://" and the service host.
    static std::string Referer();

private:
    void PostResult(int kind, int code, const std::wstring& path);
    void FinishWithHashCheck(int kind, const std::wstring& path, const std::string& sha256);

    platform::HWND m_target;
    basic_net::IHttpClient* m_client = nullptr;
    basic_net::CNetCallbackDispatch m_dispatch;
    std::unique_ptr<uint16_t> m_kindCell;
    std::string m_sha256;
    CPackageHashCheck m_hashCheck;
};

} // namespace app
