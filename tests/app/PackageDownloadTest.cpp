// Package download: names, completeness, speed text, the messages the page
// receives, and whole downloads from svservice (two ranges, 404, SHA-256).

#include "app/PackageDownload.h"
#include "net/NetTypes.h"
#include "common/IsolatedEnvironment.h"
#include "common/WaitFor.h"
#include "platform/EventLoop.h"
#include "service/Report.h"
#include "service/ServiceProcess.h"

#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/sha.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>

using app::CPackageDownload;
using svtest::ReadText;
using svtest::ServiceProcess;
using svtest::TempFolder;
using svtest::WriteText;

namespace fs = std::filesystem;

namespace {

// Tests the package download at three levels: the pure helpers for file names, the Referer, speed
// text and completeness; how network callback records become posted window messages; and whole
// downloads from a live svservice process. PageWindow records every progress and result message
// posted to its handle, taking over the path that a result carries in lParam. WaitForResult pumps
// the loop until a result arrives. The fixture writes a 300000-byte archive into the service's
// data folder before starting the service, and each Download builds a fresh CPackageDownload that
// posts to the fixture's page. A result's wParam packs the package kind into its high 16 bits and
// a code into its low 16 bits.
struct ServiceEnvironment : svtest::IsolatedEnvironment {
    ServiceEnvironment() { ::setenv("SVASSISTANT_SERVICE", "svc.example:8008", 1); }
};
// A global is constructed before any test runs, so the service address is already set when Referer
// is first read.
ServiceEnvironment g_environment;

std::wstring Wide(const std::string& text)
{
    // Each char becomes one wchar_t with no decoding.
    return std::wstring(text.begin(), text.end());
}

std::string Sha256Of(const std::string& bytes)
{
    // The false passed to HexEncoder selects lowercase hex, which is why the completeness test
    // builds an uppercase copy by hand.
    std::string hex;
    CryptoPP::SHA256 sha;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

struct Posted {
    platform::UINT message;
    platform::WPARAM wParam;
    std::wstring path; // taken over from a result's lParam
    // The raw lParam is kept so tests can tell a result that carried a path (nonzero) from one
    // that did not (0).
    platform::LPARAM lParam;
};

// A message window that records what the download posts to it.
class PageWindow {
public:
    // The window procedure captures this, so a copy would leave the handle calling into the
    // original object.
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;
    PageWindow()
    {
        m_hwnd = platform::CreateWindowHandle([this](platform::HWND, platform::UINT msg, platform::WPARAM w,
                                                     platform::LPARAM l) -> platform::LRESULT {
            // The path is taken over only for results. Progress keeps lParam as posted, and the
            // callback test expects it to equal the speed.
            if (msg == app::WM_DOWNLOAD_RESULT)
                m_posted.push_back({msg, w, app::TakeDownloadedPath(l), l});
            else if (msg == app::WM_DOWNLOAD_PROGRESS)
                m_posted.push_back({msg, w, L"", l});
            return 0;
        });
    }
    ~PageWindow() { platform::DestroyWindow(m_hwnd); }

    platform::HWND Handle() const { return m_hwnd; }
    const std::vector<Posted>& Messages() const { return m_posted; }

    // Runs the loop until a result arrived (or 60 s passed); returns it.
    const Posted* WaitForResult()
    {
        // The timer callback is a captureless lambda, so the window and deadline reach it through
        // statics. Because of that, only one wait can run at a time.
        static PageWindow* s_self;
        static uint64_t s_deadline;
        s_self = this;
        s_deadline = platform::GetTickCount64() + 60000;
        // Polls every 20 ms and quits the loop once any result is recorded or 60000 ms have
        // passed.
        const auto poll = platform::SetTimer(nullptr, 0, 20, [](platform::HWND, platform::UINT, platform::UINT_PTR,
                                                                platform::DWORD) {
            if (s_self->Result() || platform::GetTickCount64() > s_deadline)
                platform::PostQuitMessage(0);
        });
        platform::RunMessageLoop();
        platform::KillTimer(nullptr, poll);
        // Returns nullptr after a timeout, which is why callers assert against null first.
        return Result();
    }

    const Posted* Result() const
    {
        // Only the first result is returned. ResultCount counts all of them for the stale-check
        // test.
        for (const Posted& p : m_posted)
            if (p.message == app::WM_DOWNLOAD_RESULT)
                return &p;
        return nullptr;
    }

private:
    platform::HWND m_hwnd = nullptr;
    std::vector<Posted> m_posted;
};

int CodeOf(const Posted& result)
{
    // Low 16 bits: the HTTP status (200, 404) or one of the failure codes the tests expect: 65535
    // for a missing finish record, 65534 for a failed transfer or a refused name, and 65533 for a
    // hash mismatch.
    return static_cast<int>(result.wParam & 0xFFFF);
}
int KindOf(const Posted& result)
{
    // For example, (PACKAGE_MODEL << 16) | 404 yields PACKAGE_MODEL here and 404 from CodeOf.
    return static_cast<int>(result.wParam >> 16);
}

} // namespace

TEST(PackageDownloadNames, FileNameIsTheLastSegmentBeforeTheQuery)
{
    // The name is the part after the last slash or backslash, cut at the last '?'. So "a?x=1?y=2"
    // keeps "a?x=1". A trailing slash yields "", and ".." comes back unchanged.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"http://h/pkg/ollama.zip?sign=1", L"ollama.zip"},
        {L"http://h/pkg/model.7z", L"model.7z"},
        {L"C:\\dl\\chatbox.7z", L"chatbox.7z"},
        {L"http://h/a?x=1?y=2", L"a?x=1"},
        {L"http://h/files/..", L".."},
        {L"http://h/pkg/", L""},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(name, app::PackageFileName(url));

    // Only the exact names "" , "." and "..", or a name with either separator, are refused.
    // "..zip" passes.
    const std::pair<const wchar_t*, bool> safety[] = {
        {L"ollama.zip", true}, {L"..zip", true}, {L"", false},        {L".", false},
        {L"..", false},        {L"a\\b", false}, {L"a/b", false},
    };
    for (const auto& [name, safe] : safety)
        EXPECT_EQ(safe, app::IsSafePackageFileName(name)) << std::string(name, name + wcslen(name));
}

TEST(PackageDownloadNames, RefererIsTheServiceHostOverHttpsWithoutPort)
{
    // The host comes from SVASSISTANT_SERVICE with its port dropped and https in front, and IPv6
    // brackets are kept. The variable is restored afterwards so later tests see svc.example again.
    EXPECT_EQ("https://svc.example", CPackageDownload::Referer());
    ::setenv("SVASSISTANT_SERVICE", "[::1]:18008", 1);
    EXPECT_EQ("https://[::1]", CPackageDownload::Referer());
    ::setenv("SVASSISTANT_SERVICE", "svc.example:8008", 1);
}

TEST(PackageDownloadNames, SpeedText)
{
    // Steps are powers of 1024 with two decimals; whole bytes are shown below 1024. For example,
    // 1536 / 1024 = 1.50 KB/S and 5368709120 = 5 × 1024³ gives 5.00 GB/S.
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {0, L"0 字节/S"},          {1023, L"1023 字节/S"},        {1024, L"1.00 KB/S"},
        {1536, L"1.50 KB/S"},      {1048576, L"1.00 MB/S"},       {1073741824, L"1.00 GB/S"},
        {5368709120ull, L"5.00 GB/S"},
    };
    for (const auto& [speed, text] : cases)
        EXPECT_EQ(text, app::FormatSpeed(speed)) << speed;
}

TEST(PackageDownloadNames, CompleteMeansExactSizeAndMatchingHash)
{
    TempFolder folder;
    const std::string bytes = "0123456789";
    WriteText(folder / "pkg.zip", bytes);
    const std::wstring path = Wide(folder / "pkg.zip");
    const std::string sha = Sha256Of(bytes);
    std::string upper = sha;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        std::wstring path;
        int64_t size;
        std::string sha;
        bool complete;
    };
    // The size must match exactly (9, 11 and 0 fail), and a missing file or a folder fails. An
    // empty hash skips the hash check. The hash is compared case-insensitively, so the uppercase
    // copy passes while a truncated hash fails. A wrong size fails even when the hash is right.
    const Case cases[] = {
        {path, 10, "", true},
        {path, 11, "", false},
        {path, 9, "", false},
        {path, 0, "", false},
        {Wide(folder / "missing.zip"), 10, "", false},
        {Wide(folder.Path()), 10, "", false},
        {path, 10, sha, true},
        {path, 10, upper, true},
        {path, 10, Sha256Of("other"), false},
        {path, 10, sha.substr(1), false},
        {path, 11, sha, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.complete, app::IsPackageComplete(c.path, c.size, c.sha)) << c.size << " " << c.sha;
}

TEST(PackageDownloadCallback, ProgressAndFinishRecordsBecomeMessages)
{
    PageWindow page;
    CPackageDownload download(page.Handle());
    // The kind travels as the callback's context pointer and ends up in the high 16 bits of each
    // result's wParam.
    uint16_t kind = app::PACKAGE_MODEL;

    basic_net::NetProgressInfo progress;
    progress.total = 3;
    progress.now = 1;
    progress.speed = 1536;
    // Percent is now * 100 / total: 1/3 gives 33 and 2/3 gives 66, with the speed 1536 in lParam.
    // A total of 0 gives 0 percent, and a null record gives 0 and 0. Type 1000 posts nothing,
    // which leaves four progress messages.
    download.OnDownloadCallback(basic_net::NET_PROGRESS, &progress, &kind);
    progress.now = 2;
    download.OnDownloadCallback(basic_net::NET_PROGRESS, &progress, &kind);
    progress.total = 0;
    download.OnDownloadCallback(basic_net::NET_PROGRESS, &progress, &kind);
    download.OnDownloadCallback(basic_net::NET_PROGRESS, nullptr, &kind);
    download.OnDownloadCallback(static_cast<basic_net::NetCallbackType>(1000), &progress, &kind);

    basic_net::NetFinishInfo failed;
    failed.ret_code = basic_net::NetResult(-7);
    basic_net::NetFinishInfo notFound;
    notFound.responseCode = 404;
    basic_net::NetFinishInfo done;
    done.responseCode = 200;
    done.filePath = L"/tmp/x/model.7z";
    // In order: a null record gives 65535, a failed ret_code gives 65534, 404 passes through with
    // no path, and 200 carries the file path in lParam.
    download.OnDownloadCallback(basic_net::NET_FINISH, nullptr, &kind);
    download.OnDownloadCallback(basic_net::NET_FINISH, &failed, &kind);
    download.OnDownloadCallback(basic_net::NET_FINISH, &notFound, &kind);
    download.OnDownloadCallback(basic_net::NET_FINISH, &done, &kind);

    // The messages are posted rather than handled inline, so they are pumped for 300 ms before
    // checking.
    const uint64_t until = platform::GetTickCount64() + 300;
    platform::MSG msg;
    while (platform::GetTickCount64() < until)
        while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(&msg);

    struct Expected {
        platform::UINT message;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
        std::wstring path;
    };
    const platform::WPARAM model = platform::WPARAM(app::PACKAGE_MODEL) << 16;
    const Expected expected[] = {
        {app::WM_DOWNLOAD_PROGRESS, 33, 1536, L""},     {app::WM_DOWNLOAD_PROGRESS, 66, 1536, L""},
        {app::WM_DOWNLOAD_PROGRESS, 0, 1536, L""},      {app::WM_DOWNLOAD_PROGRESS, 0, 0, L""},
        {app::WM_DOWNLOAD_RESULT, model | 65535, 0, L""}, {app::WM_DOWNLOAD_RESULT, model | 65534, 0, L""},
        {app::WM_DOWNLOAD_RESULT, model | 404, 0, L""},   {app::WM_DOWNLOAD_RESULT, model | 200, -1, L"/tmp/x/model.7z"},
    };
    const auto& posted = page.Messages();
    ASSERT_EQ(std::size(expected), posted.size());
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(expected[i].message, posted[i].message) << i;
        EXPECT_EQ(expected[i].wParam, posted[i].wParam) << i;
        // An expected lParam of -1 means "any nonzero", because the address of the carried path is
        // not known in advance.
        if (expected[i].lParam >= 0)
            EXPECT_EQ(expected[i].lParam, posted[i].lParam) << i;
        else
            EXPECT_NE(0, posted[i].lParam) << i;
        EXPECT_EQ(expected[i].path, posted[i].path) << i;
    }
}

class PackageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SV_BIN_DIR locates the service binary, which the live-download tests need.
        ASSERT_TRUE(fs::exists(std::string(SV_BIN_DIR) + "/svservice")) << "build svservice first";
        // The bytes vary with position, so a misplaced or missing range changes the content
        // compare.
        for (int i = 0; i < 300000; ++i)
            m_archive.push_back(static_cast<char>((i * 131 + i / 7) % 256));
        // The service serves this file under the URL path /files/pkg/model.7z, as the tests below
        // rely on.
        WriteText(m_data / "files/pkg/model.7z", m_archive);
        m_service = std::make_unique<ServiceProcess>(m_data.Path());
        // A positive port means the service is listening.
        ASSERT_GT(m_service->Port(), 0);
        // Downloads write into this folder, which the download itself is not relied on to create.
        fs::create_directories(m_folder / "download");
    }

    // An empty sha means no hash check. The local CPackageDownload stays alive until WaitForResult
    // returns.
    const Posted* Download(const std::string& urlPath, const std::string& localName, const std::string& sha = "")
    {
        CPackageDownload download(m_page.Handle());
        download.DownloadPackage(Wide(m_folder / ("download/" + localName)), Wide(m_service->Url(urlPath)),
                                 app::PACKAGE_MODEL, sha);
        return m_page.WaitForResult();
    }

    TempFolder m_data;
    TempFolder m_folder;
    std::string m_archive;
    std::unique_ptr<ServiceProcess> m_service;
    PageWindow m_page;
};

TEST_F(PackageDownloadTest, ArchiveArrivesWholeAndTheStartIsReported)
{
    // Starting a download is expected to queue exactly one report event, measured against the
    // count before.
    const size_t queuedBefore = service::CReport::Instance().QueueSize();
    const Posted* result = Download("/files/pkg/model.7z?sign=1", "model.7z");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(200, CodeOf(*result));
    EXPECT_EQ(app::PACKAGE_MODEL, KindOf(*result));
    EXPECT_EQ(Wide(m_folder / "download/model.7z"), result->path);
    EXPECT_TRUE(ReadText(m_folder / "download/model.7z") == m_archive);
    // The downloaded file passes the same completeness check with the exact size and hash.
    EXPECT_TRUE(app::IsPackageComplete(result->path, static_cast<int64_t>(m_archive.size()), Sha256Of(m_archive)));
    EXPECT_EQ(queuedBefore + 1, service::CReport::Instance().QueueSize()) << "event 2060 is queued";
}

TEST_F(PackageDownloadTest, MissingArchiveEndsWithItsStatus)
{
    const Posted* result = Download("/files/pkg/none.7z", "none.7z");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(404, CodeOf(*result));
    EXPECT_EQ(0, result->lParam);
    // A 404 leaves no file behind and carries no path (lParam 0).
    EXPECT_FALSE(fs::exists(m_folder / "download/none.7z"));
}

TEST_F(PackageDownloadTest, NameThatLeavesTheFolderIsRefusedWithoutATransfer)
{
    WriteText(m_folder / "keep.txt", "stays");
    // By the name cases above, these URLs end in "..", "" and "..", which are all refused names.
    // Code 65534 comes back with the given kind, and the file beside the folder is untouched.
    for (const char* path : {"/files/..", "/files/pkg/", "/files/x?a=b/.."}) {
        PageWindow page;
        CPackageDownload download(page.Handle());
        // The local path ends in a separator, and each URL yields a refused name.
        download.DownloadPackage(Wide(m_folder / "download/"), Wide(m_service->Url(path)), app::PACKAGE_OLLAMA);
        const Posted* result = page.WaitForResult();
        ASSERT_NE(nullptr, result) << path;
        EXPECT_EQ(65534, CodeOf(*result)) << path;
        EXPECT_EQ(app::PACKAGE_OLLAMA, KindOf(*result)) << path;
    }
    EXPECT_EQ("stays", ReadText(m_folder / "keep.txt"));
}

TEST_F(PackageDownloadTest, HashMismatchDeletesTheFile)
{
    const Posted* wrong = Download("/files/pkg/model.7z", "model.7z", Sha256Of("something else"));
    ASSERT_NE(nullptr, wrong);
    // A mismatch reports 65533 with no path and removes the downloaded file.
    EXPECT_EQ(65533, CodeOf(*wrong));
    EXPECT_EQ(0, wrong->lParam);
    EXPECT_FALSE(fs::exists(m_folder / "download/model.7z"));
}

TEST_F(PackageDownloadTest, HashMatchCompletes)
{
    const Posted* right = Download("/files/pkg/model.7z", "model.7z", Sha256Of(m_archive));
    ASSERT_NE(nullptr, right);
    EXPECT_EQ(200, CodeOf(*right));
    EXPECT_EQ(Wide(m_folder / "download/model.7z"), right->path);
    EXPECT_TRUE(ReadText(m_folder / "download/model.7z") == m_archive);
}

namespace {

// Hands the download the client's completion of its transfer into path, as the
// client does when a transfer ends with 200.
void FinishTransfer(CPackageDownload& download, const std::wstring& path)
{
    uint16_t kind = app::PACKAGE_MODEL;
    basic_net::NetFinishInfo finish;
    finish.ret_code = 0;
    finish.responseCode = 200;
    // filePath points into the caller's string, which must outlive the call.
    finish.filePath = path.c_str();
    download.OnDownloadCallback(basic_net::NET_FINISH, &finish, &kind);
}

// Waits until every hash worker has ended, then lets whatever they posted arrive.
void SettleHashChecks()
{
    // Waits up to 60 s for every hash worker to end before draining their messages.
    ASSERT_TRUE(svtest::WaitFor([] { return app::CPackageHashCheck::WorkersRunning() == 0; }, std::chrono::seconds(60)));
    // Messages are delivered in order: once this one is in, the workers' are too.
    const platform::UINT sentinel = platform::WM_USER + 77;
    // Static because the window procedure is a captureless lambda. It is reset so an earlier
    // call's sentinel cannot count.
    static bool s_seen;
    s_seen = false;
    platform::HWND marker = platform::CreateWindowHandle(
        [](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            if (message == platform::WM_USER + 77) {
                s_seen = true;
                platform::PostQuitMessage(0);
            }
            return 0;
        });
    // The sentinel is posted only after the workers have ended, so the loop stops after their
    // messages are dispatched.
    platform::PostMessage(marker, sentinel, 0, 0);
    platform::RunMessageLoop();
    platform::DestroyWindow(marker);
    EXPECT_TRUE(s_seen);
}

int ResultCount(const PageWindow& page)
{
    // Counts every result, unlike PageWindow::Result, which returns only the first.
    int count = 0;
    for (const Posted& posted : page.Messages())
        count += posted.message == app::WM_DOWNLOAD_RESULT ? 1 : 0;
    return count;
}

} // namespace

// A hash check that is still running when its download is stopped or replaced
// never reports, and never deletes the file that a newer download writes.
TEST_F(PackageDownloadTest, AStaleHashCheckNeitherReportsNorDeletes)
{
    const fs::path target = m_folder / "download/model.7z";
    const std::wstring url = Wide(m_service->Url("/files/pkg/model.7z"));
    const std::string wrongSha = Sha256Of("something else");

    {   // Replaced by a new download of the same file: only the new one reports.
        // The file already holds the right archive, so a stale check with the wrong hash would
        // delete it if it still acted.
        WriteText(target, m_archive);
        CPackageDownload download(m_page.Handle());
        download.DownloadPackage(Wide(target), url, app::PACKAGE_MODEL, wrongSha);
        // Simulates a finished 200 transfer so the hash check starts without a real network
        // transfer.
        FinishTransfer(download, Wide(target));  // the check of a mismatching file starts
        // A second DownloadPackage on the same object, without a hash, replaces the first one.
        download.DownloadPackage(Wide(target), url, app::PACKAGE_MODEL);
        const Posted* result = m_page.WaitForResult();
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(200, CodeOf(*result));
        SettleHashChecks();
        // Exactly one result means the replaced check posted nothing.
        EXPECT_EQ(1, ResultCount(m_page));
        EXPECT_TRUE(ReadText(target) == m_archive);
    }
    {   // Stopped: nothing reports and the file stays.
        PageWindow page;
        CPackageDownload download(page.Handle());
        download.DownloadPackage(Wide(target), url, app::PACKAGE_MODEL, wrongSha);
        FinishTransfer(download, Wide(target));
        // Stopped while the mismatching check may still be running.
        download.Stop();
        SettleHashChecks();
        EXPECT_EQ(0, ResultCount(page));
        EXPECT_TRUE(ReadText(target) == m_archive);
    }
}
