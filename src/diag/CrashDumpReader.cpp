/*
 * Parses the text crash dump format into a CrashDump. After the "SVDUMP 1" header, each line's
 * first word picks a section. registers and backtrace are followed by a counted number of lines,
 * and stack by a byte count of raw data. maps runs until "end" or a backtrace line, and any other
 * word becomes a named field. A truncated or malformed section stops parsing quietly, and complete
 * is set only when "end" is reached. Load reads the whole file and hands it to Parse.
 */
#include "diag/CrashDumpReader.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace core_crash {

namespace {

// Reads lines one at a time; the stack section is the one part read by length.
class LineCursor {
public:
    // Only a reference is kept, so the text must outlive the cursor.
    explicit LineCursor(const std::string& text) : m_text(text) {}

    bool Next(std::string& line)
    {
        // A last line without '\n' is still returned, but text ending in '\n' yields no extra
        // empty line.
        if (m_pos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string::npos)
            end = m_text.size();
        line.assign(m_text, m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

    // The stack bytes may contain '\n' and zeros, so they are taken by count instead of by lines.
    bool Take(size_t length, std::string& out)
    {
        if (m_text.size() - m_pos < length)
            return false;
        out.assign(m_text, m_pos, length);
        m_pos += length;
        return true;
    }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

bool ParseNumber(const std::string& text, uint64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 0 accepts "0x" hex, a leading-0 octal and decimal. The whole text must be used, so
    // "0x1f " fails.
    value = std::strtoull(text.c_str(), &end, 0);
    return end && *end == '\0';
}

void SplitFirstWord(const std::string& line, std::string& word, std::string& rest)
{
    // With no space, the whole line is the word and rest is empty; "a b c" splits into "a" and "b
    // c".
    const size_t space = line.find(' ');
    word = line.substr(0, space);
    rest = space == std::string::npos ? std::string() : line.substr(space + 1);
}

bool ReadCountedLines(LineCursor& cursor, const std::string& countText, std::vector<std::string>& lines)
{
    uint64_t count = 0;
    // A missing or non-numeric count fails, and the cap of 4096 bounds how many lines are read.
    if (!ParseNumber(countText, count) || count > 4096)
        return false;
    std::string line;
    for (uint64_t i = 0; i < count; ++i) {
        if (!cursor.Next(line))
            return false;
        // Lines read before a shortfall stay in lines, so the caller can keep a partial section.
        lines.push_back(line);
    }
    return true;
}

} // namespace

std::string CrashDump::Field(const std::string& name) const
{
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// The fallback is used only when no digits parse, such as a missing field; "12abc" still gives 12.
long long CrashDump::Number(const std::string& name, long long fallback) const
{
    const std::string text = Field(name);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    return end == text.c_str() ? fallback : value;
}

bool CrashDumpReader::Parse(const std::string& content, CrashDump& dump, std::string& error)
{
    // The dump is reset so that nothing from an earlier parse survives.
    dump = CrashDump();
    LineCursor cursor(content);
    std::string line;
    if (!cursor.Next(line) || line != "SVDUMP 1") {
        error = "not a crash dump (no \"SVDUMP 1\" header)";
        return false;
    }
    std::string word;
    std::string rest;
    // While haveLine is true, line holds the next section line that has not been handled yet.
    bool haveLine = cursor.Next(line);
    while (haveLine) {
        SplitFirstWord(line, word, rest);
        if (word == "end") {
            dump.complete = true;
            break;
        }
        haveLine = false;
        if (word == "registers" || word == "backtrace") {
            std::vector<std::string> lines;
            // Items from a short section are still stored before parsing stops.
            const bool whole = ReadCountedLines(cursor, rest, lines);
            for (const std::string& item : lines) {
                std::string name;
                std::string value;
                SplitFirstWord(item, name, value);
                uint64_t number = 0;
                // Item lines whose number does not parse are skipped without stopping the parse.
                if (word == "registers" && ParseNumber(value, number))
                    dump.registers.emplace_back(name, number);
                else if (word == "backtrace" && ParseNumber(name, number))
                    dump.backtrace.push_back(number);
            }
            if (!whole)
                break;
        } else if (word == "stack") {
            std::string start;
            std::string length;
            SplitFirstWord(rest, start, length);
            uint64_t size = 0;
            // The final Next consumes the line break the writer puts after the raw bytes. Any
            // failure here ends parsing with complete left false.
            if (!ParseNumber(start, dump.stackStart) || !ParseNumber(length, size) || !cursor.Take(size, dump.stack) ||
                !cursor.Next(line))
                break;
        } else if (word == "maps") {
            // Maps lines start with an address; the next section's word ends them.
            while ((haveLine = cursor.Next(line)) && line != "end" && line.rfind("backtrace ", 0) != 0)
                dump.maps += line + "\n";
            continue;
        } else {
            // Unknown words become fields, and a repeated word keeps its last value.
            dump.fields[word] = rest;
        }
        haveLine = cursor.Next(line);
    }
    // Truncated dumps still return true, so callers check complete.
    return true;
}

bool CrashDumpReader::Load(const std::string& path, CrashDump& dump, std::string& error)
{
    // Binary mode keeps the raw stack bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(content, dump, error);
}

} // namespace core_crash
