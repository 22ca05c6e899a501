/*
 * Keeps the record of a download that can be continued: its URL, total size, the validators from
 * the server and the byte ranges still missing. Serialize writes it as one "key value" line per
 * field, closed by an "end" line. Parse reads that text back and rejects anything malformed or
 * inconsistent, and Load and Save move the text between a path and an object. ContinuedPercent
 * reads the record kept beside a target's part file to show how far an unfinished download of the
 * same URL had come, and Remove deletes a record.
 */
#include "net/CDownloadState.h"

#include "diag/Log.h"
#include "net/CSaveFile.h"
#include "platform/AtomicFile.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace basic_net {

// Sums the half-open ranges [from, to). Example: missing {0,100} and {300,400} give 200 bytes.
int64_t CDownloadState::MissingBytes() const
{
    int64_t bytes = 0;
    for (const Range& range : missing)
        bytes += range.to - range.from;
    return bytes;
}

// Example: url u, size 1000, no validators and one gap 200 to 500 give "url u\nsize 1000\nmissing
// 200 500\nend\n". An empty validator writes no line, and Parse leaves it empty.
std::string CDownloadState::Serialize() const
{
    std::string text = "url " + url + "\nsize " + std::to_string(total) + "\n";
    if (!etag.empty())
        text += "etag " + etag + "\n";
    if (!lastModified.empty())
        text += "last-modified " + lastModified + "\n";
    for (const Range& range : missing)
        text += "missing " + std::to_string(range.from) + " " + std::to_string(range.to) + "\n";
    return text + "end\n";
}

static bool ParseInt(const std::string& text, int64_t& value)
{
    // Only digits pass, so a sign, blanks or a negative value are refused. At most 18 digits keeps
    // the number below the int64_t limit, so stoll cannot overflow.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return false;
    value = std::stoll(text);
    return true;
}

std::optional<CDownloadState> CDownloadState::Parse(const std::string& text)
{
    CDownloadState state;
    std::istringstream lines(text);
    std::string line;
    bool ended = false;
    bool sized = false;
    // The whole text is refused on an unknown key, a line without a space, a bad number or any
    // line after "end". A repeated key overwrites the earlier value, while a repeated missing line
    // adds another range.
    while (std::getline(lines, line)) {
        if (ended)
            return std::nullopt;  // nothing may follow the end mark
        if (line == "end") {
            ended = true;
            continue;
        }
        size_t space = line.find(' ');
        if (space == std::string::npos)
            return std::nullopt;
        std::string key = line.substr(0, space);
        std::string value = line.substr(space + 1);
        if (key == "url") {
            state.url = value;
        } else if (key == "size") {
            if (!ParseInt(value, state.total))
                return std::nullopt;
            sized = true;
        } else if (key == "etag") {
            state.etag = value;
        } else if (key == "last-modified") {
            state.lastModified = value;
        } else if (key == "missing") {
            size_t gap = value.find(' ');
            Range range;
            if (gap == std::string::npos || !ParseInt(value.substr(0, gap), range.from) ||
                !ParseInt(value.substr(gap + 1), range.to))
                return std::nullopt;
            state.missing.push_back(range);
        } else {
            return std::nullopt;
        }
    }
    // A text cut off before "end", for example by a killed write, is refused. So is one lacking a
    // size, a URL, a positive size or a validator.
    if (!ended || !sized || state.url.empty() || state.total <= 0 || state.Validator().empty())
        return std::nullopt;
    // Example with size 1000: gaps 0-100 then 100-300 pass, since touching is allowed. Gaps 50-40
    // or 900-1200 fail.
    int64_t previousEnd = 0;
    for (const Range& range : state.missing) {
        // Ranges in order, apart, inside the file, none empty.
        if (range.from < previousEnd || range.to <= range.from || range.to > state.total)
            return std::nullopt;
        previousEnd = range.to;
    }
    return state;
}

// A missing file gives no state and no log; only content that does not parse is logged.
std::optional<CDownloadState> CDownloadState::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    auto state = Parse(text.str());
    if (!state)
        SVLOG("download state %s does not parse, starting over", path.c_str());
    return state;
}

bool CDownloadState::Save(const std::string& path) const
{
    std::string error;
    if (platform::AtomicFile::Replace(path, Serialize(), platform::FileAccess::Shared, error))
        return true;
    SVLOG("download state %s not written: %s", path.c_str(), error.c_str());
    return false;
}

// Example: total 1000 with 250 bytes missing gives 75. Integer division rounds down, so 999 of
// 1000 shows 99. A record without gaps, one for another URL, or an absent part file gives no
// value.
std::optional<int> CDownloadState::ContinuedPercent(const std::string& target, const std::string& url)
{
    const std::string part = target + CSaveFile::kPartSuffix;
    std::error_code error;
    if (!std::filesystem::is_regular_file(part, error))
        return std::nullopt;
    std::ifstream file(PathFor(part), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    auto state = Parse(text.str());
    if (!state || state->url != url || state->missing.empty())
        return std::nullopt;
    return static_cast<int>((state->total - state->MissingBytes()) * 100 / state->total);
}

void CDownloadState::Remove(const std::string& path)
{
    std::error_code ignored; // nothing there to remove is what the caller wants
    std::filesystem::remove(path, ignored);
}

} // namespace basic_net
