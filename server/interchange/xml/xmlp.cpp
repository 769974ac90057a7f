// XML parser on libxml2, and the reader of the XML record form.
#include "server/interchange/xml/xmlp.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "server/foundation/lst.h"
#include "server/interchange/xml/rfid.h"
#include "server/records/rec.h"

namespace {

// No network, no external DTD, no entity substitution, libxml2's size limits.
constexpr int kParseOptions = XML_PARSE_NONET;
// Nodes visited while joining one element's text: a bound on entity references that expand
// into each other (internal entities of the document itself).
constexpr int kVisitMax = 1 << 20;

xmlDocPtr gDoc = nullptr;
xmlNodePtr gRoot = nullptr;
unsigned gCursor = 0;
const char *gSystemId = ""; // of the parse under way, for errors that name no file

void structuredError(void *data, xmlErrorPtr e) {
    XError *errors = static_cast<XError *>(data);
    if (errors == nullptr || e == nullptr) return;
    const char *file = e->file ? e->file : gSystemId;
    const char *message = e->message ? e->message : "";
    if (e->level == XML_ERR_WARNING)
        errors->warning(file, e->line, e->int2, message);
    else if (e->level == XML_ERR_FATAL)
        errors->fatalError(file, e->line, e->int2, message);
    else
        errors->error(file, e->line, e->int2, message);
}

void release() {
    if (gDoc != nullptr) xmlFreeDoc(gDoc);
    gDoc = nullptr;
    gRoot = nullptr;
    gCursor = 0;
}

bool named(xmlNodePtr n, const char *name) {
    return n != nullptr && n->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

// Elements of that name below node in document order (node itself not included).
void below(xmlNodePtr node, const char *name, std::vector<xmlNodePtr> *out) {
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (named(c, name)) out->push_back(c);
        below(c, name, out);
    }
}

xmlNodePtr firstBelow(xmlNodePtr node, const char *name) {
    std::vector<xmlNodePtr> all;
    below(node, name, &all);
    return all.empty() ? nullptr : all.front();
}

std::string attribute(xmlNodePtr n, const char *name) {
    xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(name));
    if (v == nullptr) return "";
    std::string s(reinterpret_cast<const char *>(v));
    xmlFree(v);
    return s;
}

// Appends the text of node's children: texts and CDATA sections as they are, the element LF
// as "##", the contents of the document's own entities; at most XMLP_TEXT_MAX bytes.
void join(xmlNodePtr node, std::string *out, int *visits) {
    for (xmlNodePtr c = node->children; c != nullptr && out->size() < XMLP_TEXT_MAX; c = c->next) {
        if (++*visits > kVisitMax) return;
        switch (c->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (c->content != nullptr) out->append(reinterpret_cast<const char *>(c->content));
            break;
        case XML_ELEMENT_NODE:
            if (named(c, "LF")) out->append("##");
            break;
        case XML_ENTITY_REF_NODE:
            join(c, out, visits);
            break;
        default:
            break;
        }
    }
}

// The element's text cut to XMLP_TEXT_MAX bytes, not inside a UTF-8 sequence.
std::string text(xmlNodePtr node) {
    std::string s;
    int visits = 0;
    join(node, &s, &visits);
    if (s.size() > XMLP_TEXT_MAX) {
        size_t n = XMLP_TEXT_MAX;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
    }
    return s;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Leading and trailing blanks removed, runs of blanks inside made one blank.
std::string normalised(const std::string &s) {
    std::string out;
    bool pending = false;
    for (char c : s) {
        if (blank(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending) out.push_back(' ');
        pending = false;
        out.push_back(c);
    }
    return out;
}

void emptyRecord(Record *rec) {
    if (rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) {
        REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    } else {
        rec->length = REC_HEAD_SIZE;
        rec->form = REC_EXTERNAL;
        rec->field_cursor = rec->subfield_cursor = 0;
    }
    rec->id = 0;
    rec->marker = REC_UNORDERED; // subfields stay in document order
    REC_PutHead(rec);
}

// Tag, indicators and occurrence of a field element.
void describe(xmlNodePtr n, const char *tag, uint16_t occurrence, FieldDesc *f) {
    FLD_Init(f);
    std::strncpy(f->tag, tag, 3);
    f->tag[3] = '\0';
    std::string a1 = attribute(n, "ind1"), a2 = attribute(n, "ind2");
    char i1 = a1.empty() ? ' ' : a1[0];
    char i2 = a2.empty() ? ' ' : a2[0];
    if (i2 != ' ') {
        f->indicators[0] = i1;
        f->indicators[1] = i2;
    } else if (i1 != ' ') {
        f->indicators[0] = i1;
    }
    f->occurrence = occurrence;
    f->attr1 = 1;
}

int addText(Record *rec, FieldDesc *f, const std::string &value) {
    f->data = reinterpret_cast<uint8_t *>(const_cast<char *>(value.data()));
    f->length = static_cast<uint16_t>(value.size());
    return REC_AddField(rec, f, nullptr);
}

int convert(xmlNodePtr doc, Record *rec, char *base) {
    emptyRecord(rec);
    std::string idn = attribute(doc, "idn");
    char *end = nullptr;
    unsigned long id = std::strtoul(idn.c_str(), &end, 10);
    rec->id = (idn.empty() || *end != '\0' || idn[0] == '-' || id > UINT32_MAX)
                  ? 0
                  : static_cast<uint32_t>(id);
    REC_PutHead(rec);
    if (base != nullptr && xmlHasProp(doc, reinterpret_cast<const xmlChar *>("base")) != nullptr) {
        std::string b = attribute(doc, "base");
        std::snprintf(base, 6, "%.5s", b.c_str());
    }
    int rc = 0;
    if (xmlNodePtr leader = firstBelow(doc, "leader")) {
        std::string t = text(leader);
        FieldDesc f;
        describe(leader, "LDR", 1, &f);
        f.indicators[0] = f.indicators[1] = '\0';
        if (!t.empty()) rc = addText(rec, &f, t);
    }
    std::vector<xmlNodePtr> fields;
    below(doc, "controlfield", &fields);
    size_t controls = fields.size();
    below(doc, "datafield", &fields);
    // A field's occurrence counts every earlier field of its tag, so that a tag repeated after
    // another one gets a field of its own instead of joining the first one.
    std::map<std::string, uint16_t> seen;
    for (size_t i = 0; i < fields.size(); ++i) {
        xmlNodePtr n = fields[i];
        std::string tag = attribute(n, "tag").substr(0, 3);
        uint16_t &count = seen[tag];
        if (count < REC_LAST - 1) ++count;
        uint16_t occurrence = count;
        FieldDesc f;
        describe(n, tag.c_str(), occurrence, &f);
        std::vector<xmlNodePtr> subs;
        below(n, "subfield", &subs);
        if (!subs.empty()) {
            for (xmlNodePtr s : subs) {
                std::string raw = text(s);
                if (raw.empty()) continue;
                std::string value = normalised(raw);
                std::string code = attribute(s, "code");
                FieldDesc fld, sub;
                describe(n, tag.c_str(), occurrence, &fld);
                FLD_Init(&sub);
                sub.tag[0] = code.empty() ? ' ' : code[0];
                sub.attr1 = 1;
                sub.data = reinterpret_cast<uint8_t *>(value.data());
                sub.length = static_cast<uint16_t>(value.size());
                rc = REC_AddField(rec, &fld, &sub);
            }
            continue;
        }
        std::string raw = text(n);
        if (raw.empty()) continue;
        rc = addText(rec, &f, i < controls ? raw : normalised(raw));
    }
    return rc;
}

int read(Record *rec, char *base) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    if (gRoot == nullptr || !named(gRoot, "collection")) {
        emptyRecord(rec);
        return XMLP_E_NOT_RECORDS;
    }
    std::vector<xmlNodePtr> docs;
    below(gRoot, "document", &docs);
    if (gCursor >= docs.size()) {
        emptyRecord(rec);
        return 1;
    }
    return convert(docs[gCursor++], rec, base);
}

int parse(XmlParser *parser, bool file, const char *source) {
    release();
    if (parser == nullptr || source == nullptr) return XMLP_E_NO_DOCUMENT;
    parser->errors.resetErrors();
    gSystemId = file ? source : "nuvxml";
    xmlSetStructuredErrorFunc(&parser->errors, structuredError);
    try {
        gDoc = file ? xmlReadFile(source, nullptr, kParseOptions)
                    : xmlReadMemory(source, static_cast<int>(std::strlen(source)), "nuvxml",
                                    nullptr, kParseOptions);
    } catch (...) {
        std::printf("Unspecified error occured while parsing\n");
        release();
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (gDoc == nullptr) return XMLP_E_NO_DOCUMENT;
    gRoot = xmlDocGetRootElement(gDoc);
    if (gRoot == nullptr) {
        release();
        return XMLP_E_NO_ROOT;
    }
    return 0;
}

} // namespace

void XError::warning(const char *, int, int, const char *) {}

void XError::error(const char *systemId, int line, int column, const char *message) {
    std::printf("\nError at file: %s\nLine: %d Column: %d\nMessage: %s\n", systemId, line, column,
                message);
    seen_ = true;
}

void XError::fatalError(const char *systemId, int line, int column, const char *message) {
    error(systemId, line, column, message);
}

void XError::resetErrors() {
    seen_ = false;
}

XmlParser *XMLP_Create() {
    xmlInitParser();
    return new (std::nothrow) XmlParser();
}

XmlParser *XMLP_Delete(XmlParser *parser) {
    delete parser;
    return nullptr;
}

int XMLP_ParseFile(const char *path, XmlParser *parser) {
    return parse(parser, true, path);
}

int XMLP_ParseBuffer(const char *text, XmlParser *parser) {
    return parse(parser, false, text);
}

int XMLP_GetFirstRecord(Record *rec, char *base) {
    gCursor = 0;
    return read(rec, base);
}

int XMLP_GetNextRecord(Record *rec, char *base) {
    return read(rec, base);
}

int XMLP_RecordSet(IdList *list) {
    if (list == nullptr) return XMLP_E_NOT_RECORDS;
    LST_Clear(list);
    if (gRoot == nullptr || !named(gRoot, "collection")) return XMLP_E_NOT_RECORDS;
    std::vector<xmlNodePtr> docs;
    below(gRoot, "document", &docs);
    for (xmlNodePtr d : docs)
        LST_Put(list, static_cast<int32_t>(std::strtol(attribute(d, "idn").c_str(), nullptr, 10)));
    return static_cast<int>(list->count);
}

// ---- RFID middleware replies ----

namespace {

// The text of the first element of that name below node: its first child must be a text
// node; copied up to size bytes. False when there is none.
bool childText(xmlNodePtr node, const char *name, char *out, size_t size) {
    xmlNodePtr e = node != nullptr ? firstBelow(node, name) : nullptr;
    if (e == nullptr || e->children == nullptr || e->children->type != XML_TEXT_NODE ||
        e->children->content == nullptr)
        return false;
    std::snprintf(out, size + 1, "%s", reinterpret_cast<const char *>(e->children->content));
    return true;
}

// The first element of that name below node and how many there are.
xmlNodePtr firstOf(xmlNodePtr node, const char *name, size_t *count) {
    std::vector<xmlNodePtr> all;
    below(node, name, &all);
    *count = all.size();
    return all.empty() ? nullptr : all[0];
}

int several(RfidRequest *request, const char *name) {
    std::snprintf(request->message, sizeof request->message, "%s", name);
    return RFID_E_SEVERAL;
}

} // namespace

int XMLP_RFID_ReadTag(RfidRequest *request) {
    if (!named(gRoot, "ReadTagInformationResponse")) return RFID_E_REPLY;
    xmlNodePtr tags = firstBelow(gRoot, "RecognizedTags");
    if (tags == nullptr) return RFID_E_MISSING;
    int results[3] = {0, 0, 0};
    size_t n = 0;
    if (xmlNodePtr item = firstOf(tags, "Item", &n)) {
        if (n > 1) results[0] = several(request, "Item");
        childText(item, "UID", request->tag_id, RFID_ID_LEN);
        childText(item, "ItemID", request->item_id, RFID_ID_LEN);
        char security[21] = "";
        childText(item, "Security", security, 20);
        request->secure = std::strcmp(security, "ItemSecure") == 0 ? 1 : 0;
        if (xmlNodePtr package = firstBelow(item, "MediaPackage")) {
            char count[6] = "";
            if (childText(package, "TotalParts", count, 5)) request->total_parts = std::atoi(count);
            count[0] = '\0';
            if (childText(package, "PartsFound", count, 5)) request->parts_found = std::atoi(count);
        }
    }
    if (xmlNodePtr user = firstOf(tags, "User", &n)) {
        if (n > 1) results[1] = several(request, "User");
        childText(user, "UID", request->user_tag_id, RFID_ID_LEN);
        childText(user, "UserID", request->user_id, RFID_ID_LEN);
    }
    if (xmlNodePtr tag = firstOf(tags, "Tag", &n)) {
        if (n > 1) results[2] = several(request, "Tag");
        childText(tag, "UID", request->tag_id, RFID_ID_LEN);
    }
    for (int r : results)
        if (r != 0) return r;
    return 0;
}

int XMLP_RFID_CheckInOut(RfidRequest *request) {
    const char *root = request->mode == RFID_CHECKOUT ? "CheckOutItemsResponse" : "CheckInItemsResponse";
    if (!named(gRoot, root)) return RFID_E_REPLY;
    xmlNodePtr success = firstBelow(gRoot, "SuccessList");
    xmlNodePtr item = success != nullptr ? firstBelow(success, "Item") : nullptr;
    if (item == nullptr) return RFID_E_MISSING;
    char id[RFID_ID_LEN + 1] = "";
    childText(item, "ItemID", id, RFID_ID_LEN);
    return std::strcmp(id, request->item_id) == 0 ? 0 : RFID_E_MISSING;
}

int XMLP_RFID_InitItem(RfidRequest *request) {
    if (!named(gRoot, "InitializeItemResponse")) return RFID_E_REPLY;
    xmlNodePtr failure = firstBelow(gRoot, "FailureList");
    xmlNodePtr item = failure != nullptr ? firstBelow(failure, "Item") : nullptr;
    if (item == nullptr) return 0;
    request->message[0] = '\0';
    childText(item, "Reason", request->message, RFID_MESSAGE_LEN);
    return RFID_E_FAILURE;
}

_xmlNode *XMLP_CurrentRoot() {
    return gRoot;
}

std::string XMLP_ElementText(_xmlNode *node) {
    return node ? normalised(text(node)) : std::string();
}
