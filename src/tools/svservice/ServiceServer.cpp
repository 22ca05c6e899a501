/*
 * Serves svservice over HTTP with cpp-httplib. The constructor registers four routes, and then
 * Bind, Serve and Stop run the server. Each POST handler opens the request envelope into a JSON
 * object through OpenRequest, asks ServiceData or ReportStore, and answers with a sealed JSON
 * object carrying "code" and either "msg" or "data". The files route streams raw bytes instead.
 * ServiceLog writes time-stamped lines to stderr for every request outcome.
 */
#include "ServiceServer.h"

#include "service/Envelope.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>

namespace svservice {

void ServiceLog(const char* format, ...)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    char text[2048];
    va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut to 2047 bytes. The flush makes each line appear at once.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(stderr, "%s svservice %s\n", stamp, text);
    std::fflush(stderr);
}

ServiceServer::ServiceServer(ServiceData& data, ReportStore& reports) : m_data(data), m_reports(reports)
{
    Routes();
}

void ServiceServer::Routes()
{
    m_server.Post("/v2/seravon/config", [this](const auto& req, auto& res) { OnConfig(req, res); });
    m_server.Post("/v2/seravon/model", [this](const auto& req, auto& res) { OnModel(req, res); });
    m_server.Post("/v1/report", [this](const auto& req, auto& res) { OnReport(req, res); });
    m_server.Get("/files/(.*)", [this](const auto& req, auto& res) { OnFile(req, res); });
}

int ServiceServer::Bind(const std::string& host, int port)
{
    // Port 0 lets the library choose a port and returns it. A fixed port is returned as given, or
    // -1 when binding fails.
    if (port == 0)
        return m_server.bind_to_any_port(host);
    return m_server.bind_to_port(host, port) ? port : -1;
}

bool ServiceServer::Serve()
{
    // Serve needs a successful Bind first and blocks until Stop is called.
    return m_server.listen_after_bind();
}

void ServiceServer::Stop()
{
    m_server.stop();
}

bool ServiceServer::OpenRequest(const httplib::Request& req, httplib::Response& res, Json::Value* body)
{
    std::string plain;
    const int ret = service::OpenEnvelope(req.body, &plain);
    // A body that does not open gets a plain-text 400 that is not sealed, and the handler stops.
    if (ret != 0) {
        ServiceLog("%s body of %zu bytes does not open: %d", req.path.c_str(), req.body.size(), ret);
        res.status = 400;
        res.set_content("the body is not an envelope\n", "text/plain");
        return false;
    }
    auto parsed = ParseJson(plain);
    if (!parsed || !parsed->isObject()) {
        ServiceLog("%s body opens but holds no JSON object", req.path.c_str());
        res.status = 400;
        res.set_content("the body holds no JSON object\n", "text/plain");
        return false;
    }
    *body = *parsed;
    return true;
}

// A sealing failure leaves a 500 with no body. Otherwise the HTTP status is always 200, even when
// the JSON code reports an error.
void ServiceServer::Answer(httplib::Response& res, const Json::Value& reply)
{
    std::string body;
    const int ret = service::SealEnvelope(WriteJson(reply), &body);
    if (ret != 0) {
        ServiceLog("cannot seal the answer: %d", ret);
        res.status = 500;
        return;
    }
    res.status = 200;
    res.set_header("Content-Encoding-X", "gzip");
    res.set_header("Content-Encrypt", "AES");
    res.set_content(body, "application/json;charset=UTF-8");
}

void ServiceServer::AnswerCode(httplib::Response& res, int code, const std::string& message)
{
    Json::Value reply(Json::objectValue);
    reply["code"] = code;
    reply["msg"] = message;
    Answer(res, reply);
}

void ServiceServer::OnConfig(const httplib::Request& req, httplib::Response& res)
{
    Json::Value body;
    if (!OpenRequest(req, res, &body))
        return;
    std::string reason;
    auto catalogue = m_data.Catalogue(&reason);
    if (!catalogue) {
        ServiceLog("config: %s", reason.c_str());
        // A catalogue error reaches the client as code 500 inside a sealed answer, with an HTTP
        // status of 200.
        AnswerCode(res, 500, reason);
        return;
    }
    Json::Value reply(Json::objectValue);
    reply["code"] = 0;
    reply["data"]["model"] = *catalogue;
    // The guid is used only for this log line, and a missing header logs it as empty.
    ServiceLog("config: %u models for guid %s", catalogue->size(),
               body["header"].isObject() ? body["header"].get("guid", "").asString().c_str() : "");
    Answer(res, reply);
}

void ServiceServer::OnModel(const httplib::Request& req, httplib::Response& res)
{
    Json::Value body;
    if (!OpenRequest(req, res, &body))
        return;
    // A missing or non-string value becomes "", which InstallRecord refuses as not a plain name,
    // giving code 404.
    const std::string value = body.get("value", "").isString() ? body.get("value", "").asString() : "";
    std::string reason;
    auto record = m_data.InstallRecord(value, &reason);
    if (!record) {
        ServiceLog("model: %s", reason.c_str());
        AnswerCode(res, 404, reason);
        return;
    }
    Json::Value reply(Json::objectValue);
    reply["code"] = 0;
    reply["data"] = *record;
    ServiceLog("model: install record of \"%s\"", value.c_str());
    Answer(res, reply);
}

void ServiceServer::OnReport(const httplib::Request& req, httplib::Response& res)
{
    Json::Value body;
    if (!OpenRequest(req, res, &body))
        return;
    const Json::Value rid = body.get("rid", Json::Value());
    // Only a non-empty string rid is accepted. Anything else is refused with code 1 and nothing is
    // stored.
    if (!rid.isString() || rid.asString().empty()) {
        ServiceLog("report without rid refused");
        AnswerCode(res, 1, "report without rid");
        return;
    }
    // cmdid is read from content.cmdid. A missing or non-integer value is stored and logged as 0.
    const Json::Value cmdid = body.isMember("content") && body["content"].isObject()
                                  ? body["content"].get("cmdid", Json::Value())
                                  : Json::Value();
    bool wasNew = false;
    // The whole opened body is stored in the styled layout. A rid that was already stored still
    // gets "ok", so a retrying client sees that its report is held.
    if (!m_reports.Store(rid.asString(), cmdid.isIntegral() ? cmdid.asLargestInt() : 0, WriteJson(body),
                         &wasNew)) {
        ServiceLog("report %s: database error", rid.asString().c_str());
        AnswerCode(res, 500, "database error");
        return;
    }
    ServiceLog("report %s cmdid %lld %s", rid.asString().c_str(),
               cmdid.isIntegral() ? static_cast<long long>(cmdid.asLargestInt()) : 0LL,
               wasNew ? "stored" : "already stored");
    AnswerCode(res, 0, "ok");
}

void ServiceServer::OnFile(const httplib::Request& req, httplib::Response& res)
{
    // matches[1] is the part of the path after "/files/".
    const std::string path = m_data.FilePath(req.matches[1]);
    if (path.empty()) {
        ServiceLog("file %s: not found", req.path.c_str());
        res.status = 404;
        return;
    }
    // The shared pointer keeps the stream open for as long as the provider can still be called,
    // which is after this handler has returned.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    file->seekg(0, std::ios::end);
    // The size is measured by seeking to the end, and the provider seeks again before each read.
    const auto size = static_cast<size_t>(file->tellg());
    ServiceLog("file %s: %zu bytes%s", req.path.c_str(), size, req.has_header("Range") ? " (range)" : "");
    // The library cuts the requested range out of what the provider gives
    // and answers 206 for it.
    res.set_content_provider(size, "application/octet-stream",
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buffer[64 * 1024];
                                 // Clearing the state is needed after an earlier read has hit end
                                 // of file, since seekg does nothing on a failed stream.
                                 file->clear();
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 // At most 64 KiB is sent per call, and the library calls again
                                 // for the rest. A read that returns nothing makes the provider
                                 // return false, which ends the response.
                                 const size_t chunk = std::min(length, sizeof(buffer));
                                 file->read(buffer, static_cast<std::streamsize>(chunk));
                                 const auto got = static_cast<size_t>(file->gcount());
                                 if (got == 0)
                                     return false;
                                 return sink.write(buffer, got);
                             });
}

} // namespace svservice
