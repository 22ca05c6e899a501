#pragma once
// The one line the install page shows under "安装失败": which step failed and
// why, in plain Chinese, from what the install steps model knows (the
// download's result code, what the archive tool reported, the shortfall of
// free space). `svtool install` prints the same line.
//
//   DownloadFailureText(PACKAGE_MODEL, 404)              "下载模型失败（HTTP 404）"
//   UnpackFailureText(PACKAGE_MODEL, {BrokenArchive})     "解压模型失败：压缩包已损坏"
//   NoSpaceText(1288490189)                               "磁盘空间不足，还需 1.2 GB"
//   kCannotWriteFolderText                                "无法写入安装目录"

#include "app/ExactImpl.h"

#include <cstdint>
#include <string>

namespace app {

constexpr const wchar_t* kCannotWriteFolderText = L"无法写入安装目录";

// "Ollama", "模型", "Chatbox" for the package kinds of PackageDownload.h.
std::wstring PackageDisplayName(int kind);
// A download of the package that ended with code (an HTTP status, or the
// low words of kDownloadNoRecord, kDownloadTransferError, kDownloadHashMismatch).
std::wstring DownloadFailureText(int kind, int code);
// An unpack of the package that failed as the extractor reported it.
// ExtractFailure::None means the tool succeeded but left out what the step needs.
std::wstring UnpackFailureText(int kind, const CExactImpl::ExtractDetail& detail);
// "磁盘空间不足，还需 <bytes>" (FormatSpaceNeed).
std::wstring NoSpaceText(uint64_t missingBytes);
// Bytes for people, rounded up to one decimal so that a shortfall is never
// shown smaller than it is: "1.2 GB", "4.1 MB", "12 KB".
std::wstring FormatSpaceNeed(uint64_t bytes);

} // namespace app
