#pragma once
// Windows-style command lines: one string holding the program and its
// arguments, split the way the Windows C runtime splits them.
//
//  - The program name (first word) ends at the next space or tab, or, when it
//    starts with a double quote, at the next double quote; backslashes in it are
//    plain characters.
//  - Arguments are separated by spaces and tabs; a double quote starts or ends
//    a quoted run in which spaces are kept ("-o"a b"" gives -oa b).
//  - 2n backslashes before a double quote give n backslashes and the quote
//    toggles quoting; 2n+1 give n backslashes and a literal quote; backslashes
//    not followed by a quote are plain characters.
//  - Inside a quoted run, two double quotes give one literal quote.

#include <string>
#include <vector>

namespace platform {

class CommandLine {
public:
    static std::vector<std::string> Split(const std::string& commandLine);
    // Quotes one argument so that Split gives it back unchanged.
    static std::string Quote(const std::string& argument);
};

} // namespace platform
