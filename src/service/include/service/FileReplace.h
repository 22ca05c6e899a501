#pragma once
// Small file helpers for the service's own files (the report queue, the
// identifier file). Kept apart so that callers need not include <unistd.h>,
// whose R_OK macro would clash with basic_net::R_OK.

#include <string>

namespace service {

// Replaces path whole (platform::AtomicFile, readable by the owner only). A
// crash while writing leaves the previous content in place, never a cut-off
// file. Creates the parent folders when missing.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);
bool RemoveFile(const std::string& path);
bool FileExists(const std::string& path);

} // namespace service
