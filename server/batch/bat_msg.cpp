// Batch messages: the job protocol beside the program's log (the batch log and the console
// echo, server/dictionary/program_log.h), and the line forms written into them.
//
// Where a line goes:
//   operation       line              log  protocol  console
//   BAT_MsgError    error line        no   yes       yes
//   BAT_MsgProt     text line         no   yes       no
//   BAT_MsgText     text line         no   yes       yes
//   BAT_MsgLog      time-stamped line yes  yes       yes
//   BAT_TxtLog      text line         yes  no        yes
//   BAT_MsgJob      job line          yes  yes       yes
//
// Lines (text and time-stamped lines: the program log's):
//   error line         "%s : %d - %s": name, number without sign, its Common text
//   job line           "JOB %06ld[ name] YYYY/MM/DD HH:MI:SS START|END|CANCELLED: %04d"
// A line holds at most 1023 characters; every write is flushed. The values of PASS= and
// PASSWORD= are masked in every line before it is written anywhere.
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/foundation/bio.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/program_log.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

FILE *jobProt = nullptr;

enum : unsigned { TO_LOG = PLOG_TO_LOG, TO_PROT = PLOG_TO_OTHER, TO_CONSOLE = PLOG_TO_CONSOLE };

// The batch log and the console are the program's log; the protocol is the job's own.
void emit(const char *text, unsigned where) { PLOG_Write(text, where, jobProt); }

} // namespace

void BAT_MaskSecrets(const char *text, char *out, int size) { PLOG_MaskSecrets(text, out, size); }

void BAT_MsgError(const char *name, int number) {
    int n = number < 0 ? -number : number;
    std::string line = std::string(name != nullptr ? name : "") + " : " + std::to_string(n) +
                       " - " + (n != 0 ? MSG_Text("Common", n) : "");
    emit(line.c_str(), TO_PROT | TO_CONSOLE);
}

void BAT_MsgErrorText(const char *name, int number, const char *text) {
    int n = number < 0 ? -number : number;
    std::string line = std::string(name != nullptr ? name : "") + " : " + std::to_string(n) +
                       " - " + (text != nullptr ? text : "");
    emit(line.c_str(), TO_PROT | TO_CONSOLE);
}

void BAT_MsgProt(const char *text, int number) { emit(PLOG_TextLine(text, number).c_str(), TO_PROT); }

void BAT_MsgText(const char *text, int number) {
    emit(PLOG_TextLine(text, number).c_str(), TO_PROT | TO_CONSOLE);
}

void BAT_MsgLog(const char *text, int number) {
    emit((PLOG_Stamp() + " " + PLOG_TextLine(text, number)).c_str(), TO_LOG | TO_PROT | TO_CONSOLE);
}

void BAT_TxtLog(const char *text, int number) { PLOG_Text(text, number); }

void BAT_MsgJob(int32_t jobNo, const char *command, int state) {
    char head[32];
    std::snprintf(head, sizeof head, "JOB %06ld", static_cast<long>(jobNo));
    std::string line = head;
    if (command != nullptr && command[0] != '\0') line += std::string(" ") + command;
    line += " " + PLOG_Stamp() + " ";
    if (state == 1) {
        line += "START";
    } else if (state == 0) {
        line += "END";
    } else if (state < 0) {
        char c[32];
        std::snprintf(c, sizeof c, "CANCELLED: %04d", -state);
        line += c;
    }
    emit(line.c_str(), TO_LOG | TO_PROT | TO_CONSOLE);
}

namespace {

// The job protocols are created for the owner alone: they may name patrons, users and files.
FILE *privateFile(const char *path, char mode) {
    BioFile f;
    BIO_Init(&f);
    return BIO_OpenMode(&f, path, mode, 'T', BIO_PRIVATE) == 0 ? f.stream : nullptr;
}

} // namespace

const char *BAT_MsgOpen(const char *key) { return PLOG_Open(key); }

void BAT_MsgClose() {
    BAT_MsgProtClose();
    PLOG_Close();
}

int BAT_ProtPath(int32_t jobNo, char *path, int size) {
    const char *prefix = PAR_GetString(COMM.config_set, "Files", "UtilProt");
    if (prefix[0] == '\0') prefix = "../temp/prot";
    int n = std::snprintf(path, static_cast<size_t>(size), "%s.%04ld", prefix,
                          static_cast<long>(jobNo));
    return n < 0 || n >= size ? BAT_E_PARAM : 0;
}

int32_t BAT_MsgProtOpen(int32_t jobNo) {
    BAT_MsgProtClose();
    char path[BAT_PATH_MAX];
    if (BAT_ProtPath(jobNo, path, sizeof path) == 0) jobProt = privateFile(path, 'O');
    return jobNo;
}

void BAT_MsgProtClose() {
    if (jobProt != nullptr) std::fclose(jobProt);
    jobProt = nullptr;
}

void BAT_MsgQuiet(const void *on) { PLOG_Quiet(on); }

int BAT_ReadLine(char *buffer, int size) {
    if (buffer == nullptr || size <= 0) return 1;
    int n = 0;
    int c = std::getchar();
    if (c == EOF) {
        buffer[0] = '\0';
        return 1;
    }
    bool comment = c == '*';
    while (c != EOF && c != '\n') {
        if (!comment) buffer[n++] = static_cast<char>(c);
        if (n >= size - 1) {
            // Full: the rest of the line stays for the next call, a bare line end does not.
            int next = std::getchar();
            if (next != '\n' && next != EOF) std::ungetc(next, stdin);
            break;
        }
        c = std::getchar();
    }
    buffer[n] = '\0';
    return 0;
}

int BAT_MsgConfirm(const char *text, int number) {
    if (!PLOG_Echoing()) return 0;
    std::string q;
    q = PLOG_TextLine(text, number);
    std::fputs(q.c_str(), stdout);
    std::fflush(stdout);
    char line[101];
    while (BAT_ReadLine(line, sizeof line) == 0) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        if (c == 'Y' || c == 'J') return 1;
        if (c == 'N') return 0;
    }
    return 0;
}

namespace {

// Prints the prompt and reads the answer. A hidden answer has the terminal's echo off before
// the prompt shows, so that nothing typed at once after the prompt is echoed.
void readField(const char *prompt, char *out, int size, bool hidden) {
    termios saved{};
    bool tty = hidden && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (BAT_ReadLine(out, size) != 0) out[0] = '\0';
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

} // namespace

int BAT_Login(const char *user, const char *password) {
    char name[21];
    char pass[21];
    if (user != nullptr && user[0] != '\0') {
        std::snprintf(name, sizeof name, "%s", user);
    } else {
        readField("\nUser: ", name, sizeof name, false);
    }
    if (password != nullptr && password[0] != '\0') {
        std::snprintf(pass, sizeof pass, "%s", password);
    } else {
        readField("Password: ", pass, sizeof pass, true);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    for (char *p = name; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    int rc = USR_Check(name, pass);
    std::memset(pass, 0, sizeof pass);
    return rc;
}
