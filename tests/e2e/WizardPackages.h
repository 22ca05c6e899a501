#pragma once
// Service data for the wizard's end-to-end runs: the three install packages
// made by the real 7z around the stand-ins of this build (the runtime
// 'ollama', a model in the runtime's own folder layout behind the model
// password, the chat client 'chatbox' as Chatbox/Chatbox), a catalogue of two
// entries and their install records.

#include "common/RunProgram.h"
#include "common/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

class WizardPackages {
public:
    static constexpr const char* kValue = "tiny:1b";
    static constexpr const char* kOtherValue = "other:2b";
    static constexpr int kModelId = 7;
    static constexpr const char* kRuntime = "ollama-linux.7z";
    static constexpr const char* kModel = "tiny-1b.7z";
    static constexpr const char* kChatbox = "Chatbox-linux.7z";

    explicit WizardPackages(const std::string& dataFolder) : m_data(dataFolder)
    {
        namespace fs = std::filesystem;
        const std::string files = m_data + "/files";
        fs::create_directories(files);
        fs::create_directories(m_data + "/models");
        const std::string work = m_work.Path();
        const std::string bin = SV_BIN_DIR;

        fs::create_directories(work + "/runtime");
        fs::copy_file(bin + "/ollama", work + "/runtime/ollama");
        m_ok = Pack(files + "/" + kRuntime, work + "/runtime", {"ollama"}, "");

        Write(work + "/model/models/manifests/registry.ollama.ai/library/tiny/1b",
              R"({"schemaVersion":2,"layers":[{"digest":"sha256:tiny","size":4}]})");
        Write(work + "/model/models/blobs/sha256-tiny", "tiny");
        m_ok = m_ok && Pack(files + "/" + kModel, work + "/model", {"models"}, "731904qx");

        fs::create_directories(work + "/chat/Chatbox");
        fs::copy_file(bin + "/chatbox", work + "/chat/Chatbox/Chatbox");
        m_ok = m_ok && Pack(files + "/" + kChatbox, work + "/chat", {"Chatbox"}, "");
    }

    bool Ok() const { return m_ok; }
    std::string File(const std::string& name) const { return m_data + "/files/" + name; }

    // Catalogue and records for archives served under base (http://host:port).
    // runtimeUrl replaces the runtime archive's address when given.
    void WriteRecords(const std::string& base, const std::string& runtimeUrl = "") const
    {
        Write(m_data + "/catalogue.json",
              std::string(R"({"model": [{"value": ")") + kValue +
                  R"(", "label": "Tiny 1B", "text": "小巧的测试模型", "recommend": true}, {"value": ")" +
                  kOtherValue + R"(", "label": "Other 2B", "text": "另一个模型", "recommend": false}]})");
        for (const char* value : {kValue, kOtherValue}) {
            const std::string runtime = runtimeUrl.empty() ? base + "/files/" + kRuntime : runtimeUrl;
            Write(m_data + "/models/" + value + ".json",
                  "{ \"model\": { \"url\": \"" + runtime + "\", \"size\": " + Size(kRuntime) +
                      ", \"model_id\": " + std::to_string(kModelId) + ", \"llm\": { \"label\": \"Tiny 1B\", " +
                      Package(base, kModel) + " } }, \"chatbox\": { " + Package(base, kChatbox) +
                      " }, \"service\": \"https://example.com/s\", \"study\": \"https://example.com/t\" }");
        }
    }

    // Makes the model package unpack to zeroBytes more (a file of zeros, which
    // packs to almost nothing); WriteRecords again afterwards for its size.
    bool GrowModel(size_t zeroBytes)
    {
        namespace fs = std::filesystem;
        const std::string work = m_work.Path();
        std::ofstream(work + "/model/models/blobs/sha256-zeros", std::ios::binary) << std::string(zeroBytes, '\0');
        fs::remove(File(kModel));
        return Pack(File(kModel), work + "/model", {"models"}, "731904qx");
    }

    // Overwrites an archive with as many bytes that are no archive at all.
    void Break(const std::string& name) const
    {
        const std::string path = File(name);
        Write(path, std::string(std::filesystem::file_size(path), 'x'));
    }

    // Takes an archive away from the service (its address then answers 404) and gives it back.
    void Withdraw(const std::string& name) const { std::filesystem::rename(File(name), File(name) + ".away"); }
    void Restore(const std::string& name) const { std::filesystem::rename(File(name) + ".away", File(name)); }

private:
    std::string Size(const std::string& name) const
    {
        std::error_code error;
        auto size = std::filesystem::file_size(File(name), error);
        if (error)
            size = std::filesystem::file_size(File(name) + ".away");
        return std::to_string(size);
    }
    std::string Package(const std::string& base, const char* name) const
    {
        return "\"url\": \"" + base + "/files/" + name + "\", \"size\": " + Size(name);
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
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
        return svtest::RunProgram("7z", args, from).exitCode == 0;
    }

    std::string m_data;
    svtest::TempFolder m_work;
    bool m_ok = false;
};

} // namespace e2e
