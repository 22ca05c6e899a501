/*
 * Picks a desktop folder dialog tool, runs it as a child process and turns what it prints into a
 * folder answer. CommandLineFor builds a shell command for zenity, else kdialog, or returns an
 * empty string when neither is found. Run starts that command with piped output, reads all of it,
 * waits for the exit code, and keeps the first line. A start failure gives NoChooser; a failed
 * wait, a nonzero exit or an answer that is not an absolute path gives Cancelled.
 */
#include "app/ToolFolderChooser.h"

#include "diag/Log.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "support/SysUtils.h"

#include <cstdlib>

namespace app {

namespace {

std::string Utf8(const std::wstring& text)
{
    return util::WideToMultiByte(text, util::CP_UTF8);
}

// The first line of the tool's answer, without its line end and without a
// trailing separator (the root stays "/").
std::wstring FirstLine(const std::string& output)
{
    // With no '\n', find returns npos and substr keeps the whole text, so "/home/a/\n" first
    // becomes "/home/a/".
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The size check keeps the root, so "///" ends as "/" and "/home/a/" as "/home/a".
    while (line.size() > 1 && line.back() == '/')
        line.pop_back();
    return util::MultiByteToWide(line, util::CP_UTF8);
}

} // namespace

std::string CToolFolderChooser::CommandLineFor(const std::wstring& title)
{
    const std::string quotedTitle = platform::CommandLine::Quote(Utf8(title));
    // zenity is preferred when both tools are installed.
    if (!platform::ChildProcess::FindProgram("zenity").empty())
        return "zenity --file-selection --directory --title=" + quotedTitle;
    if (!platform::ChildProcess::FindProgram("kdialog").empty()) {
        // kdialog needs a start folder; an unset or empty HOME falls back to "/".
        const char* home = std::getenv("HOME");
        return "kdialog --title " + quotedTitle + " --getexistingdirectory " +
               platform::CommandLine::Quote(home && *home ? home : "/");
    }
    return {};
}

FolderAnswer CToolFolderChooser::Run(const std::string& commandLine)
{
    platform::ChildOptions options;
    options.commandLine = commandLine;
    options.output = platform::ChildOutput::Pipe;
    platform::ChildProcess tool;
    SVLOG("ChooseFolder runs %s", commandLine.c_str());
    if (!tool.Start(options)) {
        SVLOG("ChooseFolder cannot start %s (error %d)", commandLine.c_str(), tool.LastError());
        return FolderAnswer::NoChooser();
    }
    std::string output;
    char buffer[4096];
    // All output is drained before Wait, reading until Read returns zero or a negative value.
    for (long got; (got = tool.Read(buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    int exitCode = -1;
    // A dialog closed without a choice shows up here as a nonzero exit and counts as Cancelled.
    if (!tool.Wait(exitCode) || exitCode != 0) {
        SVLOG("ChooseFolder cancelled (exit code %d)", exitCode);
        return FolderAnswer::Cancelled();
    }
    const std::wstring folder = FirstLine(output);
    if (folder.empty() || folder[0] != L'/') {
        SVLOG("ChooseFolder ignores an answer that is not an absolute folder: %s", Utf8(folder).c_str());
        return FolderAnswer::Cancelled();
    }
    SVLOGW(L"ChooseFolder chose %s", folder.c_str());
    return FolderAnswer::Chosen(folder);
}

} // namespace app
