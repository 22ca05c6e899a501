/*
 * Splits a command-line string into arguments, and quotes one argument for such a string. Split
 * reads the first word by the program-name rule, where quotes group but backslashes are literal.
 * It reads each later word by the argument rule, where backslashes escape quotes. Quote produces
 * text that the argument rule reads back unchanged.
 */
#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(const std::string& text, size_t pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos;
}

// The program name follows the loader's rule, not the runtime's: no escapes.
size_t ReadProgramName(const std::string& text, size_t pos, std::string& out)
{
    // A quoted name runs to the next quote with no escapes, and without a closing quote it takes
    // the rest of the text. The returned position lies past the closing quote.
    if (pos < text.size() && text[pos] == '"') {
        size_t end = text.find('"', pos + 1);
        if (end == std::string::npos)
            end = text.size();
        out = text.substr(pos + 1, end - pos - 1);
        return end < text.size() ? end + 1 : end;
    }
    size_t end = pos;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    out = text.substr(pos, end - pos);
    return end;
}

size_t ReadArgument(const std::string& text, size_t pos, std::string& out)
{
    bool inQuotes = false;
    while (pos < text.size() && (inQuotes || !IsBlank(text[pos]))) {
        size_t backslashes = 0;
        while (pos < text.size() && text[pos] == '\\') {
            ++backslashes;
            ++pos;
        }
        // For backslashes before a quote, each pair yields one backslash and an odd one left over
        // makes the quote literal: a\\\"b has three, so it gives a\"b. Inside quotes, a doubled
        // quote yields one literal quote.
        if (pos < text.size() && text[pos] == '"') {
            out.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                out += '"';
                ++pos;
            } else if (inQuotes && pos + 1 < text.size() && text[pos + 1] == '"') {
                out += '"';
                pos += 2;
            } else {
                inQuotes = !inQuotes;
                ++pos;
            }
            continue;
        }
        // Backslashes not followed by a quote are kept as they are, and the character after them
        // is read on the next pass.
        out.append(backslashes, '\\');
        if (backslashes == 0 && pos < text.size()) {
            out += text[pos];
            ++pos;
        }
    }
    return pos;
}

} // namespace

std::vector<std::string> CommandLine::Split(const std::string& commandLine)
{
    std::vector<std::string> args;
    size_t pos = SkipBlanks(commandLine, 0);
    if (pos >= commandLine.size())
        return args;
    std::string program;
    pos = ReadProgramName(commandLine, pos, program);
    args.push_back(program);
    for (pos = SkipBlanks(commandLine, pos); pos < commandLine.size(); pos = SkipBlanks(commandLine, pos)) {
        std::string argument;
        pos = ReadArgument(commandLine, pos, argument);
        args.push_back(argument);
    }
    return args;
}

std::string CommandLine::Quote(const std::string& argument)
{
    // An empty argument, or one holding a blank or a quote, is wrapped in quotes. Anything else
    // comes back unchanged.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

} // namespace platform
