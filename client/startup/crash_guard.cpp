// The crash guard. Everything the handler does is async-signal safe in practice: fixed buffers
// filled at install time, hand-made number formatting, write(2), process_vm_readv(2) for memory
// that may be unreadable, fork and execve for the reporter.
#include "client/startup/crash_guard.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "client/core/settings.h"

// Handed to execve, so the reporter runs with the environment of the crashed program.
extern char **environ;

namespace {

// Set by the first report and never reset. Being atomic, it lets one thread through when several
// crash together, and it stops a crash inside the report writer from starting a second report.
std::atomic<bool> g_handled{false};
// InstallCrashGuard fills these four buffers and the handler just reads them, because building
// strings there could allocate while the heap is locked or damaged.
char g_log_path[PATH_MAX];
char g_exe_path[PATH_MAX];
char g_exe_name[PATH_MAX];
char g_reporter[PATH_MAX];
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// write may accept part of the text, so the loop continues with the rest. On an error the text is
// dropped, as a crash report has nowhere to complain.
void Put(int fd, const char *text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

// Fills the buffer from the right, one hex digit per four bits, with leading zeros: 10 with two
// digits gives "0a". digits may be at most 16, which with the terminator fills the buffer.
void PutHex(int fd, uint64_t value, int digits) {
    char buffer[17];
    for (int i = digits - 1; i >= 0; --i, value >>= 4) buffer[i] = "0123456789abcdef"[value & 15];
    buffer[digits] = '\0';
    Put(fd, buffer);
}

void PutDecimal(int fd, int64_t value) {
    char buffer[24];
    int i = 23;
    buffer[i] = '\0';
    bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits come out last first and are placed backwards: 42 puts down '2', then '4' before it.
    // The do loop makes 0 print as "0".
    do {
        buffer[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) buffer[--i] = '-';
    Put(fd, buffer + i);
}

// Reads n bytes at address without faulting; false when they are not readable.
bool ReadMemory(uintptr_t address, void *out, size_t n) {
    iovec local{out, n};
    iovec remote{reinterpret_cast<void *>(address), n};
    // The kernel does the copying and reports a bad address as an error, where a plain read would
    // fault again inside the handler. A partial copy counts as unreadable, so out is to be used
    // only on true.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}

const char *Description(int signal) {
    switch (signal) {
    case SIGSEGV: return "a Segmentation Fault";
    case SIGBUS: return "a Bus Error";
    case SIGFPE: return "an Arithmetic Exception";
    case SIGILL: return "an Illegal Instruction";
    case SIGABRT: return "an Abort";
    case 0: return "an Uncaught C++ Exception";
    default: return "an Unknown exception type";
    }
}

// Reads the tracer's process id from the process status; 0 means that nobody traces. If the file
// cannot be read or lacks the entry, the answer is no.
bool UnderDebugger() {
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return false;
    buffer[n] = '\0';
    const char *tracer = std::strstr(buffer, "TracerPid:");
    if (!tracer) return false;
    // Steps over the ten characters of "TracerPid:". A real process id does not begin with 0, so
    // the first digit decides.
    tracer += 10;
    while (*tracer == ' ' || *tracer == '\t') ++tracer;
    return *tracer != '0';
}

// Passed through dl_iterate_phdr to both callbacks: PutModule uses fd, FindModule compares pc and
// leaves the name it found in holder.
struct ModuleWalk {
    int fd;
    uintptr_t pc;
    const char *holder;
};

int PutModule(dl_phdr_info *info, size_t, void *data) {
    auto *walk = static_cast<ModuleWalk *>(data);
    // The loader lists the main program with an empty name, so the path saved at installation
    // takes its place.
    const char *name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : g_exe_path;
    Put(walk->fd, "0x");
    PutHex(walk->fd, info->dlpi_addr, 16);
    Put(walk->fd, " ");
    Put(walk->fd, name);
    Put(walk->fd, "\n");
    // Zero keeps dl_iterate_phdr going, so all modules are listed; FindModule returns 1 to stop at
    // its match.
    return 0;
}

int FindModule(dl_phdr_info *info, size_t, void *data) {
    auto *walk = static_cast<ModuleWalk *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &h = info->dlpi_phdr[i];
        // Program headers hold addresses relative to the module, so the load address is added. The
        // end is exclusive: a segment at 0x1000 of size 0x200 holds 0x11ff but not 0x1200.
        uintptr_t start = info->dlpi_addr + h.p_vaddr;
        if (h.p_type == PT_LOAD && walk->pc >= start && walk->pc < start + h.p_memsz) {
            walk->holder = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : g_exe_path;
            return 1;
        }
    }
    return 0;
}

void PutRegisters(int fd, const ucontext_t *uc, uintptr_t *pc, uintptr_t *sp) {
    Put(fd, "Context:\n");
#if defined(__x86_64__)
    // The order must match the REG_ numbering of gregs, because the loop pairs name and value by
    // index alone.
    static const char *names[] = {"R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15", "RDI",
                                  "RSI", "RBP", "RBX", "RDX", "RAX", "RCX", "RSP", "RIP",
                                  "EFL", "CSGSFS", "ERR", "TRAPNO", "OLDMASK", "CR2"};
    for (int i = 0; i < NGREG; ++i) {
        Put(fd, names[i]);
        Put(fd, "=0x");
        PutHex(fd, static_cast<uint64_t>(uc->uc_mcontext.gregs[i]), 16);
        Put(fd, i % 4 == 3 ? "\n" : "  ");
    }
    Put(fd, "\n");
    *pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    *sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        Put(fd, "X");
        PutDecimal(fd, i);
        Put(fd, "=0x");
        PutHex(fd, uc->uc_mcontext.regs[i], 16);
        Put(fd, i % 4 == 3 ? "\n" : "  ");
    }
    Put(fd, "\nSP=0x");
    PutHex(fd, uc->uc_mcontext.sp, 16);
    Put(fd, "  PC=0x");
    PutHex(fd, uc->uc_mcontext.pc, 16);
    Put(fd, "\n");
    *pc = uc->uc_mcontext.pc;
    *sp = uc->uc_mcontext.sp;
#else
    (void)uc;
    Put(fd, "(registers of this processor are not written)\n");
#endif
}

// The parent does not wait for the child. True tells that the fork succeeded; if execve then
// fails, the child ends with status 127.
bool StartReporter() {
    if (access(g_reporter, X_OK) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        char *argv[] = {g_reporter, g_exe_name, nullptr};
        execve(g_reporter, argv, environ);
        // _exit and not exit: the child is a copy of the crashed program and must not run its exit
        // handlers or flush its buffers.
        _exit(127);
    }
    return true;
}

// Writes the report, then restores the default action so that the system ends the process with the
// original signal.
void OnSignal(int signal, siginfo_t *info, void *context) {
    WriteCrashReport(signal, info, context, "signal handler");
    // Default course: the fault repeats (or the signal is raised again) with the default action.
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    // A fault raised by the processor has a positive si_code and repeats when the handler returns
    // to the same instruction. One sent by kill or raise would not repeat, so it is raised again;
    // it stays blocked until the handler returns and then takes effect.
    if (signal == SIGABRT || (info && info->si_code <= 0)) raise(signal);
}

// There is no signal here, so the report gets number 0 and no context. SIGABRT is set to its
// default first, so that abort ends the process directly and does not pass through OnSignal.
void OnTerminate() {
    WriteCrashReport(0, nullptr, nullptr, "terminate handler");
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGABRT, &plain, nullptr);
    std::abort();
}

void CopyTo(char *out, const std::string &text) {
    std::strncpy(out, text.c_str(), PATH_MAX - 1);
    // strncpy leaves out the terminator when the text fills the space; longer paths are cut to
    // PATH_MAX - 1.
    out[PATH_MAX - 1] = '\0';
}

}  // namespace

bool WriteCrashReport(int signal, void *signal_info, void *context, const char *place) {
    if (g_handled.exchange(true)) return false;  // a later crash goes to the system
    // O_TRUNC keeps just the latest report, and O_SYNC sends each piece to disk as written, so a
    // report broken off halfway still holds what came before.
    int fd = open(g_log_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_SYNC, 0600);
    if (fd < 0) {
        Put(STDERR_FILENO, "Error creating exception report\n");
        return false;
    }
    // The mode given to open applies to a newly created file; one left from an earlier run would
    // keep its old rights.
    fchmod(fd, 0600);
    uintptr_t pc = 0, sp = 0;
    const ucontext_t *uc = static_cast<const ucontext_t *>(context);
    if (uc) {
#if defined(__x86_64__)
        pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
        pc = uc->uc_mcontext.pc;
        sp = uc->uc_mcontext.sp;
#endif
    }
    // "Unknown" stays when there is no program counter or no module contains it, as with code made
    // at run time.
    ModuleWalk walk{fd, pc, "Unknown"};
    if (pc) dl_iterate_phdr(FindModule, &walk);
    const char *module = std::strrchr(walk.holder, '/');
    module = module ? module + 1 : walk.holder;

    // 1. What happened where.
    Put(fd, g_exe_name);
    Put(fd, " caused ");
    Put(fd, Description(signal));
    Put(fd, " (signal ");
    PutDecimal(fd, signal);
    Put(fd, ")\nin module ");
    Put(fd, module);
    Put(fd, " at 0x");
    PutHex(fd, pc, 16);
    Put(fd, ".\n\n");
    // 2. The guarded place.
    Put(fd, "Exception handler called in ");
    Put(fd, place);
    Put(fd, ".\n");
    // 3. System summary.
    Put(fd, "Error occurred at ");
    PutDecimal(fd, time(nullptr));
    Put(fd, " (seconds since 1970-01-01 UTC).\n");
    Put(fd, g_exe_path);
    Put(fd, ", run by uid ");
    PutDecimal(fd, getuid());
    Put(fd, ", process ");
    PutDecimal(fd, getpid());
    Put(fd, ".\n");
    // 4. The faulting address of a memory fault.
    const auto *info = static_cast<const siginfo_t *>(signal_info);
    // si_addr is read for these two signals only, where it holds the address whose access failed.
    if (info && (signal == SIGSEGV || signal == SIGBUS)) {
        Put(fd, "Access to location ");
        PutHex(fd, reinterpret_cast<uintptr_t>(info->si_addr), 16);
        Put(fd, " caused an access violation.\n");
    }
    // 5. Registers.
    if (uc) {
        PutRegisters(fd, uc, &pc, &sp);
    } else {
        Put(fd, "Context:\n(none: no signal context)\n");
    }
    // 6. The bytes at the program counter.
    Put(fd, "\nBytes at the program counter:\n");
    for (int i = 0; i < 16; ++i) {
        unsigned char byte = 0;
        if (pc && ReadMemory(pc + static_cast<uintptr_t>(i), &byte, 1)) {
            PutHex(fd, byte, 2);
            Put(fd, " ");
        } else {
            Put(fd, "?? ");
        }
    }
    Put(fd, "\n\nStack:\n");
    // 7. Stack words from the stack pointer up.
    for (int line = 0; sp && line < 16; ++line) {
        uintptr_t at = sp + static_cast<uintptr_t>(line) * 4 * sizeof(uintptr_t);
        uintptr_t words[4];
        if (!ReadMemory(at, words, sizeof words)) {
            Put(fd, "Exception encountered during stack dump.\n");
            break;
        }
        Put(fd, "0x");
        PutHex(fd, at, 16);
        Put(fd, ": ");
        for (uintptr_t w : words) {
            PutHex(fd, w, 16);
            Put(fd, " ");
        }
        Put(fd, "\n");
    }
    // 8. Modules.
    Put(fd, "\nModules:\n");
    dl_iterate_phdr(PutModule, &walk);
    // The call chain as glibc names it.
    Put(fd, "\nBacktrace:\n");
    void *frames[64];
    int depth = backtrace(frames, 64);
    // The fd variant writes straight to the file; backtrace_symbols would allocate its result with
    // malloc, which may be unusable after a crash.
    backtrace_symbols_fd(frames, depth, fd);
    // 9. The end.
    Put(fd, "\n===== [end of Nuverrlog.txt] =====\n");
    // The report is complete and closed before the reporter starts, so the reporter does not meet
    // a half-written file.
    fsync(fd);
    close(fd);
    // Under a debugger the developer already sees the crash, so the file is written but no
    // reporter is started.
    if (UnderDebugger()) return false;
    return StartReporter();
}

void InstallCrashGuard(const std::string &log_folder) {
    // The result is ignored because the folder usually exists. mkdir makes one level, so the
    // parent must be there already.
    mkdir(log_folder.c_str(), 0700);
    CopyTo(g_log_path, log_folder + "/Nuverrlog.txt");
    char exe[PATH_MAX] = {};
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "Unknown";
    CopyTo(g_exe_path, path);
    // "/opt/v/bin/cat" gives the name "cat" and the reporter "/opt/v/bin/NuvCrashReport". Without
    // a slash, as with "Unknown", the reporter is looked for in the current folder.
    size_t slash = path.rfind('/');
    CopyTo(g_exe_name, slash == std::string::npos ? path : path.substr(slash + 1));
    CopyTo(g_reporter, (slash == std::string::npos ? "." : path.substr(0, slash)) +
                           "/NuvCrashReport");
    // backtrace loads its unwinder on first use: done here, not in the handler.
    void *frames[2];
    backtrace(frames, 2);

    // After a stack overflow the normal stack has no room for a handler, so it runs on this block.
    // The block must stay allocated as long as the handlers are installed; the static pointer
    // keeps a second call from allocating another.
    static char *alternate = nullptr;
    if (!alternate) {
        size_t size = 64 * 1024;
        alternate = static_cast<char *>(std::malloc(size));
        stack_t st{};
        st.ss_sp = alternate;
        st.ss_size = size;
        sigaltstack(&st, nullptr);
    }
    struct sigaction action{};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Comes after the paths and the alternate stack are ready, since a signal may arrive as soon
    // as its handler is installed.
    for (int s : kSignals) sigaction(s, &action, nullptr);
    std::set_terminate(OnTerminate);
}

int GuardedWinMain(const std::vector<std::string> &args,
                   int (*run)(const std::vector<std::string> &args)) {
    // Installed before run, so that crashes during the program's own start-up are reported too.
    InstallCrashGuard(DataRoot() + "/files");
    return run(args);
}
