// Hand-written steps of the web request codecs (tables/webbatch.tab).
#include "server/codecs/hooks/webbatch_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"

namespace {

constexpr const char *kMask = "**********";

void PutBytes(int32_t &length, char *&cursor, const DataBuffer &area, uint32_t n) {
    if (area.data == nullptr || n == 0) return;
    std::memcpy(cursor, area.data, n);
    cursor += n;
    length += static_cast<int32_t>(n);
}

uint32_t Used(const DataBuffer &area) {
    return area.data != nullptr ? area.length : 0;
}

// ---- C9010: command line of the trace ----

char Upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool Contains(const std::string &s, const char *part) {
    return s.find(part) != std::string::npos;
}

bool EndsWith(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Keys whose values are passwords, PINs, secrets or verification texts.
bool SecretKey(const std::string &name) {
    std::string up;
    for (char ch : name)
        up += Upper(ch);
    return Contains(up, "PASS") || Contains(up, "PWD") || Contains(up, "SECRET") ||
           Contains(up, "VERIF") || EndsWith(up, "PIN") || EndsWith(up, "PW");
}

bool Ends(unsigned char ch) {
    return ch <= ' ';
}

// Length of the value at s by the batch language's value rule: a quoted value runs to its
// closing quote (a doubled quote stands for one) or a control character; an unquoted value
// to the first blank or control character.
size_t ValueLength(const char *s) {
    size_t i = 0;
    if (s[0] == '"') {
        for (i = 1; s[i] != '\0' && static_cast<unsigned char>(s[i]) >= ' '; ++i) {
            if (s[i] != '"') continue;
            if (s[i + 1] == '"') {
                ++i;
                continue;
            }
            return i + 1;
        }
        return i;
    }
    while (!Ends(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// ---- C9015: RFID modes ----

// The RFID request modes by action name; the RFID middleware client keeps the same table.
const char *const kRfidModes[] = {"READTAG", "CHECKOUT", "CHECKIN", "INITITEM"};

} // namespace

// ---- C9010 ----

std::string C9010_MaskedCommand(const char *line) {
    std::string out;
    const char *p = line;
    // The command name stands as it is.
    while (*p != '\0' && !Ends(static_cast<unsigned char>(*p)))
        out += *p++;
    while (*p != '\0') {
        if (Ends(static_cast<unsigned char>(*p))) {
            out += *p++;
            continue;
        }
        const char *word = p;
        while (*p != '\0' && *p != '=' && !Ends(static_cast<unsigned char>(*p)))
            ++p;
        out.append(word, static_cast<size_t>(p - word));
        if (*p != '=') continue; // a word without "=": copied as it is
        std::string name(word, static_cast<size_t>(p - word));
        out += *p++;
        // Blanks after "=" belong to no value: the next word is the value.
        while (*p == ' ')
            out += *p++;
        size_t n = ValueLength(p);
        if (SecretKey(name) && n > 0)
            out += kMask;
        else
            out.append(p, n);
        p += n;
    }
    return out;
}

int C9010_CommandLine(int op, int32_t &, char *&, C9010Message *msg, int) {
    if (op == CDC_OP_DISP) CDC_DispLine("cmdline", C9010_MaskedCommand(msg->cmdline).c_str());
    return 0;
}

// The reply area is written exactly and left to the caller, who releases it.
int IFC_PutC9010(int32_t &length, char *&cursor, C9010Message *msg, int) {
    IFC_PutHdr(length, cursor, &msg->header);
    CDC_PutRows(length, cursor, CDC_DescC9010, msg, 0, 0, C9010_ROW_total_number_lines);
    PutBytes(length, cursor, msg->reply, Used(msg->reply));
    return 0;
}

// ---- C9011 ----

namespace {

void FreeParents(C9011Message *msg) {
    MEM_Free(msg->parents);
    msg->parents = nullptr;
    msg->parents_held = 0;
}

} // namespace

int C9011_AllocParents(C9011Message *msg, int32_t n) {
    FreeParents(msg);
    msg->number_parents = 0;
    if (n <= 0) return 0;
    size_t bytes = static_cast<size_t>(n) * sizeof(C9011Message::Parent);
    auto *entries = static_cast<C9011Message::Parent *>(MEM_Alloc(bytes));
    if (entries == nullptr) return C9011_NO_MEMORY;
    std::memset(entries, 0, bytes);
    msg->parents = entries;
    msg->parents_held = n;
    msg->number_parents = n;
    return 0;
}

// Reads the record text (exactly dataleng characters, at most what remains, unchanged) and
// the parent entries.
int C9011_Parents(int op, int32_t &counter, char *&cursor, C9011Message *msg, int) {
    if (op == CDC_OP_INI) {
        FreeParents(msg);
        return 0;
    }
    if (op != CDC_OP_GET) return 0;
    uint32_t n = static_cast<uint32_t>(std::clamp(msg->dataleng, 0, std::max(counter, 0)));
    MEM_DataClear(&msg->exchange);
    if (msg->exchange.size < n + 1 && MEM_DataExt(&msg->exchange, n + 1, 1) != 0) {
        IFC_GetSkip(counter, cursor, static_cast<int>(n));
        return C9011_NO_MEMORY;
    }
    std::memcpy(msg->exchange.data, cursor, n);
    msg->exchange.data[n] = '\0';
    msg->exchange.length = n;
    IFC_GetSkip(counter, cursor, static_cast<int>(n));

    FreeParents(msg);
    int32_t count = msg->number_parents;
    if (count <= 0) return 0;
    if (C9011_AllocParents(msg, count) != 0) return C9011_NO_MEMORY;
    for (int32_t e = 0; e < count; ++e) {
        C9011Message::Parent &entry = msg->parents[e];
        IFC_GetInt(counter, cursor, 9, entry.parent_idn);
        IFC_GetString(counter, cursor, 5, entry.parent_link);
        IFC_GetString(counter, cursor, 20, entry.parent_key);
    }
    return 0;
}

// dataleng follows the record text as it now stands; never more entries than the array holds.
int IFC_PutC9011(int32_t &length, char *&cursor, C9011Message *msg, int) {
    uint32_t text = Used(msg->exchange);
    msg->dataleng = static_cast<int32_t>(text);
    int32_t held = msg->parents != nullptr ? msg->parents_held : 0;
    msg->number_parents = std::clamp(msg->number_parents, 0, held);
    IFC_PutHdr(length, cursor, &msg->header);
    CDC_PutRows(length, cursor, CDC_DescC9011, msg, 0, 0, C9011_ROW_new_vid);
    PutBytes(length, cursor, msg->exchange, text);
    for (int32_t e = 0; e < msg->number_parents; ++e) {
        const C9011Message::Parent &entry = msg->parents[e];
        IFC_PutInt(length, cursor, 9, entry.parent_idn);
        IFC_PutString(length, cursor, 5, entry.parent_link);
        IFC_PutString(length, cursor, 20, entry.parent_key);
    }
    FreeParents(msg);
    return 0;
}

// ---- C9012 ----

void IFC_IniC9012(C9012Message *msg) {
    CDC_Ini(CDC_DescC9012, msg);
    msg->start = 1;
}

// Body fields only, without the header block.
void IFC_DispC9012(const C9012Message *msg) {
    CDC_DispRows(CDC_DescC9012, msg, 0, C9012_ROW_reply);
}

// ---- C9013 ----

void IFC_IniC9013(C9013Message *msg) {
    CDC_Ini(CDC_DescC9013, msg);
    if (msg->reply.data != nullptr && msg->reply.size > 0) msg->reply.data[0] = '\0';
}

// ---- C9014 ----

// Flag 1 reads the ten entries (the server reads set only); flag 0 writes them, each length
// taken from its area (cut to what five digits can announce).
int C9014_Facets(int op, int32_t &counter, char *&cursor, C9014Message *msg, int flag) {
    if (op == CDC_OP_GET && flag == 1) {
        for (int i = 0; i < C9014_FACETS; ++i) {
            int32_t n = 0;
            IFC_GetInt(counter, cursor, 5, n);
            msg->facet_length[i] = std::max(n, 0);
            CDC_GetDataText(counter, cursor, &msg->facet[i], msg->facet_length[i]);
        }
    } else if (op == CDC_OP_PUT && flag != 1) {
        for (int i = 0; i < C9014_FACETS; ++i) {
            uint32_t n = std::min(Used(msg->facet[i]), static_cast<uint32_t>(C9014_MAX_FACET));
            msg->facet_length[i] = static_cast<int32_t>(n);
            IFC_PutInt(counter, cursor, 5, msg->facet_length[i]);
            PutBytes(counter, cursor, msg->facet[i], n);
        }
    }
    return 0;
}

// ---- C9015 ----

int32_t C9015_ModeOf(const char *action) {
    for (int32_t m = C9015_READTAG; m <= C9015_INITITEM; ++m)
        if (std::strcmp(action, kRfidModes[m]) == 0) return m;
    return C9015_NONE;
}

int IFC_GetC9015(int32_t &remaining, char *&cursor, C9015Message *msg, int) {
    int rc = CDC_Get(remaining, cursor, CDC_DescC9015, msg, 0);
    msg->mode = C9015_ModeOf(msg->header.action);
    return rc;
}

int IFC_GetC9015(int32_t &remaining, char *&cursor, C9015Message *msg) {
    return IFC_GetC9015(remaining, cursor, msg, 0);
}

int IFC_PutC9015(int32_t &length, char *&cursor, C9015Message *msg) {
    if (msg->mode >= C9015_READTAG && msg->mode <= C9015_INITITEM)
        std::snprintf(msg->header.action, sizeof msg->header.action, "%s", kRfidModes[msg->mode]);
    if (static_cast<unsigned char>(msg->errorMsg[0]) > ' ')
        std::snprintf(msg->header.error_text, sizeof msg->header.error_text, "%.200s",
                      msg->errorMsg);
    return CDC_Put(length, cursor, CDC_DescC9015, msg, 0);
}

// The clear keeps reader (the table says noclear) and sets the mode to none.
void IFC_IniC9015(C9015Message *msg) {
    CDC_Ini(CDC_DescC9015, msg);
    msg->mode = C9015_NONE;
}

// ---- C9018 ----

int IFC_GetC9018(int32_t &remaining, char *&cursor, C9018Message *msg, int flag) {
    return CDC_Get(remaining, cursor, CDC_DescC9018, msg, flag);
}

int IFC_GetC9018(int32_t &remaining, char *&cursor, C9018Message *msg) {
    return IFC_GetC9018(remaining, cursor, msg, 0);
}
