// Linked into every test program: what a test program starts ends with it, also when it fails,
// aborts or is killed at its time limit. The program itself ends with the process that started
// it (CTest, or xvfb-run, which CTest kills at the limit), and every child it forks from its main
// thread (Server, lighttpd, a peer, a pool build) gets SIGKILL when the program ends: the
// kernel's parent-death signal, kept across exec. A child forked from another thread is left
// alone, since that signal comes when the forking thread ends, not the program.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool forkedFromMain = false;
pid_t forkingProcess = 0;

void beforeFork() {
    forkedFromMain = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    forkingProcess = getpid();
}

void inChild() {
    if (!forkedFromMain) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended between the fork and the call: then nothing would signal.
    if (getppid() != forkingProcess) _exit(1);
}

[[maybe_unused]] const bool installed = [] {
    // The program ends with the process that started it (not when that is init: run detached).
    pid_t starter = getppid();
    if (starter != 1) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != starter) _exit(1);
    }
    pthread_atfork(beforeFork, nullptr, inChild);
    return true;
}();

} // namespace
