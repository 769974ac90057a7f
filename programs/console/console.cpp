// Console's dialogue: set-up, the command loop with its login rule, the reply printer and
// the end. Every line runs through the batch executor in this process.
#include "programs/console/console.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "server/dictionary/batpar.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/services/sys.h"
#include "server/startup/startup.h"
#include "server/foundation/str.h"

namespace {

bool loggedIn = false;
constexpr int ENTRY_HEAD = 8;    // entry length, column count, layout character
constexpr int ELEMENT_HEAD = 13; // element length, width, attributes
constexpr int LOGIN_TRIES = 3;

// The key that ends a pause: only a person at a terminal is asked for one, so that a
// command file piped in keeps every character of its next line.
void pauseForKey() {
    if (!isatty(STDIN_FILENO)) return;
    std::fputs("\n...", stdout);
    std::fflush(stdout);
    int c = std::getchar();
    while (c != EOF && c != '\n')
        c = std::getchar();
}

// The first word after HELP on the line (upper case), empty when there is none.
std::string helpWord(const char *line) {
    const char *p = line;
    while (*p == ' ') ++p;
    while (*p != '\0' && *p != ' ') ++p; // HELP itself
    while (*p == ' ') ++p;
    std::string word;
    for (; *p != '\0' && *p != ' ' && *p != '='; ++p)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return *p == '=' ? std::string() : word;
}

// The line cut of blanks at both ends (the user name answered at the prompt).
// The one-line outcome of a command that ended well: how many records a search found, where
// an export went, else that the command is done with the file and lines it gave.
void printOutcome(const char *command, const BatchReply &reply) {
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (std::strcmp(command, n) == 0) return true;
        return false;
    };
    if (is({"LOGIN", "HELP", "END"})) return;
    long n = -1;
    // The window-line searches count a head line; the XML ones count the records.
    if (is({"SEARCH", "FILTER", "GET"}))
        n = reply.total_number_lines > 0 ? reply.total_number_lines - 1 : 0;
    else if (is({"XFIND", "XGET"}))
        n = reply.total_number_lines;
    if (n >= 0) {
        std::printf("%ld record%s found\n", n, n == 1 ? "" : "s");
    } else if (is({"EXPORT", "EXPLINK"}) && reply.filename[0] != '\0') {
        long t = reply.total_number_lines;
        std::printf("%ld record%s exported to %s\n", t, t == 1 ? "" : "s", reply.filename);
    } else {
        std::string line = std::string(command) + " done";
        if (reply.filename[0] != '\0') line += std::string(", file ") + reply.filename;
        if (reply.number_lines > 0) line += ", " + std::to_string(reply.number_lines) + " lines";
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

// The login at start: "User: " is asked (at a terminal) and the answer read; a LOGIN line or
// END read there counts as that command, so that a command file may begin with LOGIN. 0
// logged in, 1 the run ends (END or the end of input), negative: the login's refusal.
int startLogin(char *line, int size, BatchParmList *list) {
    if (isatty(STDIN_FILENO)) {
        std::fputs("\nUser: ", stdout);
        std::fflush(stdout);
    }
    do {
        if (BAT_ReadLine(line, size) != 0) return 1;
    } while (STR_Trim(line).empty());
    if (BAT_Parmlist(list, line) == 0) {
        if (std::strcmp(list->command, "END") == 0) return 1;
        if (std::strcmp(list->command, "LOGIN") == 0)
            return BAT_ConsoleLogin(BAT_Param(list, "USER"), BAT_Param(list, "PASS"));
    }
    std::string user = STR_Trim(line);
    std::memset(line, 0, static_cast<size_t>(size));
    return BAT_ConsoleLogin(user.c_str(), nullptr);
}

} // namespace

int BAT_ConsoleLogin(const char *user, const char *password) {
    int rc = BAT_Login(user, password);
    loggedIn = rc == 0;
    return rc;
}

void BAT_ReplyReset(BatchReply *reply) {
    if (reply == nullptr) return;
    reply->reply.length = 0;
    reply->filename[0] = '\0';
    reply->setno = 0;
    reply->start = 0;
    reply->number_lines = 0;
    reply->total_number_lines = 0;
    reply->error_text[0] = '\0';
}

int BAT_DigitsValue(const char *text, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

void BAT_PrintColumn(const char *element, int length, int width) {
    int printed = 0;
    for (; printed < length - ELEMENT_HEAD && printed < width; ++printed)
        std::putchar(element[ELEMENT_HEAD + printed]);
    for (; printed < width; ++printed)
        std::putchar(' ');
}

void BAT_PrintWindowLine(const char *entry, int length) {
    if (length < ENTRY_HEAD) return;
    int n = BAT_DigitsValue(entry + 4, 3);
    int at = ENTRY_HEAD;
    for (int c = 0; c < n && at + ELEMENT_HEAD <= length; ++c) {
        if (c > 0) std::putchar(' ');
        int l = BAT_DigitsValue(entry + at, 4);
        int w = BAT_DigitsValue(entry + at + 4, 3);
        // An element that claims more than the entry holds is not read past the entry.
        if (l < ELEMENT_HEAD || at + l > length || w < 0) break;
        BAT_PrintColumn(entry + at, l, (80 - n) * w / 100);
        at += l;
    }
    std::putchar('\n');
}

void BAT_ReplyPrint(BatchReply *reply) {
    if (reply == nullptr || reply->reply.data == nullptr || reply->reply.length == 0) return;
    std::fputs("---\n", stdout);
    const char *data = reply->reply.data;
    uint32_t size = reply->reply.length;
    uint32_t at = 0;
    // A reply that is a text rather than window lines (the XML and HTML of the XML record
    // commands) prints as it is.
    int first = size >= ENTRY_HEAD ? BAT_DigitsValue(data, 4) : -1;
    if (first < ENTRY_HEAD || static_cast<uint32_t>(first) > size) {
        std::fwrite(data, 1, size, stdout);
        if (data[size - 1] != '\n') std::fputc('\n', stdout);
        std::fputs("---\n", stdout);
        std::fflush(stdout);
        return;
    }
    // Handlers that write window lines without counting them still have them printed.
    int32_t lines = reply->number_lines > 0 ? reply->number_lines : INT32_MAX;
    for (int32_t i = 0; i < lines && at + ENTRY_HEAD <= size; ++i) {
        int length = BAT_DigitsValue(data + at, 4);
        if (length < ENTRY_HEAD || at + static_cast<uint32_t>(length) > size) break;
        BAT_PrintWindowLine(data + at, length);
        at += static_cast<uint32_t>(length);
        if (i > 0 && i % 20 == 0) pauseForKey();
    }
    std::fputs("---\n", stdout);
    std::fflush(stdout);
}

int BAT_ConsoleRun() {
    // Every service Console's batch jobs need, as Server has them, in Console's forms.
    STARTUP_Console();
    int rc = PAR_Config(nullptr);
    if (rc != 0) {
        BAT_MsgError("Configuration", rc);
        return 1;
    }
    std::printf("\nKorvella %d.%d Batch Service\n", 5, 0);
    GEN_TestMode(1);
    rc = SYS_INI(nullptr);
    if (rc != 0) {
        BAT_MsgError("Initialization", rc);
        PAR_FreeCfg();
        return 1;
    }
    BAT_MsgOpen(nullptr);
    MSG_Get("");
    GTX_Get("");
    SYS_GEN("", "", 0);

    BatchReply reply{};
    MEM_DataInit(&reply.reply, 50000);
    static char line[BAT_LINE_MAX + 1];
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    int failures = 0;
    bool poolInUse = false;
    bool ended = false;
    // The set of the last command that made one: DISPLAY, FILTER and LIST_SET take it when
    // the line names none, as a remote program sends it back with its next line.
    int32_t lastSet = 0;
    while (!loggedIn && failures < LOGIN_TRIES) {
        rc = startLogin(line, sizeof line, &list);
        if (rc == 1) {
            ended = true;
            break;
        }
        if (rc < 0) {
            BAT_MsgError("LOGIN", rc);
            ++failures;
        }
    }
    line[0] = '\0';
    if (!ended && failures < LOGIN_TRIES) {
        std::fputs("\n\nCMD> ", stdout);
        std::fflush(stdout);
    }
    while (!ended && failures < LOGIN_TRIES) {
        if (line[0] != '\0') {
            std::fputs("\n\nCMD> ", stdout);
            std::fflush(stdout);
        }
        if (BAT_ReadLine(line, sizeof line) != 0) break;
        if (line[0] == '\0') continue;
        if (BAT_Parmlist(&list, line) != 0) {
            // More parameters than the list holds: refused whole, never run cut.
            BAT_MsgError(line, BAT_E_PARAM);
            continue;
        }
        if (std::strcmp(list.command, "END") == 0) break;
        if (std::strcmp(list.command, "LOGIN") == 0) {
            rc = BAT_ConsoleLogin(BAT_Param(&list, "USER"), BAT_Param(&list, "PASS"));
            if (rc < 0) {
                BAT_MsgError("LOGIN", rc);
                ++failures;
            }
            continue;
        }
        if (!loggedIn) {
            rc = BAT_ConsoleLogin(nullptr, nullptr);
            if (rc < 0) {
                BAT_MsgError("LOGIN", rc);
                ++failures;
                continue;
            }
        }
        if (std::strcmp(list.command, "HELP") == 0) {
            // HELP and a command's name: that command's parameters from the command table.
            std::string word = helpWord(line);
            if (!word.empty()) {
                if (BAT_HelpCommand(word.c_str()) < 0)
                    BAT_MsgText(("Invalid command \"" + word +
                                 "\" - type \"help\" for list of services").c_str(), 0);
                continue;
            }
        }
        BAT_ReplyReset(&reply);
        const char *setno = BAT_Param(&list, "SETNO");
        reply.setno = setno[0] != '\0' ? static_cast<int32_t>(std::atol(setno)) : lastSet;
        if (setno[0] == '\0' && lastSet > 0 && std::strcmp(list.command, "LIST_SET") == 0 &&
            list.count < BAT_MAX_PARMS) {
            BatchParm &p = list.entries[list.count++];
            std::snprintf(p.name, sizeof p.name, "SETNO");
            std::snprintf(p.value, sizeof p.value, "%ld", static_cast<long>(lastSet));
        }
        rc = BAT_Exec(&list, &reply);
        BAT_ReplyPrint(&reply);
        if (rc < 0 && reply.error_text[0] != '\0')
            BAT_MsgErrorText(line, rc, reply.error_text);
        else if (rc < 0)
            BAT_MsgError(line, rc);
        else
            printOutcome(list.command, reply);
        if (reply.setno > 0) lastSet = reply.setno;
        // Another program (Server) holds the pool: a command file would fail line after
        // line, so it ends here with a failure status; a person at the terminal may go on.
        if (rc == DBM_E_INUSE && !isatty(STDIN_FILENO)) {
            poolInUse = true;
            break;
        }
    }
    if (failures >= LOGIN_TRIES) std::fputs("Exit after 3 invalid attempts - Sorry\n", stdout);
    std::fflush(stdout);
    BAT_ConsProtClose();
    BAT_MsgClose();
    MEM_DataFree(&reply.reply);
    DBM_CloseAll();
    SYS_END();
    PAR_FreeCfg();
    std::memset(line, 0, sizeof line);
    return failures >= LOGIN_TRIES || poolInUse ? 1 : 0;
}
