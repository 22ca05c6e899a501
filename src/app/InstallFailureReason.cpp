/*
 * Builds the user-facing failure texts for installing packages: each package's display name,
 * download failures by HTTP or internal code, and unpack failures by ExtractDetail. Free-space
 * shortfalls are written in KB, MB or GB.
 */
#include "app/InstallFailureReason.h"

#include "app/PackageDownload.h"

#include <cmath>
#include <cstdio>

namespace app {

namespace {

// One decimal, rounded up (a thousandth of a tenth is let go, so that
// 1.2 GB and a few bytes still reads 1.2 GB).
std::wstring OneDecimalUp(double value, const wchar_t* unit)
{
    wchar_t text[48];
    // For example, 1.2000001 gives ceil(11.999001)/10 = 1.2, and 1.25 gives ceil(12.499)/10 = 1.3.
    std::swprintf(text, 48, L"%.1f %ls", std::ceil(value * 10.0 - 1e-3) / 10.0, unit);
    return text;
}

} // namespace

std::wstring PackageDisplayName(int kind)
{
    switch (kind) {
    case PACKAGE_OLLAMA: return L"Ollama";
    case PACKAGE_MODEL: return L"模型";
    default: return L"Chatbox";
    }
}

std::wstring DownloadFailureText(int kind, int code)
{
    // Only the low 16 bits of the code are compared, so the internal codes match whatever sits in
    // the high half.
    const int low = code & 0xFFFF;
    std::wstring why;
    if (low == (kDownloadNoRecord & 0xFFFF))
        why = L"没有收到下载结果";
    else if (low == (kDownloadTransferError & 0xFFFF))
        why = L"网络传输出错";
    else if (low == (kDownloadHashMismatch & 0xFFFF))
        why = L"文件校验不符";
    else
        why = L"HTTP " + std::to_wstring(low);
    return L"下载" + PackageDisplayName(kind) + L"失败（" + why + L"）";
}

std::wstring UnpackFailureText(int kind, const CExactImpl::ExtractDetail& detail)
{
    using Failure = CExactImpl::ExtractFailure;
    const std::wstring step = L"解压" + PackageDisplayName(kind) + L"失败";
    switch (detail.failure) {
    case Failure::NoSpace:
        // Without a known shortfall, the general no-space text is used instead of an amount.
        return detail.missingBytes > 0 ? NoSpaceText(detail.missingBytes) : step + L"：磁盘空间不足";
    case Failure::CannotWrite: return kCannotWriteFolderText;
    case Failure::BrokenArchive: return step + L"：压缩包已损坏";
    case Failure::WrongPassword: return step + L"：压缩包密码不符";
    case Failure::NoTool: return step + L"：找不到解压工具7z";
    case Failure::None: return step + L"：压缩包缺少所需文件";
    case Failure::Other: break;
    }
    return step;
}

std::wstring NoSpaceText(uint64_t missingBytes)
{
    return L"磁盘空间不足，还需 " + FormatSpaceNeed(missingBytes);
}

std::wstring FormatSpaceNeed(uint64_t bytes)
{
    constexpr double kKiB = 1024.0;
    constexpr double kMiB = kKiB * 1024.0;
    constexpr double kGiB = kMiB * 1024.0;
    const double value = static_cast<double>(bytes);
    if (value >= kGiB)
        return OneDecimalUp(value / kGiB, L"GB");
    if (value >= kMiB)
        return OneDecimalUp(value / kMiB, L"MB");
    // Below one MiB the amount is whole KB, rounded up. For example, 1500 bytes shows as 2 KB, and
    // 0 bytes as 0 KB.
    return std::to_wstring(static_cast<uint64_t>(std::ceil(value / kKiB))) + L" KB";
}

} // namespace app
