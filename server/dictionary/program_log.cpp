// The program's log: the log file, the console echo, the masking of secrets and the text and
// time-stamped lines.
#include "server/dictionary/program_log.h"

#include <cctype>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

// Writes log lines to up to three targets: the log file, the console and a stream given by the
// caller. PLOG_Log and PLOG_Text build their line with PLOG_TextLine and hand it to PLOG_Write,
// which masks it before it goes out. The open file and the echo switch are shared by the whole
// process; while no file is open, lines meant for it are dropped.
FILE *logFile = nullptr;
bool echo = true;

void put(FILE *f, const char *line) {
    if (f == nullptr) return;
    std::fputs(line, f);
    // Flushed after each line so that lines already logged are not lost in the stream's buffer if
    // the program ends abnormally.
    std::fflush(f);
}

bool nameAt(const char *p, const char *name) {
    size_t n = std::strlen(name);
    // The name must be given in upper case. The terminator of p differs from every character of
    // the name, so the comparison ends there at the latest.
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(p[i])) != name[i]) return false;
    return true;
}

} // namespace

void PLOG_MaskSecrets(const char *text, char *out, int size) {
    if (out == nullptr || size <= 0) return;
    std::string s = text != nullptr ? text : "";
    std::string r;
    for (size_t i = 0; i < s.size();) {
        // A keyword counts only at the start of the text or after a blank or tab, so BYPASS= is
        // left as it is.
        bool start = i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t';
        const char *key = nullptr;
        if (start && nameAt(s.c_str() + i, "PASSWORD="))
            key = "PASSWORD=";
        else if (start && nameAt(s.c_str() + i, "PASS="))
            key = "PASS=";
        if (key == nullptr) {
            r += s[i++];
            continue;
        }
        size_t k = std::strlen(key);
        r.append(s, i, k);
        i += k;
        while (i < s.size() && s[i] == ' ')
            ++i;
        // The value by the command-line rule: quoted to the closing quote, else to a blank.
        if (i < s.size() && s[i] == '"') {
            ++i;
            while (i < s.size() && static_cast<unsigned char>(s[i]) >= 32) {
                if (s[i] == '"') {
                    // A doubled quote belongs to the value and does not end it: PASS="a ""b" X
                    // becomes PASS=*** X.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            while (i < s.size() && static_cast<unsigned char>(s[i]) > 32)
                ++i;
        }
        r += "***";
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", r.c_str());
}

void PLOG_Write(const char *text, unsigned where, FILE *other) {
    char line[PLOG_LINE + 1]; // 1023 characters, the newline and the terminator
    // The size passed is one less than the array, which leaves room for the newline. Masking works
    // on the whole text before it is cut to length.
    PLOG_MaskSecrets(text, line, PLOG_LINE);
    std::strcat(line, "\n");
    if (where & PLOG_TO_LOG) put(logFile, line);
    if (where & PLOG_TO_OTHER) put(other, line);
    if ((where & PLOG_TO_CONSOLE) && echo) put(stdout, line);
}

std::string PLOG_TextLine(const char *text, int number) {
    std::string t = text != nullptr ? text : "";
    if (number == 0) return t;
    std::string m = MSG_Text("Util", number < 0 ? -number : number);
    // The text is inserted by search and replace, not through a printf format, so other percent
    // signs stay as they are. A message without the placeholder is returned without the text.
    size_t at = m.find("%s");
    if (at != std::string::npos) m.replace(at, 2, t);
    if (m.size() > 200) m.resize(200);
    return m;
}

std::string PLOG_Stamp() { return DAT_Sysdate("YYYY/MM/DD HH:MI:SS"); }

void PLOG_Log(const char *text, int number) {
    PLOG_Write((PLOG_Stamp() + " " + PLOG_TextLine(text, number)).c_str(),
               PLOG_TO_LOG | PLOG_TO_CONSOLE, nullptr);
}

void PLOG_Text(const char *text, int number) {
    PLOG_Write(PLOG_TextLine(text, number).c_str(), PLOG_TO_LOG | PLOG_TO_CONSOLE, nullptr);
}

const char *PLOG_Open(const char *key) {
    PLOG_Close();
    const char *k = key != nullptr && key[0] != '\0' ? key : "UtilLog";
    const char *path = PAR_GetString(COMM.config_set, "Files", k);
    if (path[0] != '\0') {
        // The log may name patrons, users and files: for the owner alone.
        BioFile f;
        BIO_Init(&f);
        // On success logFile takes over the stream, and PLOG_Close closes it later. On failure it
        // stays null, which the caller cannot tell from the returned key.
        if (BIO_OpenMode(&f, path, 'E', 'T', BIO_PRIVATE) == 0) logFile = f.stream;
    }
    return key;
}

void PLOG_Close() {
    if (logFile != nullptr) std::fclose(logFile);
    // Reset so that a second close does nothing and put skips the file.
    logFile = nullptr;
}

// Null turns the echo off and any other pointer turns it on; what it points to is not looked at.
void PLOG_Quiet(const void *on) { echo = on != nullptr; }

bool PLOG_Echoing() { return echo; }
