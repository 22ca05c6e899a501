#pragma once
// The text form of one settings hive (UTF-8, one line per entry):
//
//   ; comment
//   [Software\svassistant]
//   @=sz:"default value of the key"
//   "sv_local"=sz:"/home/me/SvAssistant/"
//   "path"=expand_sz:"$HOME/bin"
//   "EnableLogToFile"=dword:00000001
//   "blob"=hex:00,1f,ff
//
// "[]" is the hive root. Every key is written, also one without values, so
// that an empty key survives. Names and strings are quoted; inside quotes
// \\ \" \n \r \t stand for themselves and \u{HEX} for any other code point
// (control characters and code points UTF-8 cannot carry).

#include "RegistryHive.h"

#include <string>

namespace platform {

class HiveFile {
public:
    struct ParseError {
        int line = 0;
        std::string reason;
    };

    static std::string Serialise(const RegistryHive& hive);
    // False (with the first offending line) when text is not a valid hive;
    // out is left untouched then.
    static bool Parse(const std::string& text, RegistryHive& out, ParseError& error);
};

} // namespace platform
