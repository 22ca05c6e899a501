#include "CrashDumpWriter.h"

#include "CrashRegisters.h"
#include "CrashSetup.h"
#include "SafeText.h"

#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace core_crash {

namespace {

constexpr size_t kLineSize = 4608;   // a path of PATH_MAX and its label
constexpr size_t kPageSize = 4096;

// Copies `length` bytes at `address` of this process without touching them
// directly: an unmapped page gives an error instead of a second fault.
bool ReadOwnMemory(uint64_t address, void* out, size_t length)
{
    iovec local {out, length};
    iovec remote {reinterpret_cast<void*>(address), length};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length);
}

} // namespace

const char* CrashDumpWriter::SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

bool CrashDumpWriter::Write(const CrashFacts& facts)
{
    WriteHeader(facts);
    WriteRegisters(facts);
    WriteStack(facts);
    WriteMaps();
    // The unwinder reads the stack through the frames' own records; on a
    // stack that is badly broken it may fault, so it comes after everything
    // that can be had without it.
    WriteBacktrace(facts);
    WriteLine("end", 3);
    return m_ok;
}

void CrashDumpWriter::WriteHeader(const CrashFacts& facts)
{
    char buffer[kLineSize];
    WriteLine("SVDUMP 1", 8);
    SafeText(buffer, sizeof buffer).Add("program ").Add(m_setup.program.c_str());
    WriteLine(buffer, SafeText::Length(buffer));
    SafeText(buffer, sizeof buffer).Add("title ").Add(m_setup.title.c_str());
    WriteLine(buffer, SafeText::Length(buffer));
    SafeText(buffer, sizeof buffer).Add("version ").Add(m_setup.fileVersion.c_str());
    WriteLine(buffer, SafeText::Length(buffer));
    SafeText(buffer, sizeof buffer).Add("build-id ").Add(m_setup.buildId.c_str());
    WriteLine(buffer, SafeText::Length(buffer));

    SafeText pid(buffer, sizeof buffer);
    pid.Add("pid ").AddDecimal(facts.pid);
    WriteLine(pid.c_str(), pid.length());
    SafeText tid(buffer, sizeof buffer);
    tid.Add("tid ").AddDecimal(facts.tid);
    WriteLine(tid.c_str(), tid.length());

    SafeText time(buffer, sizeof buffer);
    time.Add("time ").AddDecimalPadded(facts.time.year, 4).AddChar('-').AddDecimalPadded(facts.time.month, 2);
    time.AddChar('-').AddDecimalPadded(facts.time.day, 2).AddChar(' ').AddDecimalPadded(facts.time.hour, 2);
    time.AddChar(':').AddDecimalPadded(facts.time.minute, 2).AddChar(':').AddDecimalPadded(facts.time.second, 2);
    WriteLine(time.c_str(), time.length());

    SafeText signal(buffer, sizeof buffer);
    signal.Add("signal ").AddDecimal(facts.signal).AddChar(' ').Add(SignalName(facts.signal));
    WriteLine(signal.c_str(), signal.length());
    SafeText code(buffer, sizeof buffer);
    code.Add("code ").AddDecimal(facts.code);
    WriteLine(code.c_str(), code.length());
    SafeText fault(buffer, sizeof buffer);
    fault.Add("fault-address 0x").AddHex(facts.faultAddress);
    WriteLine(fault.c_str(), fault.length());
    SafeText exception(buffer, sizeof buffer);
    exception.Add("exception-code ").AddDecimal(static_cast<int32_t>(facts.exceptionCode));
    exception.Add(" 0x").AddHex(facts.exceptionCode, 8);
    WriteLine(exception.c_str(), exception.length());
}

void CrashDumpWriter::WriteRegisters(const CrashFacts& facts)
{
    char buffer[128];
    const CrashRegisters registers(facts.context);
    const size_t count = facts.context ? CrashRegisters::Count() : 0;
    SafeText header(buffer, sizeof buffer);
    header.Add("registers ").AddDecimal(static_cast<long long>(count));
    WriteLine(header.c_str(), header.length());
    for (size_t i = 0; i < count; ++i) {
        SafeText line(buffer, sizeof buffer);
        line.Add(CrashRegisters::Name(i)).Add(" 0x").AddHex(registers.Value(i), 16);
        WriteLine(line.c_str(), line.length());
    }
}

void CrashDumpWriter::WriteBacktrace(const CrashFacts& facts)
{
    // The unwinder starts in this handler; the frames before the interrupted
    // code (handler, signal trampoline) are dropped.
    void* frames[kMaxFrames + 8];
    const int total = backtrace(frames, static_cast<int>(kMaxFrames + 8));
    const uint64_t pc = CrashRegisters(facts.context).ProgramCounter();
    int first = 0;
    for (int i = 0; i < total; ++i) {
        if (reinterpret_cast<uint64_t>(frames[i]) == pc) {
            first = i;
            break;
        }
    }
    int count = total - first;
    if (count > static_cast<int>(kMaxFrames))
        count = static_cast<int>(kMaxFrames);

    char buffer[64];
    SafeText header(buffer, sizeof buffer);
    header.Add("backtrace ").AddDecimal(count);
    WriteLine(header.c_str(), header.length());
    for (int i = 0; i < count; ++i) {
        SafeText line(buffer, sizeof buffer);
        line.Add("0x").AddHex(reinterpret_cast<uint64_t>(frames[first + i]));
        WriteLine(line.c_str(), line.length());
    }
}

void CrashDumpWriter::WriteStack(const CrashFacts& facts)
{
    const uint64_t sp = CrashRegisters(facts.context).StackPointer();
    char page[kPageSize];
    // After a stack overflow the stack pointer sits in the guard page: the
    // copy then starts at the first readable page above it.
    uint64_t start = sp;
    while (start != 0 && start - sp < kStackCopyBytes && !ReadOwnMemory(start, page, 1))
        start = (start / kPageSize + 1) * kPageSize;
    if (start - sp >= kStackCopyBytes)
        start = sp;
    // The readable run from there upwards, up to the copy size: first to the
    // end of the start's page, then whole pages.
    size_t length = 0;
    while (start != 0 && length < kStackCopyBytes) {
        const uint64_t at = start + length;
        size_t chunk = kPageSize - static_cast<size_t>(at % kPageSize);
        if (chunk > kStackCopyBytes - length)
            chunk = kStackCopyBytes - length;
        if (!ReadOwnMemory(at, page, chunk))
            break;
        length += chunk;
    }

    char buffer[96];
    SafeText header(buffer, sizeof buffer);
    header.Add("stack 0x").AddHex(start).AddChar(' ').AddDecimal(static_cast<long long>(length));
    WriteLine(header.c_str(), header.length());
    for (size_t done = 0; done < length;) {
        const uint64_t at = start + done;
        size_t chunk = kPageSize - static_cast<size_t>(at % kPageSize);
        if (chunk > length - done)
            chunk = length - done;
        // A page that went away since it was measured is written as zeros,
        // so the length said above is what follows.
        if (!ReadOwnMemory(at, page, chunk)) {
            for (size_t i = 0; i < chunk; ++i)
                page[i] = 0;
        }
        WriteBytes(page, chunk);
        done += chunk;
    }
    WriteBytes("\n", 1);
}

void CrashDumpWriter::WriteMaps()
{
    WriteLine("maps", 4);
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char buffer[kPageSize];
    bool endsWithBreak = true;
    for (;;) {
        const ssize_t got = read(maps, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        WriteBytes(buffer, static_cast<size_t>(got));
        endsWithBreak = buffer[got - 1] == '\n';
    }
    close(maps);
    if (!endsWithBreak)
        WriteBytes("\n", 1);
}

void CrashDumpWriter::WriteLine(const char* text, size_t length)
{
    WriteBytes(text, length);
    WriteBytes("\n", 1);
}

void CrashDumpWriter::WriteBytes(const void* data, size_t length)
{
    const char* next = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(m_fd, next, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_ok = false;
            return;
        }
        next += written;
        length -= static_cast<size_t>(written);
    }
}

} // namespace core_crash
