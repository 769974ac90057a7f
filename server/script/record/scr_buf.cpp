// Value buffers of the executor: integers in 4 bytes, texts in storage that starts at 1000
// bytes and grows by 1000 with one byte always free for a terminating zero, sets as a reference
// to the first element of a stored set literal.
#include <climits>
#include <cstdio>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/script/record/scr.h"

int SCR_InitBuf(ScriptValue *buf, int kind) {
    if (buf == nullptr) return 0;
    *buf = ScriptValue{};
    buf->kind = kind;
    if (kind == SCR_INT) {
        buf->data = static_cast<char *>(MEM_Alloc(4));
        if (buf->data == nullptr) return -2;
        std::memset(buf->data, 0, 4);
        buf->size = buf->length = 4;
    } else if (kind == SCR_TEXT) {
        buf->data = static_cast<char *>(MEM_Alloc(SCR_TEXT_STEP));
        if (buf->data == nullptr) return -2;
        buf->data[0] = 0;
        buf->size = SCR_TEXT_STEP;
    }
    return 0;
}

void SCR_ClearBuf(ScriptValue *buf) {
    if (buf == nullptr) return;
    if (buf->kind == SCR_INT && buf->data) std::memset(buf->data, 0, 4);
    if (buf->kind == SCR_TEXT) {
        buf->length = 0;
        if (buf->data) buf->data[0] = 0;
    }
    if (buf->kind == SCR_SET) buf->set = nullptr;
}

void SCR_FreeBuf(ScriptValue *buf) {
    if (buf == nullptr) return;
    MEM_Free(buf->data);
    *buf = ScriptValue{};
}

int SCR_TypeBuf(const ScriptValue *buf) {
    return buf ? buf->kind : 0;
}

int SCR_AddToBuf(ScriptValue *buf, const char *bytes, int32_t length) {
    if (buf == nullptr || bytes == nullptr || length < 1 || buf->kind != SCR_TEXT) return 1;
    const uint64_t need = uint64_t(buf->length) + uint64_t(length) + 1;
    if (need > buf->size || buf->data == nullptr) {
        uint64_t size = buf->size;
        while (size < need)
            size += SCR_TEXT_STEP;
        if (size > UINT32_MAX) return -2;
        char *grown = static_cast<char *>(MEM_Realloc(buf->data, size));
        if (grown == nullptr) return -2;
        buf->data = grown;
        buf->size = static_cast<uint32_t>(size);
    }
    std::memcpy(buf->data + buf->length, bytes, static_cast<size_t>(length));
    buf->length += static_cast<uint32_t>(length);
    buf->data[buf->length] = 0;
    return 0;
}

int SCR_StrToBuf(ScriptValue *buf, const char *text) {
    if (text == nullptr || text[0] == 0) return 1;
    return SCR_AddToBuf(buf, text, static_cast<int32_t>(std::strlen(text)));
}

int SCR_IntToBuf(ScriptValue *buf, int32_t value) {
    if (buf == nullptr) return 1;
    if (buf->kind == SCR_INT) {
        MEM_Move(buf->data, 4, &value);
        return 0;
    }
    if (buf->kind != SCR_TEXT) return 1;
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return SCR_AddToBuf(buf, text, n);
}

int SCR_SetToBuf(ScriptValue *buf, const ScriptElem *set) {
    if (buf == nullptr || set == nullptr || buf->kind != SCR_SET) return 1;
    buf->set = set;
    return 0;
}

void SCR_StrEndBuf(ScriptValue *buf) {
    if (buf && buf->kind == SCR_TEXT && buf->data) buf->data[buf->length] = 0;
}

const char *SCR_StrFrBuf(const ScriptValue *buf) {
    if (buf == nullptr || buf->kind != SCR_TEXT) return nullptr;
    return buf->data ? buf->data : "";
}

int32_t SCR_IntFrBuf(const ScriptValue *buf) {
    if (buf == nullptr) return 0;
    if (buf->kind == SCR_INT) {
        int32_t v = 0;
        if (buf->data) MEM_Move(&v, 4, buf->data);
        return v;
    }
    if (buf->kind != SCR_TEXT || buf->data == nullptr) return 0;
    // The number at the start of the text: blanks, an optional sign, digits (held to 32 bits).
    const char *p = buf->data;
    const char *end = buf->data + buf->length;
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (v <= int64_t(INT32_MAX) + 1) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

const ScriptElem *SCR_SetFrBuf(const ScriptValue *buf) {
    return buf && buf->kind == SCR_SET ? buf->set : nullptr;
}
