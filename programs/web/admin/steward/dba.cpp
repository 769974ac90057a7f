// The C9010 call of the web administration and the readers of its reply lines.
#include "programs/web/admin/steward/dba.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "programs/web/admin/steward/seal.h"
#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/frm.h"
#include "server/codecs/codec.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"


namespace {

constexpr const char *DBA = "wad_dba";
constexpr const char *FRM = "wad_frm";
constexpr int COMMAND_MAX = 1000;

char callBuffer[COM_REPLY_MAX];
char valueBuffer[FRM_VALUE_MAX + 1];
char nameBuffer[FRM_VALUE_MAX + 1];

// One window line of the reply: its columns' values (null for a column below 13 bytes) and
// its supplement.
struct ReplyLine {
    std::string columns[64];
    bool present[64] = {};
    int count = 0;
    std::string supplement;
};

// Reads the line at *at of the data; false at the end (length 0, no data left, a broken
// length). *at moves to the next line: the line's start plus its length.
bool readLine(const DataBuffer &data, uint32_t *at, ReplyLine &line) {
    line = ReplyLine{};
    if (data.data == nullptr || *at + 4 > data.length) return false;
    const char *start = data.data + *at;
    int length = STR_Digits(start, 4);
    if (length <= 0) return false;
    uint32_t end = *at + static_cast<uint32_t>(length);
    if (end > data.length) end = data.length;
    const char *stop = data.data + end;
    const char *p = start + 4;
    int cols = p + 4 <= stop ? STR_Digits(p, 3) : 0;
    if (cols < 0) cols = 0;
    p += 4; // count and layout kind
    for (int c = 0; c < cols && p + 13 <= stop; ++c) {
        int element = STR_Digits(p, 4);
        if (element < 0) break;
        const char *value = p + 13;
        if (c < 64) {
            if (element >= 13) {
                size_t n = static_cast<size_t>(element - 13);
                if (value + n > stop) n = static_cast<size_t>(stop - value);
                line.columns[c].assign(value, n);
                line.present[c] = true;
            }
            line.count = c + 1;
        }
        p += element >= 13 ? element : 13;
    }
    if (p < stop) line.supplement.assign(p, static_cast<size_t>(stop - p));
    *at = end;
    return true;
}

// The first non-empty column of the line, or null.
const std::string *firstText(const ReplyLine &line) {
    for (int c = 0; c < line.count; ++c)
        if (line.present[c] && !line.columns[c].empty()) return &line.columns[c];
    return nullptr;
}

void copyCut(char *target, const std::string &text) {
    size_t n = text.size() < FRM_VALUE_MAX ? text.size() : FRM_VALUE_MAX;
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

// The text HTML-escaped by the web programs' one helper ("##" stays as it is); "" stays "".
std::string escaped(const std::string &text) {
    return WWW_Escape(text, WWW_HTML_TEXT);
}

// "%s" replaced by text and one long-number conversion ("%ld" or "%d") by n, in the order
// the format names them; other characters copied.
std::string formatNumberText(const char *format, long n, const std::string &text) {
    std::string r;
    for (const char *p = format; *p != 0; ++p) {
        if (*p != '%') {
            r += *p;
            continue;
        }
        if (p[1] == 's') {
            r += text;
            ++p;
        } else if (p[1] == 'd') {
            r += std::to_string(n);
            ++p;
        } else if (p[1] == 'l' && p[2] == 'd') {
            r += std::to_string(n);
            p += 2;
        } else if (p[1] == '%') {
            r += '%';
            ++p;
        } else {
            r += *p;
        }
    }
    return r;
}

int replyRows(char **text, bool links) {
    *text = nullptr;
    const DataBuffer &data = DBA_Batch().reply;
    if (data.data == nullptr || data.length == 0) return 0;
    std::string out;
    try {
        std::string link = links ? TXT_Get(207) : "";
        uint32_t at = 0;
        ReplyLine line;
        while (readLine(data, &at, line)) {
            std::string cells[64];
            for (int c = 0; c < line.count; ++c)
                cells[c] = !line.present[c] ? "" : line.columns[c].empty() ? " " : escaped(line.columns[c]);
            long number = std::atol(line.supplement.c_str());
            if (links && number != 0 && line.count > 0 && !link.empty())
                cells[0] = formatNumberText(link.c_str(), number, cells[0]);
            std::string row;
            for (int c = 0; c < line.count; ++c)
                if (line.present[c]) row += "<td>" + cells[c] + "</td>";
            if (!row.empty()) out += "<tr>" + row + "</tr>\n";
        }
    } catch (...) {
        ERR_Appl(FRM, links ? "FRM_ReplyList" : "FRM_Reply", __LINE__, FRM_ERR_MEMORY, nullptr);
        return FRM_ERR_MEMORY;
    }
    char *buffer = static_cast<char *>(MEM_Alloc(out.size() + 1));
    if (buffer == nullptr) {
        ERR_Appl(FRM, links ? "FRM_ReplyList" : "FRM_Reply", __LINE__, FRM_ERR_MEMORY, nullptr);
        return FRM_ERR_MEMORY;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    *text = buffer;
    return 0;
}

} // namespace

namespace {

// The run's record: one run of Steward or Warden builds a request over several steps (the
// form's login, the collected pairs, the action), so the record is the run's, not a call's.
std::unique_ptr<CodecOwned<C9010Message>> runRecord;

} // namespace

C9010Message &DBA_Batch() {
    if (runRecord == nullptr) runRecord = std::make_unique<CodecOwned<C9010Message>>(CDC_DescC9010);
    return *runRecord;
}

void DBA_EndRun() { runRecord.reset(); }

void DBA_Clear() {
    MEM_DataFree(&DBA_Batch().reply);
    IFC_IniC9010(&DBA_Batch()); // gives the data buffer its room of 100,000 bytes
}

int DBA_C9010(C9010Message *request, const char *commandLine) {
    MessageHeader &h = request->header;
    const char *pool = LOG_GetString("POOL");
    const char *file = LOG_GetString("EXTF");
    std::snprintf(h.library, sizeof h.library, "%c-%.3s", pool[0], file);
    if (pool[0] == 0) h.library[0] = 0;
    const char *language = LOG_GetString("LANGUAGE");
    if (language[0] == 0) language = PAR_GetString(PAR_MAINSET, "Webapp", "Application");
    std::snprintf(h.con_lng, sizeof h.con_lng, "%.3s", language);
    const char *user = LOG_GetString("ADMUSER");
    if (user[0] != 0) std::snprintf(h.user_name, sizeof h.user_name, "%.10s", user);
    const char *sealed = LOG_GetString("ADMPASS");
    if (sealed[0] != 0) {
        int rc = ADM_OpenPassword(sealed, h.user_password, sizeof h.user_password);
        if (rc != 0) return rc;
    }
    std::snprintf(h.service, sizeof h.service, "C9010");
    const char *line = commandLine != nullptr ? commandLine : "";
    size_t a = 0;
    while (a < 10 && line[a] != 0 && line[a] != ' ' && static_cast<unsigned char>(line[a]) >= 32 &&
           static_cast<unsigned char>(line[a]) <= 127) {
        h.action[a] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[a])));
        ++a;
    }
    h.action[a] = 0;
    std::string cmd(line, std::strlen(line) < COMMAND_MAX ? std::strlen(line) : COMMAND_MAX);
    // A default goes in only whole: one cut at the field's end would leave an open quote that
    // swallows the rest of the line.
    auto addDefault = [&cmd, line](const char *key, const std::string &value) {
        if (std::strstr(line, key) != nullptr) return;
        std::string part = std::string(" ") + key + "\"" + value + "\"";
        if (cmd.size() + part.size() <= static_cast<size_t>(COMMAND_MAX)) cmd += part;
    };
    addDefault("POOL=", std::string(h.library, h.library[0] ? 1 : 0));
    addDefault("LANGUAGE=", h.con_lng);
    std::snprintf(request->cmdline, sizeof request->cmdline, "%s", cmd.c_str());
    request->setno = LOG_GetInt("SETNO");

    char *cursor = callBuffer;
    int32_t length = 0;
    IFC_PutC9010(length, cursor, request, 1);
    // The clear password is not kept past the send.
    std::memset(h.user_password, 0, sizeof h.user_password);
    // The session's id on Server: the result sets of one request are there for the next.
    const char *server = LOG_GetString("SRVSESSION");
    COM_SetAdminSession(std::strlen(server) == ADM_SERVER_SESSION ? server : nullptr);
    int rc = COM_CallServer(callBuffer, &length, nullptr);
    COM_SetAdminSession(nullptr);
    if (rc != 0) {
        h.action[0] = 0;
        return rc;
    }
    char action[sizeof h.action];
    std::memcpy(action, h.action, sizeof action);
    MEM_DataFree(&request->reply);
    IFC_IniC9010(request);
    cursor = callBuffer;
    IFC_GetC9010(length, cursor, request, 1);
    LOG_PutLong("JOBNO", request->jobno);
    if (request->setno != 0) LOG_PutLong("SETNO", request->setno);
    if (request->total_number_lines != 0) LOG_PutLong("TOTAL", request->total_number_lines);
    if (h.error_code != 0) {
        std::memcpy(h.action, action, sizeof action);
        ERR_Service(DBA, "DBA_C9010", __LINE__, &h, 0, h.error_text);
        return DBA_ERR_REPLY;
    }
    h.action[0] = 0;
    return 0;
}

int FRM_GetNextReply(const char **name, const char **value, int *position) {
    nameBuffer[0] = valueBuffer[0] = 0;
    *name = nameBuffer;
    *value = valueBuffer;
    uint32_t at = 0;
    ReplyLine line;
    for (int i = 0;; ++i) {
        if (!readLine(DBA_Batch().reply, &at, line)) return FRM_ERR_LAST;
        const std::string *text = firstText(line);
        if (text == nullptr) return FRM_ERR_LAST;
        if (i < *position) continue;
        size_t eq = text->find('=');
        copyCut(nameBuffer, eq == std::string::npos ? *text : text->substr(0, eq));
        copyCut(valueBuffer, eq == std::string::npos ? std::string() : text->substr(eq + 1));
        ++*position;
        return 0;
    }
}

const char *FRM_GetReplyVal(const char *name, char **copy) {
    if (copy != nullptr) *copy = nullptr;
    if (name == nullptr) return nullptr;
    std::string wanted(name, std::strlen(name) < 14 ? std::strlen(name) : 14);
    uint32_t at = 0;
    ReplyLine line;
    while (readLine(DBA_Batch().reply, &at, line)) {
        const std::string *text = firstText(line);
        if (text == nullptr) continue;
        size_t eq = text->find('=');
        if (eq == std::string::npos || eq + 1 >= text->size()) continue;
        if (eq != wanted.size() || STR_nCmpNoCase(text->c_str(), wanted.c_str(), static_cast<int>(eq)) != 0) continue;
        std::string value = text->substr(eq + 1);
        if (copy != nullptr) {
            char *c = static_cast<char *>(MEM_Alloc(value.size() + 1));
            if (c == nullptr) return nullptr;
            std::memcpy(c, value.c_str(), value.size() + 1);
            *copy = c;
            return c;
        }
        copyCut(valueBuffer, value);
        return valueBuffer;
    }
    return nullptr;
}

int FRM_Reply(char **text) { return replyRows(text, false); }

int FRM_ReplyList(char **text) { return replyRows(text, true); }

int FRM_TableOut(const char *templateName, int (*callback)(const char *supplement)) {
    int rc = WWW_ReadPages(templateName);
    if (rc != 0) return rc;
    FRM_Numbering(1, 0);
    rc = FRM_VembaLine(&DBA_Batch().reply, callback);
    if (rc == 0) WWW_FreePages(nullptr);
    return rc;
}

int FRM_AddLine(const char *text, DataBuffer *buffer) {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    // A line's length has four digits: a longer text would corrupt the reading of every
    // line after it.
    if (n > static_cast<size_t>(FRM_LINE_TEXT_MAX)) return -1;
    char head[32];
    std::snprintf(head, sizeof head, "%04d001L%04d100L01C01", static_cast<int>(n + 8 + 13), static_cast<int>(n + 13));
    uint32_t before = buffer->length;
    if (MEM_DataMove(buffer, 21, head) != 0 || (n > 0 && MEM_DataMove(buffer, static_cast<uint32_t>(n), text) != 0)) {
        if (buffer->data != nullptr && buffer->length >= before) buffer->length = before;
        return -1;
    }
    return 0;
}

int FRM_AddPair(const char *name, const char *value) {
    std::string line;
    try {
        line = std::string(name != nullptr ? name : "") + "=" + (value != nullptr ? value : "");
    } catch (...) {
        return FRM_ERR_MEMORY;
    }
    if (line.size() > static_cast<size_t>(FRM_LINE_TEXT_MAX)) return -1;
    if (FRM_AddLine(line.c_str(), &DBA_Batch().reply) != 0) return FRM_ERR_MEMORY;
    ++DBA_Batch().number_lines;
    ++DBA_Batch().total_number_lines;
    return 0;
}
