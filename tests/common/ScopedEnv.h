#pragma once
// An environment variable set (or kept) for the length of a scope and put
// back as it was afterwards.

#include <cstdlib>
#include <optional>
#include <string>

namespace svtest {

class ScopedEnv {
public:
    // Leaves the variable as it is; the test may change it freely.
    explicit ScopedEnv(const char* name) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
    }
    // value null unsets the variable.
    ScopedEnv(const char* name, const char* value) : ScopedEnv(name)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace svtest
