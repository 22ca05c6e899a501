/*
 * Reads the served folder on each call. Catalogue and InstallRecord read and parse catalogue.json
 * or models/<name>.json, and FilePath maps a request path to a regular file under files/. Failures
 * return nullopt or an empty string, with a reason written through the pointer where one is
 * passed. ParseJson and WriteJson are the JSON reader and writer the rest of the service uses.
 */
#include "ServiceData.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace svservice {

namespace {

std::optional<Json::Value> ReadJsonFile(const fs::path& path, std::string* reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = "cannot read " + path.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto value = ParseJson(text.str());
    // A parse failure still returns the empty value, with the reason set.
    if (!value)
        *reason = "malformed JSON in " + path.string();
    return value;
}

bool IsPlainName(const std::string& name)
{
    // This rejects empty names, "." and "..", path separators and NUL, so that value + ".json"
    // names a file directly inside models/.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

std::optional<Json::Value> ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return std::nullopt;
    return value;
}

std::string WriteJson(const Json::Value& value)
{
    Json::StyledWriter writer;
    return writer.write(value);
}

ServiceData::ServiceData(std::string folder) : m_folder(std::move(folder)) {}

std::optional<Json::Value> ServiceData::Catalogue(std::string* reason) const
{
    auto value = ReadJsonFile(fs::path(m_folder) / "catalogue.json", reason);
    if (!value)
        return std::nullopt;
    // Both {"model": [...]} and a bare array are accepted. {"model": {...}} fails the array check
    // below.
    if (value->isObject() && value->isMember("model"))
        value = (*value)["model"];
    if (!value->isArray()) {
        *reason = "catalogue.json holds no list of models";
        return std::nullopt;
    }
    return value;
}

std::optional<Json::Value> ServiceData::InstallRecord(const std::string& value, std::string* reason) const
{
    if (!IsPlainName(value)) {
        *reason = "not a model name: \"" + value + "\"";
        return std::nullopt;
    }
    auto record = ReadJsonFile(fs::path(m_folder) / "models" / (value + ".json"), reason);
    if (record && !record->isObject()) {
        *reason = "install record of \"" + value + "\" is not an object";
        return std::nullopt;
    }
    return record;
}

std::string ServiceData::FilePath(const std::string& relative) const
{
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(m_folder) / "files", ec);
    if (ec)
        return {};
    // relative_path drops any root, so a request for "/etc/x" is joined as "etc/x" under files/.
    const fs::path target = fs::weakly_canonical(root / fs::path(relative).relative_path(), ec);
    if (ec)
        return {};
    // The target must stay inside files/ after "..", links and the like are resolved.
    const auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    (void)unused;
    // Directories and other non-regular files are refused as well, giving an empty result.
    if (rootEnd != root.end() || !fs::is_regular_file(target, ec))
        return {};
    return target.string();
}

} // namespace svservice
