#pragma once
// A session bus of a test's own (a real dbus-daemon) and the stand-in desktop
// portal on it (tests/fixtures/desktop_portal), each ended with its scope; and
// the portal's record of what it was asked.

#include "common/ServerProcess.h"
#include "common/TempFolder.h"

#include <csignal>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace svtest {

// A program that prints one line once it serves, ended (SIGTERM) with its scope.
class StartedProgram {
public:
    explicit StartedProgram(const std::vector<std::string>& argv) : m_server(StartServerProcess(argv)) {}
    ~StartedProgram()
    {
        if (m_server.pid > 0) {
            ::kill(m_server.pid, SIGTERM);
            ::waitpid(m_server.pid, nullptr, 0);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    const std::string& FirstLine() const { return m_server.firstLine; }

private:
    StartedServer m_server;
};

// A session bus listening at <folder>/bus; its address is its first line. The
// machine's own services (a real portal among them) are not activatable on it.
inline std::unique_ptr<StartedProgram> StartSessionBus(const std::string& folder)
{
    const std::string config = folder + "/session.conf";
    WriteText(config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + folder + R"(/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    return std::make_unique<StartedProgram>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"});
}

// The stand-in portal on the bus at address, answering as mode says (see its
// main.cpp) and recording each request in record; its first line is "ready".
inline std::unique_ptr<StartedProgram> StartDesktopPortal(const std::string& address, const std::string& record,
                                                          const std::vector<std::string>& mode)
{
    std::vector<std::string> argv{"env", "DBUS_SESSION_BUS_ADDRESS=" + address, SV_BIN_DIR "/desktop_portal",
                                  "--record", record};
    argv.insert(argv.end(), mode.begin(), mode.end());
    return std::make_unique<StartedProgram>(argv);
}

// The portal's record of its last request: parent, title, handle_token, modal,
// directory, request -> value.
inline std::map<std::string, std::string> ReadPortalRecord(const std::string& path)
{
    std::map<std::string, std::string> record;
    std::istringstream lines(ReadText(path));
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            record[line.substr(0, equals)] = line.substr(equals + 1);
    return record;
}

} // namespace svtest
