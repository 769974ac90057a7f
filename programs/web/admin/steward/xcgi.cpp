// The record from the editor's form pairs.
#include "programs/web/admin/steward/xcgi.h"

#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/web/www.h"

namespace {

struct Pair {
    std::string name;
    std::string value;
    bool hasValue = false;
};

std::vector<Pair> pairs;

bool begins(const std::string &name, const char *prefix) { return name.rfind(prefix, 0) == 0; }

bool named(size_t k, const char *name) { return k < pairs.size() && pairs[k].name == name; }

bool endsField(size_t k) { return !pairs[k].name.empty() && pairs[k].name[0] == 'i'; }

void text(DataBuffer *b, const char *t) { MEM_DataMove(b, static_cast<uint32_t>(std::string(t).size()), t); }

// The indicators at positions a (i1) and b (i2), each only when the pair there has that name.
void XCGI_Indicators(size_t a, size_t b, bool take, std::string &i1, std::string &i2) {
    i1 = i2 = " ";
    if (!take) return;
    if (named(a, "i1") && !pairs[a].value.empty()) i1 = pairs[a].value;
    if (named(b, "i2") && !pairs[b].value.empty()) i2 = pairs[b].value;
}

// The field markers among the pairs after k: 'I' insert, 'D' delete, 0 none (a later marker
// replaces an earlier one); *subMarker tells whether a subfield marker is among them.
char markers(size_t k, bool *subMarker) {
    char mark = 0;
    for (size_t j = k + 1; j < pairs.size() && !endsField(j); ++j) {
        if (begins(pairs[j].name, "INSTAG")) mark = 'I';
        if (begins(pairs[j].name, "DELTAG")) mark = 'D';
        if (subMarker != nullptr && (begins(pairs[j].name, "INSSUB") || begins(pairs[j].name, "DELSUB")))
            *subMarker = true;
    }
    return mark;
}

void subfield(DataBuffer *b, const std::string &code, const std::string &value) {
    XML_TagOpenWithAttributes(b, "subfield", "code", code.c_str(), nullptr);
    XML_TextOut(b, value.c_str(), static_cast<int>(value.size()));
    XML_TagClose(b);
}

int XCGI_Field(DataBuffer *b, size_t k) {
    const Pair &p = pairs[k];
    std::string tag = p.name == "LDR" ? "LDR" : p.name.substr(4, 3);
    std::string i1, i2;
    XCGI_Indicators(k - 2, k - 1, k > 2, i1, i2);
    char mark = markers(k, nullptr);
    if (mark != 'D') {
        XMARC_OpenTag(tag.c_str(), i1.c_str(), i2.c_str(), b);
        XML_TextOut(b, p.value.c_str(), static_cast<int>(p.value.size()));
        XML_TagClose(b);
    }
    if (mark == 'I') text(b, "<newmain />");
    return mark != 0 ? 1 : 0;
}

void XCGI_Subfields(DataBuffer *b, size_t k) {
    for (size_t j = k + 1; j < pairs.size() && !endsField(j); ++j) {
        const Pair &p = pairs[j];
        bool nextIs = j + 1 < pairs.size();
        if (begins(p.name, "SUB_") && p.name.size() > 8) {
            if (nextIs && begins(pairs[j + 1].name, "DELSUB")) continue;
            subfield(b, p.name.substr(8, 1), p.value);
            if (nextIs && begins(pairs[j + 1].name, "INSSUB")) text(b, "<newsub />\n");
        } else if (p.name == "NEWSUB" && !p.value.empty() && named(j + 1, "NEWVAL") && !pairs[j + 1].value.empty()) {
            subfield(b, p.value.substr(0, 1), pairs[j + 1].value);
        }
    }
}

int XCGI_MainField(DataBuffer *b, size_t k) {
    const Pair &p = pairs[k];
    if (p.value.empty()) return 0;
    std::string i1, i2;
    XCGI_Indicators(k - 2, k - 1, k > 2, i1, i2);
    bool subMarker = false;
    char mark = markers(k, &subMarker);
    if (mark != 'D') {
        XMARC_OpenTag(p.value.substr(0, 3).c_str(), i1.c_str(), i2.c_str(), b);
        text(b, "\n");
        XCGI_Subfields(b, k);
        XML_TagClose(b);
    }
    if (mark == 'I') text(b, "<newmain />\n");
    return mark != 0 || subMarker ? 1 : 0;
}

void XCGI_NewField(DataBuffer *b, size_t k) {
    const Pair &p = pairs[k];
    if (p.value.empty() || !named(k + 3, "NEWSUB")) return;
    std::string i1, i2;
    XCGI_Indicators(k + 1, k + 2, true, i1, i2);
    XMARC_OpenTag(p.value.substr(0, 3).c_str(), i1.c_str(), i2.c_str(), b);
    const Pair &sub = pairs[k + 3];
    std::string value = named(k + 4, "NEWVAL") ? pairs[k + 4].value : "";
    if (!sub.value.empty()) {
        text(b, "\n");
        subfield(b, sub.value.substr(0, 1), value);
    } else {
        XML_TextOut(b, value.c_str(), static_cast<int>(value.size()));
    }
    XML_TagClose(b);
}

} // namespace

int XCGI_MakeRecord(DataBuffer *buffer) {
    pairs.clear();
    char *n = nullptr, *v = nullptr;
    std::string base, idn;
    bool hasBase = false, hasIdn = false;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;) {
        Pair p{n != nullptr ? n : "", v != nullptr ? v : "", v != nullptr};
        if (p.name == "base" && !hasBase) hasBase = true, base = p.value;
        if (p.name == "idn" && !hasIdn) hasIdn = true, idn = p.value;
        pairs.push_back(std::move(p));
    }
    XML_DocOpen(buffer, "UTF-8");
    XML_TagOpen(buffer, "collection");
    text(buffer, "\n");
    if (hasBase)
        XML_TagOpenWithAttributes(buffer, "document", "base", base.c_str(), "idn", idn.c_str(), nullptr);
    else
        XML_TagOpenWithAttributes(buffer, "document", "base", "", nullptr);
    text(buffer, "\n");
    int count = 0;
    for (size_t k = 0; k < pairs.size(); ++k) {
        const std::string &name = pairs[k].name;
        if (begins(name, "TAG_") && name.size() >= 7)
            count += XCGI_Field(buffer, k);
        else if (name == "LDR")
            count += XCGI_Field(buffer, k);
        else if (begins(name, "MAIN"))
            count += XCGI_MainField(buffer, k);
        else if (name == "NEWMAIN")
            XCGI_NewField(buffer, k);
    }
    XML_DocClose(buffer);
    return count;
}
