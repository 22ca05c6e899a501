#pragma once
// Test helper: a service data folder with the three install packages made by
// the real 7z (a runtime archive holding ollama/ at its top, a model archive in
// the runtime's layout under models/ with the model password, a chat client
// archive holding Chatbox/Chatbox), one catalogue entry and its install record.
//
//   InstallPackages packages(dataFolder);          // the archives
//   packages.WriteRecord("http://127.0.0.1:port"); // catalogue.json and models/tiny.json
//
// Packages can be broken or withdrawn afterwards to make a step fail.

#include "common/RunProgram.h"
#include "common/TempFolder.h"

#include <crypto++/files.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/sha.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace svtest {

class InstallPackages {
public:
    static constexpr const char* kValue = "tiny:1b";
    static constexpr const char* kRuntime = "ollama-linux.7z";
    static constexpr const char* kModel = "tiny-1b.7z";
    static constexpr const char* kChatbox = "Chatbox-linux.7z";

    // modelBlobBytes: size of the model's blob (random, so it does not compress).
    explicit InstallPackages(const std::string& dataFolder, size_t modelBlobBytes = 256 * 1024)
        : m_data(dataFolder)
    {
        namespace fs = std::filesystem;
        const std::string files = m_data + "/files";
        fs::create_directories(files);
        const std::string work = m_work.Path();

        WriteText(work + "/runtime/ollama", "#!/bin/sh\necho stand-in runtime\n");
        fs::permissions(work + "/runtime/ollama", fs::perms::owner_all, fs::perm_options::add);
        m_ok = Pack(files + "/" + kRuntime, work + "/runtime", {"ollama"}, "");

        WriteText(work + "/model/models/manifests/registry.ollama.ai/library/tiny/1b",
                  R"({"schemaVersion":2,"layers":[{"digest":"sha256:tiny"}]})");
        WriteText(work + "/model/models/blobs/sha256-tiny", RandomBytes(modelBlobBytes));
        m_ok = m_ok && Pack(files + "/" + kModel, work + "/model", {"models"}, "731904qx");

        WriteText(work + "/chat/Chatbox/Chatbox", "#!/bin/sh\necho stand-in chat client\n");
        fs::permissions(work + "/chat/Chatbox/Chatbox", fs::perms::owner_all, fs::perm_options::add);
        m_ok = m_ok && Pack(files + "/" + kChatbox, work + "/chat", {"Chatbox"}, "");
    }

    bool Ok() const { return m_ok; }
    std::string File(const std::string& name) const { return m_data + "/files/" + name; }

    // Writes the catalogue and the record of kValue for archives served under
    // base (http://host:port); withSha256 adds each archive's "sha256".
    void WriteRecord(const std::string& base, bool withSha256 = true) const
    {
        auto package = [&](const char* name) {
            std::string text = "\"url\": \"" + base + "/files/" + name + "\", \"size\": " + Size(name);
            if (withSha256)
                text += ", \"sha256\": \"" + Sha256(File(name)) + "\"";
            return text;
        };
        WriteText(m_data + "/catalogue.json",
                  std::string(R"({"model": [{"value": ")") + kValue + R"(", "label": "Tiny", "text": "t"}]})");
        WriteText(m_data + "/models/" + kValue + ".json",
                  "{ \"model\": { " + package(kRuntime) + ", \"model_id\": 7, \"llm\": { \"label\": \"Tiny 1B\", " +
                      package(kModel) + " } }, \"chatbox\": { " + package(kChatbox) +
                      " }, \"service\": \"https://example.com/s\", \"study\": \"https://example.com/t\" }");
    }

    // The install record as the service would answer it (for in-process tests).
    std::string RecordText() const { return ReadText(m_data + "/models/" + kValue + ".json"); }

    // Replaces an archive by bytes 7z cannot unpack, keeping its size.
    void Break(const std::string& name) const
    {
        const std::string path = File(name);
        WriteText(path, std::string(std::filesystem::file_size(path), 'x'));
    }

    static std::string Sha256(const std::string& path)
    {
        std::string hex;
        CryptoPP::SHA256 sha;
        CryptoPP::FileSource(path.c_str(), true,
                             new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
        return hex;
    }

private:
    std::string Size(const std::string& name) const { return std::to_string(std::filesystem::file_size(File(name))); }

    static bool Pack(const std::string& archive, const std::string& from, const std::vector<std::string>& items,
                     const std::string& password)
    {
        std::vector<std::string> args = {"a", "-bd", "-y"};
        if (!password.empty()) {
            args.push_back("-p" + password);
            args.push_back("-mhe=on");
        }
        args.push_back(archive);
        args.insert(args.end(), items.begin(), items.end());
        return RunProgram("7z", args, from).exitCode == 0;
    }

    static std::string RandomBytes(size_t count)
    {
        std::mt19937_64 random(42);
        std::string bytes(count, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    }

    std::string m_data;
    TempFolder m_work;
    bool m_ok = false;
};

} // namespace svtest
