#pragma once
// svservice's HTTP side. Every service call is a POST whose body is the
// envelope of a JSON object; every answer is the envelope of
// {"code": 0 on success, "data": ...} with the two marker headers:
//   /v2/seravon/config  -> data.model = the catalogue
//   /v2/seravon/model   -> data = the install record of the body's "value"
//   /v1/report          -> the report is stored once per "rid"
//   GET /files/...      -> archives, with byte ranges (206)
// A body that does not open, or that is not a JSON object, gets HTTP 400.

#include "ReportStore.h"
#include "ServiceData.h"

#include <httplib.h>

#include <string>

namespace svservice {

class ServiceServer {
public:
    ServiceServer(ServiceData& data, ReportStore& reports);

    // Binds host:port (port 0 picks a free one); returns the bound port or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop is called (from another thread or a signal thread).
    bool Serve();
    // Ends Serve; safe to call before Serve has started accepting.
    void Stop();
    bool IsRunning() const { return m_server.is_running(); }

private:
    void Routes();
    // Opens the request body into a JSON object; on failure answers 400.
    bool OpenRequest(const httplib::Request& req, httplib::Response& res, Json::Value* body);
    static void Answer(httplib::Response& res, const Json::Value& reply);
    static void AnswerCode(httplib::Response& res, int code, const std::string& message);

    void OnConfig(const httplib::Request& req, httplib::Response& res);
    void OnModel(const httplib::Request& req, httplib::Response& res);
    void OnReport(const httplib::Request& req, httplib::Response& res);
    void OnFile(const httplib::Request& req, httplib::Response& res);

    ServiceData& m_data;
    ReportStore& m_reports;
    httplib::Server m_server;
};

// One line on stderr: "<time> svservice <text>".
void ServiceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace svservice
