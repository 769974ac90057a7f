// Circulation parameter lines: key fallbacks and item values over the sublibrary tables.
#include "server/dictionary/cir.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/tab.h"
#include "server/foundation/str.h"

namespace {

char gLines[LENDER_LINE_BUFFERS][LENDER_LINE_SIZE];
int gTurn = 0;
char gValue[LENDER_VALUE_SIZE];
LenderLineReader gReader = nullptr;

char *nextBuffer() {
    char *buffer = gLines[gTurn];
    gTurn = (gTurn + 1) % LENDER_LINE_BUFFERS;
    buffer[0] = '\0';
    return buffer;
}

// Looks one key up in the current pool's sublibrary parameter file into buffer.
void lookup(const char *table, const char *sublib, const std::string &key, char *buffer) {
    buffer[0] = '\0';
    const ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr) return;
    LenderLineReader reader = gReader != nullptr ? gReader : SUP_GetLine;
    if (reader(pool->dd_pool->name, pool->dd_pool->setup_file, sublib, table, key.c_str(), buffer) <
        0)
        buffer[0] = '\0';
    buffer[LENDER_LINE_SIZE - 1] = '\0';
}

std::string text(const char *s) {
    return s != nullptr ? s : "";
}

bool sameName(const char *a, size_t aLen, const char *b) {
    size_t bLen = std::strlen(b);
    if (aLen > LENDER_NAME_CMP) aLen = LENDER_NAME_CMP;
    if (bLen > LENDER_NAME_CMP) bLen = LENDER_NAME_CMP;
    return aLen == bLen && STR_nCmpNoCase(a, b, aLen) == 0;
}

// The item's value in a line into the value buffer; without an item name the line's first
// comma-separated part.
const char *itemValue(const char *line, const char *item) {
    gValue[0] = '\0';
    if (line == nullptr) return gValue;
    const char *p = line;
    if (item != nullptr && item[0] != '\0') {
        for (;;) {
            while (*p == ' ' || *p == ',')
                ++p;
            if (*p == '\0') return gValue;
            const char *name = p;
            while (*p != '\0' && *p != '=')
                ++p;
            if (sameName(name, static_cast<size_t>(p - name), item)) break;
            while (*p != '\0' && *p != ',')
                ++p;
        }
    }
    while (*p == '=' || *p == ' ')
        ++p;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ',' && n < LENDER_VALUE_SIZE - 1)
        ++n;
    std::memcpy(gValue, p, n);
    gValue[n] = '\0';
    return gValue;
}

} // namespace

const char *LENDER_GetParmLine(const char *table, const char *sublib, const char *key) {
    char *buffer = nextBuffer();
    lookup(table, sublib, text(key), buffer);
    return buffer;
}

const char *LENDER_GetStatusLine(const char *table, const char *sublib, const char *key) {
    char *buffer = nextBuffer();
    std::string k = text(key).substr(0, LENDER_STATUS_MAX);
    std::string rest = k.size() > 2 ? k.substr(2) : std::string();
    lookup(table, sublib, k, buffer);
    if (buffer[0] == '\0' && k.size() == 2) {
        lookup(table, sublib, "##", buffer);
        return buffer;
    }
    if (buffer[0] == '\0') lookup(table, sublib, "##" + rest, buffer);
    if (k.size() == 4) {
        if (buffer[0] == '\0') lookup(table, sublib, k.substr(0, 2) + "##", buffer);
        if (buffer[0] == '\0') lookup(table, sublib, "####", buffer);
    }
    return buffer;
}

const char *LENDER_GetDateLine(const char *table, const char *sublib, const char *key) {
    char *buffer = nextBuffer();
    std::string k = text(key);
    lookup(table, sublib, k, buffer);
    if (buffer[0] == '\0')
        lookup(table, sublib, "####" + (k.size() > 4 ? k.substr(4) : ""), buffer);
    return buffer;
}

const char *LENDER_GetParmValue(const char *table, const char *sublib, const char *key,
                                const char *item) {
    return itemValue(LENDER_GetParmLine(table, sublib, key), item);
}

const char *LENDER_GetStatusValue(const char *table, const char *sublib, const char *key,
                                  const char *item) {
    return itemValue(LENDER_GetStatusLine(table, sublib, key), item);
}

const char *LENDER_GetDateValue(const char *table, const char *sublib, const char *key,
                                const char *item) {
    return itemValue(LENDER_GetDateLine(table, sublib, key), item);
}

int LENDER_Open() {
    return 0;
}

int LENDER_Close() {
    return 0;
}

void LENDER_TestReader(LenderLineReader reader) {
    gReader = reader;
}
