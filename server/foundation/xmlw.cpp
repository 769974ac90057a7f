// XML writer with the stack of open elements, and the opening tag of a MARCXML field.
#include "server/foundation/xmlw.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/par.h"

namespace {

std::vector<std::string> gOpen; // names of the open elements, innermost last

void Put(DataBuffer *b, const char *text, size_t n) {
    if (n > 0) MEM_DataMove(b, static_cast<uint32_t>(n), text);
}

void Put(DataBuffer *b, const char *text) {
    Put(b, text, strlen(text));
}

// Appends len bytes of text escaped; "##" becomes <LF /> when lineBreaks is set.
void Escaped(DataBuffer *b, const char *text, size_t len, bool lineBreaks) {
    size_t run = 0; // start of the bytes not yet written
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        const char *esc = nullptr;
        size_t skip = 1;
        switch (c) {
        case '"':
            esc = "&quot;";
            break;
        case '&':
            esc = "&amp;";
            break;
        case '\'':
            esc = "&apos;";
            break;
        case '<':
            esc = "&lt;";
            break;
        case '>':
            esc = "&gt;";
            break;
        case '#':
            if (lineBreaks && i + 1 < len && text[i + 1] == '#') {
                esc = "<LF />";
                skip = 2;
            }
            break;
        default:
            if (c < 32 && c != '\t' && c != '\n' && c != '\r') esc = " "; // not allowed in XML
            break;
        }
        if (esc == nullptr) continue;
        Put(b, text + run, i - run);
        Put(b, esc);
        i += skip - 1;
        run = i + 1;
    }
    Put(b, text + run, len - run);
}

void Attribute(DataBuffer *b, const char *name, const char *value) {
    Put(b, " ");
    Put(b, name);
    Put(b, "=\"");
    if (value != nullptr) Escaped(b, value, strlen(value), false);
    Put(b, "\"");
}

} // namespace

void XML_DocOpen(DataBuffer *buffer, const char *encoding) {
    gOpen.clear();
    Put(buffer, "<?xml version=\"1.0\" encoding=\"");
    Put(buffer, encoding != nullptr ? encoding : "UTF-8");
    Put(buffer, "\" ?>\n");
}

void XML_TagOpen(DataBuffer *buffer, const char *name) {
    if (name == nullptr) return;
    Put(buffer, "<");
    Put(buffer, name);
    Put(buffer, ">");
    gOpen.emplace_back(name);
}

void XML_TagOpenWithAttributes(DataBuffer *buffer, const char *name, ...) {
    if (name == nullptr) return;
    Put(buffer, "<");
    Put(buffer, name);
    va_list args;
    va_start(args, name);
    for (;;) {
        const char *attr = va_arg(args, const char *);
        if (attr == nullptr) break;
        const char *value = va_arg(args, const char *);
        Attribute(buffer, attr, value);
        if (value == nullptr) break;
    }
    va_end(args);
    Put(buffer, ">");
    gOpen.emplace_back(name);
}

int XML_TagClose(DataBuffer *buffer) {
    if (gOpen.empty()) return 0;
    Put(buffer, "</");
    Put(buffer, gOpen.back().c_str());
    Put(buffer, ">\n");
    gOpen.pop_back();
    return 1;
}

void XML_DocClose(DataBuffer *buffer) {
    while (XML_TagClose(buffer) == 1) {
    }
}

void XML_TextOut(DataBuffer *buffer, const char *text, int len) {
    if (text == nullptr || len <= 0) return;
    Escaped(buffer, text, strnlen(text, static_cast<size_t>(len)), true);
}

void XML_TaggedOut(DataBuffer *buffer, const char *name, const char *text) {
    if (text == nullptr || text[0] == '\0') return;
    XML_TagOpen(buffer, name);
    Escaped(buffer, text, strlen(text), true);
    XML_TagClose(buffer);
}

void XML_DebugFile(const DataBuffer *buffer) {
    const char *path = PAR_GetString(PAR_MAINSET, "Files", "XDebug");
    if (path == nullptr || path[0] == '\0') return;
    BioFile file;
    BIO_Init(&file);
    if (BIO_LOpen(&file, path, 'O', 'B') != 0) return;
    if (buffer->length > 0) BIO_LWrite(&file, buffer->data, static_cast<int>(buffer->length));
    BIO_LClose(&file);
}

void XMARC_OpenTag(const char *tag, const char *ind1, const char *ind2, DataBuffer *buffer) {
    char i1[2] = " ";
    char i2[2] = " ";
    auto code = [](const char *s) { return s == nullptr ? 0 : static_cast<unsigned char>(s[0]); };
    if (code(ind1) >= 32 && code(ind1) <= 127) {
        i1[0] = ind1[0];
        if (code(ind2) >= 33 && code(ind2) <= 127) i2[0] = ind2[0];
    }
    const char *t = tag != nullptr ? tag : "";
    if (strcmp(t, "LDR") == 0) {
        XML_TagOpen(buffer, "leader");
        return;
    }
    long number = strtol(t, nullptr, 10);
    bool control = number >= 1 && number <= 9;
    if (control && i1[0] == ' ' && i2[0] == ' ') {
        XML_TagOpenWithAttributes(buffer, "controlfield", "tag", t, nullptr);
    } else {
        XML_TagOpenWithAttributes(buffer, control ? "controlfield" : "datafield", "tag", t, "ind1",
                                  i1, "ind2", i2, nullptr);
    }
}
