#pragma once
// The data folder svservice serves:
//   catalogue.json      the catalogue: a list of entries, or an object holding it as "model"
//   models/<value>.json the install record of the catalogue entry <value>
//   files/...           archives, served at /files/...
// Files are read on every request, so a folder can be edited while it is served.

#include <json/json.h>

#include <optional>
#include <string>

namespace svservice {

class ServiceData {
public:
    explicit ServiceData(std::string folder);

    // The catalogue list; nullopt with a reason when missing or malformed.
    std::optional<Json::Value> Catalogue(std::string* reason) const;
    // The install record for value; nullopt with a reason when the value is not
    // a plain name, or the record is missing or malformed.
    std::optional<Json::Value> InstallRecord(const std::string& value, std::string* reason) const;
    // The file under files/ for a request path below /files/; empty when the path
    // would leave that folder or names no regular file.
    std::string FilePath(const std::string& relative) const;

    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

// Parses JSON text; nullopt when it does not parse.
std::optional<Json::Value> ParseJson(const std::string& text);
// The styled layout the program itself writes.
std::string WriteJson(const Json::Value& value);

} // namespace svservice
