// The line under "安装失败": the step and the cause, in the words people read.

#include "app/InstallFailureReason.h"
#include "app/PackageDownload.h"

#include <gtest/gtest.h>

using app::PACKAGE_CHATBOX;
using app::PACKAGE_MODEL;
using app::PACKAGE_OLLAMA;
using Failure = CExactImpl::ExtractFailure;

// Package-specific codes are passed in their low 16 bits, as with kDownloadTransferError & 0xFFFF;
// plain HTTP codes are shown as they are.
TEST(InstallFailureReason, DownloadsNameThePackageAndTheCode)
{
    const struct {
        int kind;
        int code;
        const wchar_t* text;
    } cases[] = {
        {PACKAGE_MODEL, 404, L"下载模型失败（HTTP 404）"},
        {PACKAGE_OLLAMA, 500, L"下载Ollama失败（HTTP 500）"},
        {PACKAGE_CHATBOX, 403, L"下载Chatbox失败（HTTP 403）"},
        {PACKAGE_MODEL, app::kDownloadTransferError & 0xFFFF, L"下载模型失败（网络传输出错）"},
        {PACKAGE_MODEL, app::kDownloadNoRecord, L"下载模型失败（没有收到下载结果）"},
        {PACKAGE_OLLAMA, app::kDownloadHashMismatch & 0xFFFF, L"下载Ollama失败（文件校验不符）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::DownloadFailureText(c.kind, c.code), c.text) << c.code;
}

// A NoSpace detail with a byte count yields the space sentence without the package name; with a
// zero count it falls back to the named unpack line. CannotWrite also omits the package, None
// reads as missing required files, and Other names only the step and package.
TEST(InstallFailureReason, UnpacksSayWhatTheExtractorFound)
{
    const struct {
        int kind;
        CExactImpl::ExtractDetail detail;
        const wchar_t* text;
    } cases[] = {
        {PACKAGE_MODEL, {Failure::BrokenArchive, 0}, L"解压模型失败：压缩包已损坏"},
        {PACKAGE_CHATBOX, {Failure::BrokenArchive, 0}, L"解压Chatbox失败：压缩包已损坏"},
        {PACKAGE_MODEL, {Failure::WrongPassword, 0}, L"解压模型失败：压缩包密码不符"},
        {PACKAGE_OLLAMA, {Failure::NoSpace, 1288490189}, L"磁盘空间不足，还需 1.2 GB"},
        {PACKAGE_OLLAMA, {Failure::NoSpace, 0}, L"解压Ollama失败：磁盘空间不足"},
        {PACKAGE_MODEL, {Failure::CannotWrite, 0}, L"无法写入安装目录"},
        {PACKAGE_MODEL, {Failure::NoTool, 0}, L"解压模型失败：找不到解压工具7z"},
        {PACKAGE_OLLAMA, {Failure::None, 0}, L"解压Ollama失败：压缩包缺少所需文件"},
        {PACKAGE_CHATBOX, {Failure::Other, 0}, L"解压Chatbox失败"},
    };
    // The failure value is streamed as an int because the enum does not print itself.
    for (const auto& c : cases)
        EXPECT_EQ(app::UnpackFailureText(c.kind, c.detail), c.text) << static_cast<int>(c.detail.failure);
}

// Rounded up to the next tenth: a shortfall is not shown smaller than it is.
TEST(InstallFailureReason, SpaceIsNeverShownSmallerThanItIs)
{
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {1ull << 30, L"1.0 GB"},
        {(1ull << 30) + 1, L"1.0 GB"},
        {(1ull << 30) + (1ull << 30) / 100, L"1.1 GB"},
        {1288490188, L"1.2 GB"},
        {3ull << 20, L"3.0 MB"},
        {3198157, L"3.1 MB"},
        {1, L"1 KB"},
        {4096, L"4 KB"},
        {1048575, L"1024 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::FormatSpaceNeed(c.bytes), c.text) << c.bytes;
    // NoSpaceText puts FormatSpaceNeed's figure into the same sentence UnpackFailureText uses for
    // a NoSpace detail that carries a count.
    EXPECT_EQ(app::NoSpaceText(3ull << 20), L"磁盘空间不足，还需 3.0 MB");
}
