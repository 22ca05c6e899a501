/*
 * Downloads a package over HTTP into a local file and reports progress and the outcome to a target
 * window by posted messages. DownloadPackage stops any earlier transfer and refuses URLs whose
 * file name could leave the folder. It then starts a client that saves straight to disk, passing a
 * heap cell holding the kind as userData. The client's callbacks reach OnDownloadCallback through
 * m_dispatch; a finished 200 response is either posted at once or, when a SHA-256 was given,
 * handed to m_hashCheck first. Every result message packs kind and code into wParam, and a 200
 * carries a heap copy of the path that the receiver frees with TakeDownloadedPath.
 */
#include "app/PackageDownload.h"

#include "diag/Log.h"
#include "net/HttpManager.h"
#include "net/INetClient.h"
#include "platform/EventLoop.h"
#include "service/Report.h"
#include "service/RequestHeader.h"
#include "support/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <crypto++/files.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/sha.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

// <unistd.h>, pulled in by the standard headers, defines R_OK as a macro.
#ifdef R_OK
#undef R_OK
#endif

namespace app {

namespace {

// Sent as a header on every package request.
const char* const kUserAgent = "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                               "like Gecko) Chrome/121.0.0.0 Safari/537.36";

std::string Narrow(const std::wstring& text)
{
    // Converts to UTF-8; used for logging, file system calls and the reported URL.
    return util::WideToMultiByte(text, util::CP_UTF8);
}

// Posts WM_DOWNLOAD_RESULT; the path travels as a new[] copy only with code 200.
void PostDownloadResult(platform::HWND target, int kind, int code, const std::wstring& path)
{
    // Only a 200 result carries a path, so the receiver finds a null lParam for every error code.
    wchar_t* copy = nullptr;
    if (code == 200) {
        copy = new wchar_t[path.size() + 1];
        // Copies size()+1 characters so the terminating null comes along.
        std::copy(path.c_str(), path.c_str() + path.size() + 1, copy);
    }
    // Kind goes in the high bits and code in the low 16 bits: kind 3 with code 200 gives 0x300C8,
    // and a code of -1 becomes 0xFFFF.
    const platform::WPARAM wParam =
        (static_cast<platform::WPARAM>(kind) << 16) | (static_cast<unsigned>(code) & 0xFFFF);
    // If the post fails nobody will receive the copy, so it is freed here; once posted, the
    // receiver owns it.
    if (!platform::PostMessage(target, WM_DOWNLOAD_RESULT, wParam, reinterpret_cast<platform::LPARAM>(copy)))
        delete[] copy;
}

} // namespace

std::wstring PackageFileName(const std::wstring& url)
{
    // Takes the name util::GetFileName returns and cuts it at the last '?', so
    // ".../pkg.tar.gz?t=1" gives "pkg.tar.gz".
    std::wstring name = util::GetFileName(url);
    if (const auto query = name.rfind(L'?'); query != std::wstring::npos)
        name = name.substr(0, query);
    return name;
}

bool IsSafePackageFileName(const std::wstring& name)
{
    // Rejects an empty name, "." and "..", any forward or back slash, and an embedded null
    // character.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

std::string FileSha256(const std::string& path)
{
    // Returns lowercase hex (the encoder is built with uppercase off), or an empty string when
    // Crypto++ throws, for example on a file it cannot open.
    std::string digest;
    try {
        CryptoPP::SHA256 sha;
        CryptoPP::FileSource(path.c_str(), true,
                             new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest),
                                                                                     false)));
    } catch (const CryptoPP::Exception&) {
        return {};
    }
    return digest;
}

bool IsPackageComplete(const std::wstring& localPath, int64_t expectedSize, const std::string& sha256)
{
    // The wide path is narrowed to UTF-8 before every file system call below.
    const std::string path = Narrow(localPath);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    // Also requires that the file can be opened for reading, not only that it exists.
    if (!std::ifstream(path, std::ios::binary))
        return false;
    const auto size = std::filesystem::file_size(path, ec);
    // An expected size of 0 never counts as complete, even for an empty file.
    if (ec || expectedSize == 0 || static_cast<int64_t>(size) != expectedSize)
        return false;
    // With no hash given, a matching size alone is enough.
    if (sha256.empty())
        return true;
    return Sha256Matches(FileSha256(path), sha256);
}

std::wstring FormatSpeed(uint64_t bytesPerSecond)
{
    const double value = static_cast<double>(bytesPerSecond);
    std::wostringstream text;
    text << std::fixed << std::setprecision(2);
    // Thresholds are powers of 1024 with two decimals: 1536 gives "1.50 KB/S". Below 1024 the
    // integer byte count is printed without decimals.
    if (value >= 1073741824.0)
        text << value / 1073741824.0 << L" GB/S";
    else if (value >= 1048576.0)
        text << value / 1048576.0 << L" MB/S";
    else if (value >= 1024.0)
        text << value / 1024.0 << L" KB/S";
    else
        text << bytesPerSecond << L" 字节/S";
    return text.str();
}

std::wstring TakeDownloadedPath(platform::LPARAM lParam)
{
    // Takes ownership of the copy PostDownloadResult made; call it once for each result message,
    // since it frees the buffer.
    auto* path = reinterpret_cast<wchar_t*>(lParam);
    if (path == nullptr)
        return {};
    std::wstring text(path);
    delete[] path;
    return text;
}

CPackageDownload::CPackageDownload(platform::HWND target) : m_target(target)
{
    // Routes every client callback for this object to OnDownloadCallback; the lambda keeps this,
    // so the client must be stopped before the object goes away.
    m_dispatch.Set([this](basic_net::NetCallbackType type, void* data, void* userData) {
        OnDownloadCallback(type, data, userData);
    });
}

CPackageDownload::~CPackageDownload()
{
    // Stop cancels the pending hash check and destroys the client, so no callback or verdict
    // reaches a destroyed object.
    Stop();
}

void CPackageDownload::Stop()
{
    // Cancelled before the client check, so a hash check still running is dropped even when the
    // client is already gone.
    m_hashCheck.Cancel();
    if (m_client == nullptr)
        return;
    // The client is stopped before it is destroyed; a second Stop only cancels the hash check
    // again.
    m_client->Stop();
    basic_net::DestroyHttpClient(dynamic_cast<basic_net::INetClient*>(m_client));
    m_client = nullptr;
}

std::string CPackageDownload::Referer()
{
    const std::string host = service::ServiceHostName();
    return "https://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
}

void CPackageDownload::DownloadPackage(const std::wstring& localPath, const std::wstring& url, int kind,
                                       const std::string& sha256)
{
    // Only one transfer and one hash check exist at a time; starting a download abandons the
    // previous one.
    Stop();
    const std::wstring name = PackageFileName(url);
    // A refused name posts a transfer error with no path and never creates a client.
    if (!IsSafePackageFileName(name)) {
        SVLOG("package DOWNLOAD refused, the archive name %s could leave the download folder",
              Narrow(name).c_str());
        PostResult(kind, kDownloadTransferError, L"");
        return;
    }
    m_client = basic_net::CreateHttpClient();
    if (m_client == nullptr) {
        SVLOG("package DOWNLOAD CreateHttpClient failed");
        PostResult(kind, kDownloadTransferError, L"");
        return;
    }
    // Kept for OnDownloadCallback, which decides from it whether a finished file needs a hash
    // check.
    m_sha256 = sha256;
    m_client->SetSaveFile(localPath.c_str());
    m_client->AddHeader("Content-Type: application/json;charset=UTF-8");
    m_client->AddHeader(kUserAgent);
    m_client->AddHeader(("Referer: " + Referer()).c_str());
    m_client->SetSegments(2);
    // The kind is truncated to 16 bits. The cell's address is the request's userData; as a member,
    // it stays valid until the next download replaces it.
    m_kindCell = std::make_unique<uint16_t>(static_cast<uint16_t>(kind));
    // The URL is converted with the system ANSI code page, unlike the UTF-8 used for paths.
    const std::string address = util::WideToMultiByte(url, util::CP_ACP);
    if (m_client->Request(address.c_str(), &m_dispatch, m_kindCell.get(), -1) != 0) {
        SVLOG("package DOWNLOAD Request refused for %s", address.c_str());
        PostResult(kind, kDownloadTransferError, L"");
    }

    // The start event carries code 0 and the URL as UTF-8.
    jsondata::Data result;
    result.Set("code", 0);
    result.Set("url", Narrow(url));
    service::ReportEvent(kEventDownloadStart, result);
}

void CPackageDownload::OnDownloadCallback(basic_net::NetCallbackType type, void* data, void* userData)
{
    // A null userData gives kind 0.
    const int kind = userData ? *static_cast<const uint16_t*>(userData) : 0;
    if (type == basic_net::NET_PROGRESS) {
        const auto* progress = static_cast<const basic_net::NetProgressInfo*>(data);
        if (progress == nullptr) {
            SVLOGW(L"package DOWNLOAD progress == NULL");
            platform::PostMessage(m_target, WM_DOWNLOAD_PROGRESS, 0, 0);
            return;
        }
        double percent = 0;
        // With a total of 0 the percent stays 0; otherwise 512 of 2048 bytes gives 25, truncated
        // to an int for wParam.
        if (progress->total > 0) {
            percent = static_cast<double>(progress->now) / static_cast<double>(progress->total) * 100.0;
            SVLOGW(L"package DOWNLOAD progress %lld,total:%lld,percent:%.2f%%", static_cast<long long>(progress->now),
                   static_cast<long long>(progress->total), percent);
        }
        // Speed travels in lParam as a number; nothing is allocated, so progress messages need no
        // cleanup.
        platform::PostMessage(m_target, WM_DOWNLOAD_PROGRESS, static_cast<platform::WPARAM>(static_cast<int>(percent)),
                              static_cast<platform::LPARAM>(progress->speed));
        return;
    }
    // Callback types other than progress and finish are ignored.
    if (type != basic_net::NET_FINISH)
        return;

    const auto* finish = static_cast<const basic_net::NetFinishInfo*>(data);
    // Result codes, in order: no finish info gives kDownloadNoRecord; a client failure gives
    // kDownloadTransferError; an HTTP status other than 200 is posted as the code itself, such as
    // 404.
    if (finish == nullptr) {
        SVLOGW(L"package DOWNLOAD NetCallback  finish == NULL");
        PostResult(kind, kDownloadNoRecord, L"");
        return;
    }
    if (finish->ret_code != 0) {
        SVLOG("package DOWNLOAD NetCallback  ret_code %d", finish->ret_code);
        PostResult(kind, kDownloadTransferError, L"");
        return;
    }
    SVLOGW(L"package DOWNLOAD NetCallback finish ret_code:%d", finish->ret_code);
    if (finish->responseCode != 200) {
        SVLOG("package DOWNLOAD NetCallback responseCode = %d, data=%s", finish->responseCode,
              finish->data ? finish->data : "");
        PostResult(kind, finish->responseCode, L"");
        return;
    }
    // A null file path is posted as an empty path with code 200.
    const std::wstring path = finish->filePath ? finish->filePath : L"";
    if (m_sha256.empty())
        PostResult(kind, 200, path);
    else
        FinishWithHashCheck(kind, path, m_sha256);
}

// The lambda takes copies of path and sha256 because it runs later, after this call's arguments
// are gone.
void CPackageDownload::FinishWithHashCheck(int kind, const std::wstring& path, const std::string& sha256)
{
    // The verdict comes back on this thread and only for this download: a
    // Stop or a newer download cancels it first.
    m_hashCheck.Start(path, sha256, [this, kind, path, sha256](bool matches, const std::string& actual) {
        if (matches) {
            PostResult(kind, 200, path);
            return;
        }
        // On a mismatch the file is removed, ignoring any removal error, and the result carries no
        // path.
        const std::string file = Narrow(path);
        SVLOG("package DOWNLOAD sha256 mismatch for %s: expected %s, got %s", file.c_str(), sha256.c_str(),
              actual.c_str());
        std::error_code ec;
        std::filesystem::remove(file, ec);
        PostResult(kind, kDownloadHashMismatch, L"");
    });
}

void CPackageDownload::PostResult(int kind, int code, const std::wstring& path)
{
    // Every result posting in this class goes through here to m_target.
    PostDownloadResult(m_target, kind, code, path);
}

} // namespace app
