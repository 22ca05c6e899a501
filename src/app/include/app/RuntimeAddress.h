#pragma once
// Where the local runtime listens, read from OLLAMA_HOST as Ollama itself
// reads it: "[scheme://]host[:port][/path]", default http://localhost:11434.
// A port that is not a number from 0 to 65535 keeps the default; quotes and
// spaces around the value are dropped.

#include <string>

namespace app {

class CRuntimeAddress {
public:
    static CRuntimeAddress FromEnvironment();
    static CRuntimeAddress Parse(const std::string& value);

    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }
    // <scheme>://<host>:<port><path>/api/tags (an IPv6 host in brackets).
    std::string TagsUrl() const;
    // True when something accepts a connection at this address within
    // timeoutMs: whoever it is, a runtime started now could not listen there.
    bool Answers(long timeoutMs) const;

private:
    std::string m_scheme = "http";
    std::string m_host = "localhost";
    int m_port = 11434;
    std::string m_path;
};

} // namespace app
