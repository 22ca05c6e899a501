#pragma once
// Small POSIX file helpers for the settings store: whole-file reads that tell
// "missing" from "unreadable", and folder creation with every parent.

#include <string>
#include <sys/types.h>

namespace platform::fileops {

enum class ReadStatus { Ok, Missing, Failed };

// On Failed, error holds errno's text, or says the file is larger than maxSize.
ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& error,
                         size_t maxSize = static_cast<size_t>(-1));
// mkdir -p; true when the folder exists afterwards.
bool MakeDirs(const std::string& folder, mode_t mode, std::string& error);
// The folder part of a path, without the trailing '/' ("/a/b" -> "/a", "b" -> ".").
std::string ParentFolder(const std::string& path);

} // namespace platform::fileops
