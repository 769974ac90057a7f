// Request header: readers, writers, trace print, console entry and message parameters.
// The header's layout is drawn in ifc.h.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "server/foundation/ifc.h"
#include "server/foundation/str.h"

namespace {

// The first ten fields, shared by the full and the old form.
int PutFront(int32_t &written, char *&cursor, const MessageHeader *h) {
    IFC_PutString(written, cursor, IFC_W_SERVICE, h->service);
    IFC_PutString(written, cursor, IFC_W_ACTION, h->action);
    IFC_PutString(written, cursor, IFC_W_LIBRARY, h->library);
    IFC_PutString(written, cursor, IFC_W_CON_LNG, h->con_lng);
    IFC_PutString(written, cursor, IFC_W_USER_NAME, h->user_name);
    IFC_PutString(written, cursor, IFC_W_USER_PASSWORD, h->user_password);
    int rc = IFC_PutLong(written, cursor, IFC_W_ERROR_CODE, h->error_code);
    int rc2 = IFC_PutLong(written, cursor, IFC_W_ERROR_CONTROL_ID, h->error_control_id);
    IFC_PutString(written, cursor, IFC_W_ERROR_ALPHA, h->error_alpha);
    IFC_PutString(written, cursor, IFC_W_ERROR_TEXT, h->error_text);
    return rc != 0 ? rc : rc2;
}

void GetIdentity(int32_t &unread, const char *&cursor, MessageHeader *h) {
    IFC_GetString(unread, cursor, IFC_W_SERVICE, h->service);
    IFC_GetString(unread, cursor, IFC_W_ACTION, h->action);
    IFC_GetString(unread, cursor, IFC_W_LIBRARY, h->library);
    IFC_GetString(unread, cursor, IFC_W_CON_LNG, h->con_lng);
    IFC_GetString(unread, cursor, IFC_W_USER_NAME, h->user_name);
    IFC_GetString(unread, cursor, IFC_W_USER_PASSWORD, h->user_password);
}

// Server side: error fields of a request are not read, error_alpha is.
void GetServerFront(int32_t &unread, const char *&cursor, MessageHeader *h) {
    GetIdentity(unread, cursor, h);
    IFC_GetSkip(unread, cursor, IFC_W_ERROR_CODE + IFC_W_ERROR_CONTROL_ID);
    IFC_GetString(unread, cursor, IFC_W_ERROR_ALPHA, h->error_alpha);
    IFC_GetSkip(unread, cursor, IFC_W_ERROR_TEXT);
}

void GetClientFront(int32_t &unread, const char *&cursor, MessageHeader *h, bool utf) {
    GetIdentity(unread, cursor, h);
    IFC_GetLong(unread, cursor, IFC_W_ERROR_CODE, h->error_code);
    IFC_GetLong(unread, cursor, IFC_W_ERROR_CONTROL_ID, h->error_control_id);
    IFC_GetString(unread, cursor, IFC_W_ERROR_ALPHA, h->error_alpha);
    if (utf)
        IFC_GetUtfString(unread, cursor, IFC_W_ERROR_TEXT, h->error_text);
    else
        IFC_GetString(unread, cursor, IFC_W_ERROR_TEXT, h->error_text);
}

// Reads one blank-separated word of in into target, keeping at most width characters.
void ReadWord(FILE *in, char *target, int width) {
    int c;
    do c = std::fgetc(in);
    while (c != EOF && std::isspace(c));
    int n = 0;
    while (c != EOF && !std::isspace(c)) {
        if (n < width) target[n++] = static_cast<char>(c);
        c = std::fgetc(in);
    }
    target[n] = '\0';
}

// The tag of parameter index + 1: " PARM<n>=".
void ParmTag(int index, char *tag, size_t size) {
    // Built by hand: every header-only reply looks its parameters up.
    char number[16];
    char *end = std::to_chars(number, number + sizeof number, index + 1).ptr;
    size_t n = static_cast<size_t>(end - number);
    if (size < n + 7) {
        if (size > 0) tag[0] = '\0';
        return;
    }
    std::memcpy(tag, " PARM", 5);
    std::memcpy(tag + 5, number, n);
    tag[5 + n] = '=';
    tag[6 + n] = '\0';
}

char parmValue[IFC_MAX_PARMLEN + 1];

// The text of "%0*ld": a minus sign, zeros up to width characters, the digits.
const char *ZeroPadded(char out[24], long value, int width) {
    char digits[24];
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    int at = 0;
    if (value < 0) out[at++] = '-';
    for (int pad = width - at - n; pad > 0; --pad)
        out[at++] = '0';
    std::memcpy(out + at, digits, static_cast<size_t>(n));
    out[at + n] = '\0';
    return out;
}

} // namespace

void IFC_IniHdr(MessageHeader *h) {
    h->service[0] = h->action[0] = h->library[0] = h->con_lng[0] = '\0';
    h->user_name[0] = h->user_password[0] = '\0';
    h->error_code = 0;
    h->error_control_id = 0;
    h->error_alpha[0] = h->error_text[0] = h->message_text[0] = '\0';
}

bool IFC_IsAction(const char *action, const char *word, IfcActionMatch how) {
    size_t n = std::strlen(word);
    if (std::strncmp(action, word, n) != 0) return false;
    const char *rest = action + n;
    switch (how) {
    case IFC_ACTION_PREFIX: return true;
    case IFC_ACTION_WORD: return *rest == 0 || *rest == ' ';
    case IFC_ACTION_EXACT: break;
    }
    while (*rest == ' ') ++rest;
    return *rest == 0;
}

int IFC_PutHdr(int32_t &written, char *&cursor, const MessageHeader *h) {
    int rc = PutFront(written, cursor, h);
    IFC_PutString(written, cursor, IFC_W_MESSAGE_TEXT, h->message_text);
    return rc;
}

int IFC_OldPutHdr(int32_t &written, char *&cursor, const MessageHeader *h) {
    return PutFront(written, cursor, h);
}

void IFC_GetHdr(int32_t &unread, const char *&cursor, MessageHeader *h) {
    GetServerFront(unread, cursor, h);
    IFC_GetUtfString(unread, cursor, IFC_W_MESSAGE_TEXT, h->message_text);
}

void IFC_OldGetHdr(int32_t &unread, const char *&cursor, MessageHeader *h) {
    GetServerFront(unread, cursor, h);
}

void IFC_ClientGetHdr(int32_t &unread, const char *&cursor, MessageHeader *h) {
    GetClientFront(unread, cursor, h, false);
    IFC_GetString(unread, cursor, IFC_W_MESSAGE_TEXT, h->message_text);
}

void IFC_ClientGetUtfHdr(int32_t &unread, const char *&cursor, MessageHeader *h) {
    GetClientFront(unread, cursor, h, true);
    IFC_GetUtfString(unread, cursor, IFC_W_MESSAGE_TEXT, h->message_text);
}

void IFC_OldClientGetHdr(int32_t &unread, const char *&cursor, MessageHeader *h) {
    GetClientFront(unread, cursor, h, false);
}

void IFC_DispHdr(const MessageHeader *h) {
    IFC_DispHdrTo(h, [](const char *text, size_t length) { std::fwrite(text, 1, length, stdout); });
}

void IFC_DispHdrTo(const MessageHeader *h, void (*out)(const char *text, size_t length)) {
    // Built by hand and written with one call: it runs for every header-only reply. A value
    // is taken up to the end of its field at most, so the text stays within its room; the
    // labels' lengths are known where the text is put together.
    char text[IFC_HDR_LEN + 512];
    char *p = text;
    auto value = [&](const char *s, size_t field) {
        size_t n = strnlen(s, field);
        std::memcpy(p, s, n);
        p += n;
        *p++ = '\n';
    };
    auto label = [&](const char(&s)[21]) {
        std::memcpy(p, s, 20);
        p += 20;
    };
    *p++ = '\n';
    label("service ............");
    value(h->service, sizeof h->service);
    label("action .............");
    value(h->action, sizeof h->action);
    label("library ............");
    value(h->library, sizeof h->library);
    label("con_lng ............");
    value(h->con_lng, sizeof h->con_lng);
    label("user_name ..........");
    value(h->user_name, sizeof h->user_name);
    label("user_password ......");
    value("**********", 10); // never the password itself
    char number[24];
    label("error_code .........");
    value(ZeroPadded(number, h->error_code, 2), sizeof number);
    label("error_control_id ...");
    value(ZeroPadded(number, h->error_control_id, 4), sizeof number);
    label("error_alpha ........");
    value(h->error_alpha, sizeof h->error_alpha);
    label("error_text .........");
    value(h->error_text, sizeof h->error_text);
    label("message_text .......");
    value(h->message_text, sizeof h->message_text);
    out(text, static_cast<size_t>(p - text));
}

void IFC_TestHdr(MessageHeader *h, FILE *in, FILE *out) {
    IFC_IniHdr(h);
    std::fputs("\nService:        ", out);
    ReadWord(in, h->service, IFC_W_SERVICE);
    std::fputs("Action:         ", out);
    ReadWord(in, h->action, IFC_W_ACTION);
    std::fputs("Library:        ", out);
    ReadWord(in, h->library, IFC_W_LIBRARY);
    std::fputs("Con_lng:        ", out);
    ReadWord(in, h->con_lng, IFC_W_CON_LNG);
    std::fputs("User_name:      ", out);
    ReadWord(in, h->user_name, IFC_W_USER_NAME);
    std::fputs("User_password:  ", out);
    ReadWord(in, h->user_password, IFC_W_USER_PASSWORD);
    std::fflush(out);
    STR_ToUpper(h->service);
    STR_ToUpper(h->library);
}

void IFC_AddMesgParm(MessageHeader *h, int index, const char *value) {
    if (value == nullptr || value[0] == '\0') return;
    char tag[32];
    ParmTag(index, tag, sizeof tag);
    if (STR_Find(h->message_text, tag) != nullptr) return;
    size_t used = std::strlen(h->message_text);
    size_t tagLength = std::strlen(tag);
    // A quote inside the value is doubled, as IFC_GetMesgParm reads it back.
    size_t valueLength = 0;
    for (const char *v = value; *v != '\0'; ++v) valueLength += (*v == '"') ? 2 : 1;
    if (used + tagLength + valueLength + 2 > static_cast<size_t>(IFC_W_MESSAGE_TEXT)) return;
    char *end = h->message_text + used;
    std::memcpy(end, tag, tagLength);
    end += tagLength;
    *end++ = '"';
    for (const char *v = value; *v != '\0'; ++v) {
        if (*v == '"') *end++ = '"';
        *end++ = *v;
    }
    *end++ = '"';
    *end = '\0';
}

const char *IFC_GetMesgParm(const MessageHeader *h, int index) {
    char tag[32];
    ParmTag(index, tag, sizeof tag);
    const char *p = STR_Find(h->message_text, tag);
    if (p == nullptr) return nullptr;
    p += std::strlen(tag);
    if (*p != '"') return nullptr;
    ++p;
    int n = 0;
    while (n < IFC_MAX_PARMLEN && static_cast<unsigned char>(*p) >= 32) {
        if (*p == '"') {
            if (p[1] != '"') break; // closing quote
            ++p;                    // a doubled quote stands for one
        }
        parmValue[n++] = *p++;
    }
    parmValue[n] = '\0';
    return parmValue;
}
