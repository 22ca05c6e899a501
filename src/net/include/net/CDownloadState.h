#pragma once
// What a broken download leaves beside its part file so that the next attempt
// can continue it: the URL, the total size, the validators the server gave and,
// per segment, the byte range still missing. Written atomically as a few text
// lines ending with "end", so a torn or foreign file never parses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace basic_net {

class CDownloadState {
public:
    static constexpr const char* kSuffix = ".state";

    struct Range {
        int64_t from = 0;  // first missing byte
        int64_t to = 0;    // one past the last missing byte
    };

    std::string url;
    int64_t total = 0;
    std::string etag;
    std::string lastModified;
    std::vector<Range> missing;

    // The If-Range value: the ETag when there is one (strong comparison), else the date.
    std::string Validator() const { return etag.empty() ? lastModified : etag; }
    int64_t MissingBytes() const;

    std::string Serialize() const;
    // Empty when the text is not a whole, consistent state.
    static std::optional<CDownloadState> Parse(const std::string& text);

    // "<partPath>.state"
    static std::string PathFor(const std::string& partPath) { return partPath + kSuffix; }
    static std::optional<CDownloadState> Load(const std::string& path);
    bool Save(const std::string& path) const;
    static void Remove(const std::string& path);
    // How much of the file at url an earlier attempt into target left, in whole
    // percent; empty when no part file with a state of that URL is there.
    static std::optional<int> ContinuedPercent(const std::string& target, const std::string& url);
};

} // namespace basic_net
