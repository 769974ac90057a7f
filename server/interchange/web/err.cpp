// The error record and the diagnosis template.
#include "server/interchange/web/err.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/frame/ios.h"
#include "server/foundation/ifc.h"
#include "server/foundation/str.h"
#include "server/interchange/web/txt.h"

// Holds a single name, not a stack: a nested EnterFunction replaces the caller's name, and
// LeaveFunction leaves it empty instead of bringing the outer one back.
char __FUNC__[256] = "";

namespace {

// Zero or empty means "not recorded" for the optional fields, and ERR_Form leaves out lines on
// that ground. Each recorder therefore clears the whole record before it fills in what it knows.
struct ErrorRecord {
    char file[ERR_FIELD_MAX + 1];
    char function[ERR_FIELD_MAX + 1];
    char value[ERR_FIELD_MAX + 1];
    char text[ERR_FIELD_MAX + 1];
    int number;
    int line;
    long idn;
    bool hasHeader;       // a server request failed: its reply header, copied
    MessageHeader header; // (the reply is the call's own and may be gone when the page is made)
};

ErrorRecord record{};
// One byte longer than the longest text, for the terminator. The next ERR_Form or ERR_LogForm
// overwrites it, so a caller that needs two diagnoses must copy the first.
char formed[ERR_FORM_MAX + 1];

// The letters are those of placeholder(). "%%" is the error's text here, not a percent sign; %e is
// the recorded number and %E the code from the server's reply header.
const char *const builtIn = "------ Korvella Diagnose ------\n"
                            "Fehler  : %%\n"
                            "Code    : %e\n"
                            "Modul   : %m\n"
                            "Zeile   : %l\n"
                            "Datei   : %d\n"
                            "Service : %S\n"
                            "Action  : %A\n"
                            "Library : %L\n"
                            "User    : %U\n"
                            "SrvMess : %T\n"
                            "Code    : %E\n"
                            "CtrlId  : %O\n"
                            "IDN     : %i\n"
                            "Wert    : %v";

// The diagnosis of the logs: the labels in the message language, no source file (the module
// and line say where).
const char *const logGerman = "------ Korvella Diagnose ------\n"
                              "Fehler  : %%\n"
                              "Code    : %e\n"
                              "Modul   : %m\n"
                              "Zeile   : %l\n"
                              "Service : %S\n"
                              "Action  : %A\n"
                              "Library : %L\n"
                              "User    : %U\n"
                              "SrvMess : %T\n"
                              "Code    : %E\n"
                              "CtrlId  : %O\n"
                              "IDN     : %i\n"
                              "Wert    : %v";
const char *const logEnglish = "------ Korvella diagnosis ------\n"
                               "Error   : %%\n"
                               "Code    : %e\n"
                               "Module  : %m\n"
                               "Line    : %l\n"
                               "Service : %S\n"
                               "Action  : %A\n"
                               "Library : %L\n"
                               "User    : %U\n"
                               "SrvMess : %T\n"
                               "Code    : %E\n"
                               "CtrlId  : %O\n"
                               "IDN     : %i\n"
                               "Value   : %v";

// Null leaves the field untouched, which means empty only because the recorders call clearRecord
// first.
void put(char *field, const char *text) {
    if (text != nullptr) STR_nCopy(field, text, ERR_FIELD_MAX + 1);
}

void clearRecord() { record = ErrorRecord{}; }

// Replacement of one placeholder letter; false when the letter is none of the table's.
bool placeholder(char letter, std::string &out, bool &shown) {
    const MessageHeader *h = record.hasHeader ? &record.header : nullptr;
    // A known letter without a value returns true with shown false. ERR_Form needs that
    // difference: such a letter can make its line disappear, an unknown one cannot.
    auto text = [&](const char *t, bool show) {
        shown = show;
        if (show) out += t;
    };
    auto number = [&](long n, bool show) {
        shown = show;
        if (show) out += std::to_string(n);
    };
    switch (letter) {
    // Counts as shown even when the text is empty, so the error line of the built-in templates
    // stays after ERR_Service too, which records no text.
    case '%': text(record.text, true); break;
    case 'e': number(record.number, record.number != 0); break;
    case 'm': text(record.function, record.function[0] != 0); break;
    case 'l': number(record.line, record.line != 0); break;
    case 'd': text(record.file, record.file[0] != 0); break;
    case 'i': number(record.idn, record.idn != 0); break;
    case 'v': text(record.value, record.value[0] != 0); break;
    case 'S': text(h ? h->service : "", h != nullptr); break;
    case 'A': text(h ? h->action : "", h != nullptr); break;
    case 'L': text(h ? h->library : "", h != nullptr); break;
    case 'U': text(h ? h->user_name : "", h != nullptr); break;
    case 'T': text(h ? h->error_text : "", h != nullptr); break;
    // Given a header, a code of 0 is printed, unlike %e, where 0 means that none was recorded.
    case 'E': number(h ? h->error_code : 0, h != nullptr); break;
    case 'O': number(h ? h->error_control_id : 0, h != nullptr); break;
    default: return false;
    }
    return true;
}

} // namespace

const char *ERR_Appl(const char *file, const char *function, int line, int code,
                     const char *value) {
    clearRecord();
    put(record.file, file);
    put(record.function, function);
    record.line = line;
    // With code 0 both number and text stay empty, and the %e line drops out of the diagnosis.
    if (code != 0) {
        record.number = code;
        put(record.text, TXT_Get(code));
    }
    put(record.value, value);
    return file;
}

const char *ERR_Service(const char *file, const char *function, int line,
                        const MessageHeader *header, long idn, const char *value) {
    clearRecord();
    put(record.file, file);
    put(record.function, function);
    record.line = line;
    record.idn = idn;
    put(record.value, value);
    record.hasHeader = header != nullptr;
    if (header != nullptr) record.header = *header;
    return file;
}

const char *ERR_Comm(const char *file, const char *function, int line) {
    // Taken before anything else, as the calls below may change errno, and put back right before
    // IOS_ErrorMessage is asked for the system's text.
    int err = errno;
    clearRecord();
    put(record.file, file);
    put(record.function, function);
    record.line = line;
    record.number = err;
    errno = err;
    std::string text = "Server not available: ";
    text += IOS_ErrorMessage(0);
    put(record.text, text.c_str());
    return file;
}

void *ERR_Clear(void *p) {
    clearRecord();
    return p;
}

const char *ERR_LogForm(const char *lang) {
    // Only three letters are compared, so "GER" and "german" both match. The && chain stops at the
    // terminator of a shorter string and reads nothing past it.
    bool german = lang != nullptr && (lang[0] == 'g' || lang[0] == 'G') &&
                  (lang[1] == 'e' || lang[1] == 'E') && (lang[2] == 'r' || lang[2] == 'R');
    return ERR_Form(german ? logGerman : logEnglish);
}

const char *ERR_Form(const char *tmpl) {
    if (tmpl == nullptr) tmpl = builtIn;
    std::string out;
    const char *p = tmpl;
    while (*p != 0) {
        const char *end = std::strchr(p, '\n');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string line;
        // A line stays if it has no known placeholder or at least one with a value. After ERR_Appl
        // with code -102, "Code    : %e" stays, while "Service : %S" has placeholders 1 and
        // shownCount 0 and goes, label included.
        int placeholders = 0, shownCount = 0;
        for (size_t i = 0; i < len; ++i) {
            if (p[i] != '%') {
                line += p[i];
                continue;
            }
            if (i + 1 >= len) break; // a lone '%' at the line end is dropped
            bool shown = false;
            if (placeholder(p[i + 1], line, shown)) {
                ++placeholders;
                if (shown) ++shownCount;
            }
            // Passes over the letter as well, so an unknown letter vanishes together with its
            // percent sign.
            ++i;
        }
        if (placeholders == 0 || shownCount > 0) {
            out += line;
            if (end != nullptr) out += '\n';
        }
        if (out.size() > ERR_FORM_MAX) break;
        p = end ? end + 1 : p + len;
    }
    // The cut comes before the newline is taken off, which may be left at the end when the last
    // template line was dropped. At most ERR_FORM_MAX characters remain, so the copy with its
    // terminator fits formed.
    if (out.size() > ERR_FORM_MAX) out.resize(ERR_FORM_MAX);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    std::memcpy(formed, out.c_str(), out.size() + 1);
    return formed;
}

const char *EnterFunction(const char *name) {
    if (name == nullptr)
        __FUNC__[0] = 0;
    else
        STR_nCopy(__FUNC__, name, sizeof __FUNC__);
    return name;
}

void *LeaveFunction(void *p) {
    __FUNC__[0] = 0;
    return p;
}
