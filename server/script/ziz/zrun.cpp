// ZIZ embedding: set-up and clearing of the interpreter, the run of a script text, the input
// reader that feeds the lexer, and the error reports with their positions.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <pthread.h>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/par.h"
#include "server/script/ziz/zmachine.h"


// Runs script text on one machine that is reached through vm() and outlives a single run. ziz()
// stores the callbacks and the text, sets the machine up if it is not ready, and hands over to
// psirun(), which fetches one item at a time and executes it. Characters come through srcnext():
// first pushed-back ones, then the text, then what the input callback supplies. Errors are
// reported by psierror() and travel as exceptions; psirun() catches Error and Restart, while Exit
// passes through to ziz(). Source position and callbacks are file-wide, so they belong to one run
// at a time.
ZizHook psiextension = nullptr;
ZizHook psiext2 = nullptr;
ZizHook psiext3 = nullptr;
ZizHook psiext4 = nullptr;

namespace zz {

extern long steplimit;
extern long steps;
extern char *stackbase;
extern ptrdiff_t stackbudget;
void parsereset();


namespace {

// Borrowed, not copied: the text must stay valid until it is used up or replaced.
const char *srctext = nullptr;
int32_t srclen = 0;
int32_t srcpos = 0;
ZizOutput messagecb = nullptr;
ZizOutput errorcb = nullptr;
ZizInput inputcb = nullptr;
int pushback[10];
int npushback = 0;

// Longest report with its newline: 300 characters are cut to 254, and the newline makes 255.
constexpr int kReportMax = 255;

struct Constant {
    const char *name;
    double value;
};

const Constant kConstants[] = {
    {"PI", 3.141592653589793},   {"E", 2.718281828459045}, {"GAMMA", 0.5772156649015329},
    {"DEG", 57.29577951308232},  {"PHI", 1.618033988749895}, {"UNDEF", 0},
    {"NUM", 1},                  {"STR", 2},                 {"ANUM", 3},
    {"ASTR", 4},                 {"OS", 2},                  {"WINDOWS", 1},
    {"UNIX", 2},
};

struct Keyword {
    const char *name;
    int16_t type;
};

const Keyword kKeywords[] = {
    {"if", ZIZ_IF},         {"else", ZIZ_ELSE}, {"while", ZIZ_WHILE}, {"return", ZIZ_RETURN},
    {"auto", ZIZ_AUTO},     {"exit", ZIZ_EXIT}, {"proc", ZIZ_PROC},   {"func", ZIZ_FUNC},
    {"type", ZIZ_TYPE},     {"dim", ZIZ_DIM},
};

// Kept as addresses, so a hook assigned after start-up is still seen; null ones are skipped.
ZizHook *const kExtensions[] = {&psiextension, &psiext2, &psiext3, &psiext4};

// Needs inarg and inauto at zero, or install() would put these names among the locals; ziz_clear()
// sees to that before ziz_setup() comes here. The hooks run last and find keywords and constants
// in place.
void init() {
    for (const Keyword &k : kKeywords) install(k.name, k.type, 0);
    for (const Constant &c : kConstants) install(c.name, ZIZ_NUMBER, c.value);
    if (psibasics != nullptr) psibasics(0);
    for (ZizHook *h : kExtensions)
        if (*h != nullptr) (*h)(0);
}

void finalize() {
    for (ZizHook *h : kExtensions)
        if (*h != nullptr) (*h)(1);
}

// Zero or less picks the fallback. A size above the maximum is an error and is not cut down.
int clampsize(int size, int fallback, int maximum) {
    if (size <= 0) return fallback;
    if (size > maximum) execerror(111);
    return size;
}

// The first "%s" of a message text stands for the argument; nothing else is a conversion.
std::string filltext(const char *text, const char *argument) {
    std::string out = text;
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, argument != nullptr ? argument : "");
    return out;
}

// The process locale may differ; numbers are read and written in the C locale during a run.
class CLocale {
public:
    CLocale() {
        c_ = newlocale(LC_ALL_MASK, "C", nullptr);
        if (c_ != nullptr) previous_ = uselocale(c_);
    }
    ~CLocale() {
        if (c_ == nullptr) return;
        // The thread must leave the locale before it is freed.
        uselocale(previous_);
        freelocale(c_);
    }
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

private:
    locale_t c_ = nullptr;
    locale_t previous_ = nullptr;
};

// Half of the stack that the calling thread has left below here; 1 MiB when unknown.
ptrdiff_t stackroom(const char *here) {
    // Queried once per thread. A failed query is not repeated, since known is set first, and low
    // then stays null.
    static thread_local bool known = false;
    static thread_local const char *low = nullptr; // lowest address of the thread's stack
    if (!known) {
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = static_cast<char *>(addr);
            pthread_attr_destroy(&attr);
        }
    }
    if (low == nullptr || here <= low) return ptrdiff_t{1} << 20;
    return (here - low) / 2;
}

// After an error: the compile state and the stack go, the run goes on (or ends).
void recover() {
    parsereset();
    compilereset();
    initcode();
    // psierror() chooses its source of line numbers by this flag, so errors in later compiling
    // must find it false.
    vm().executing = false;
}

// An Error ends the run only while textmode is set; with text from the input callback the loop
// starts over and reads on. exitstatus keeps the number of the last Error, as nothing here sets it
// back to 0.
void psirun() {
    for (;;) {
        try {
            vm().executing = false;
            initcode();
            while (nextitem() == 1) {
                vm().executing = true;
                execute(vm().progbase);
                vm().executing = false;
                initcode();
            }
            return;
        } catch (const Error &e) {
            vm().exitstatus = e.number;
            recover();
            if (vm().textmode) return;
        } catch (const Restart &r) {
            recover();
            // The text reads on after the rebuilt machine: its lines keep their numbers.
            int32_t line = vm().lineno;
            try {
                // This frees the globals too, so the script's variables do not survive a Restart.
                ziz_setup(r.stack, r.prog, r.frames);
                vm().lineno = line;
            } catch (const Error &e) {
                vm().exitstatus = e.number;
                return;
            }
        }
    }
}

} // namespace

// ---- Set-up and clearing ----

void ziz_setup(int nstackIn, int nprogIn, int nframeIn) {
    ziz_clear();
    try {
        vm().nstack = clampsize(nstackIn, ZIZ_NSTACK, ZIZ_MAX_STACK);
        vm().nprog = clampsize(nprogIn, ZIZ_NPROG, ZIZ_MAX_PROG);
        vm().nframe = clampsize(nframeIn, ZIZ_NFRAME, ZIZ_MAX_FRAME);
        // The pointers are null until their blocks exist, so if one of these allocations throws,
        // ziz_clear() below frees just what was made.
        vm().stack = static_cast<Datum *>(emalloc(sizeof(Datum) * static_cast<size_t>(vm().nstack)));
        std::memset(vm().stack, 0, sizeof(Datum) * static_cast<size_t>(vm().nstack));
        vm().prog = static_cast<Cell *>(emalloc(sizeof(Cell) * static_cast<size_t>(vm().nprog)));
        std::memset(vm().prog, 0, sizeof(Cell) * static_cast<size_t>(vm().nprog));
        vm().prln = static_cast<int32_t *>(emalloc(sizeof(int32_t) * static_cast<size_t>(vm().nprog)));
        std::memset(vm().prln, 0, sizeof(int32_t) * static_cast<size_t>(vm().nprog));
        vm().fram = static_cast<Frame *>(emalloc(sizeof(Frame) * static_cast<size_t>(vm().nframe)));
        std::memset(vm().fram, 0, sizeof(Frame) * static_cast<size_t>(vm().nframe));
        vm().progbase = vm().progp = 0;
        vm().stackp = 0;
        vm().fp = 0;
        vm().returning = 0;
        // Set before init(), so that a throwing hook still leads ziz_clear() to finalize(). A hook
        // can therefore get its 1 without having had its 0.
        vm().ready = true;
        init();
        vm().lineno = 1;
    } catch (...) {
        ziz_clear();
        throw;
    }
}

void ziz_clear() {
    // Remembered because ready is reset before finalize() is reached; a second clearing finds it
    // false and calls no hook.
    bool wasReady = vm().ready;
    clearstack();
    purgelocals();
    purgeglobals();
    efree(vm().stack);
    efree(vm().prog);
    efree(vm().prln);
    efree(vm().fram);
    // Comes after the values and lists, since temporaries freed on the way may land among the
    // spares.
    releasespares();
    vm().stack = nullptr;
    vm().prog = nullptr;
    vm().prln = nullptr;
    vm().fram = nullptr;
    vm().nstack = vm().nprog = vm().nframe = 0;
    vm().progbase = vm().progp = vm().pc = 0;
    vm().stackp = vm().fp = 0;
    vm().ready = false;
    vm().indef = vm().inarg = vm().inauto = vm().locidx = 0;
    if (wasReady) finalize();
}

// ---- Input ----

void setsource(int length, const char *text) {
    srctext = text;
    srclen = text != nullptr && length > 0 ? length : 0;
    srcpos = 0;
    vm().textmode = text != nullptr;
    npushback = 0;
}

int srcnext() {
    // Last in, first out: after srcunread('a') and srcunread('b') the next characters are b, then
    // a.
    if (npushback > 0) return pushback[--npushback];
    for (;;) {
        // Bytes are returned unsigned, so 0xFF comes out as 255 and is not taken for the end mark
        // -1.
        if (srctext != nullptr && srcpos < srclen)
            return static_cast<unsigned char>(srctext[srcpos++]);
        // The given text is used up; from here on an Error no longer ends the run in psirun().
        vm().textmode = false;
        srctext = nullptr;
        srclen = srcpos = 0;
        if (inputcb == nullptr) return -1;
        const char *more = inputcb();
        if (more == nullptr) return -1;
        size_t n = std::strlen(more);
        if (n == 0) return -1; // an empty text ends the input
        // The callback's buffer is read in place and must stay unchanged until the callback is
        // asked again.
        srctext = more;
        srclen = static_cast<int32_t>(n);
    }
}

int srcunread(int c) {
    // With ten characters waiting, c is not stored.
    if (npushback >= 10) return -1;
    pushback[npushback++] = c;
    return c;
}

void srcflush() {
    // Drops what is buffered, so the next srcnext() turns to the input callback.
    srcpos = srclen;
    npushback = 0;
}

void mess_out(const char *text) {
    if (messagecb != nullptr)
        messagecb(text);
    else
        std::fputs(text, stdout);
}

void errout(const char *text) {
    if (errorcb != nullptr)
        errorcb(text);
    else
        std::fputs(text, stderr);
}

void linetrace() {
    if (vm().test == 0) return;
    char line[32];
    std::snprintf(line, sizeof line, "%d     ", vm().lineno);
    errout(line);
}

// ---- Errors ----

void psierror(int number, const char *argument) {
    int line = vm().lineno;
    if (vm().executing) line = vm().prln != nullptr && vm().pc >= 0 && vm().pc < vm().nprog ? vm().prln[vm().pc] - 1 : 0;
    int fileLine = 0;
    ZizSource *record = nullptr;
    ZIZ_SourceInfo(line, &fileLine, &record);

    char prefix[160];
    std::snprintf(prefix, sizeof prefix, "%s(%d/#%d): ", record != nullptr ? record->name : "",
                  fileLine, number);
    std::string report = prefix;
    const char *message = MSG_Text("ZIZ", number);
    if (message[0] == '\0') message = MSG_Text("Common", number);
    if (message[0] != '\0') {
        report += filltext(message, argument);
    } else {
        char fallback[64];
        std::snprintf(fallback, sizeof fallback, "ZIZ Error %d", number);
        report += fallback;
        if (argument != nullptr) {
            report += " = \"";
            report += argument;
            report += '"';
        }
    }
    // Cut before the newline is added, so a long report still ends its line.
    if (report.size() > kReportMax - 1) report.resize(kReportMax - 1);
    report += '\n';
    errout(report.c_str());

    // The rest of the current input line is not compiled.
    while (vm().curchar != '\n' && vm().curchar != -1) {
        vm().curchar = srcnext();
        if (vm().curchar == '\n') {
            // This loop takes the newline from the source itself, so it must count it, or later
            // lines would be numbered too low.
            ++vm().lineno;
            linetrace();
        }
    }
}

// Never returns. The report comes before the throw, because the catchers reset the state from
// which psierror() takes the line.
void execerror(int number, const char *argument) {
    psierror(number, argument);
    vm().indef = 0;
    throw Error{number};
}

} // namespace zz

using namespace zz;

int psisetup(int stackSize, int progSize, int frames) {
    try {
        ziz_setup(stackSize, progSize, frames);
        return 1;
    } catch (const Error &) {
        return 0;
    }
}

int psiclear() {
    ziz_clear();
    return 1;
}

int ziz(int length, const char *text, char mode, ZizOutput message, ZizOutput error,
        ZizInput input) {
    // Lives for the whole call, so the callbacks run in the C locale as well.
    CLocale locale;
    messagecb = message;
    errorcb = error;
    inputcb = input;
    vm().exitstatus = 0;
    vm().savemode = mode;
    setsource(length, text);
    vm().curchar = 0;
    steps = 0;
    // Without a configuration, or with a value of zero or less, the default limit holds.
    long limit = COMM.config_set > 0 ? PAR_GetLong(COMM.config_set, "Limits", "ZizMaxSteps") : 0;
    steplimit = limit > 0 ? limit : ZIZ_DEFAULT_STEPS;
    stackbase = static_cast<char *>(__builtin_frame_address(0));
    stackbudget = stackroom(stackbase);
    try {
        // A machine from psisetup() or an earlier call is used as it stands, with its sizes.
        if (!vm().ready) ziz_setup(0, 0, 0);
        psirun();
    } catch (const Exit &) {
    } catch (const Error &e) {
        vm().exitstatus = e.number;
    }
    // Needed after Exit too, which leaves psirun() without passing its clean-up.
    recover();
    setsource(0, nullptr);
    vm().textmode = false;
    // Reports made after this, such as those of a failing psisetup(), go to stderr.
    messagecb = errorcb = nullptr;
    inputcb = nullptr;
    stackbase = nullptr;
    return vm().exitstatus;
}
