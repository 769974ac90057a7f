// The OAI-PMH 2.0 ListRecords documents of a publishing run and the availability fields (AVA)
// of their records.
#include "server/interchange/oai/oai.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/tab.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/xml/xmarc.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/services/cons.h"
#include "server/services/utl.h"

namespace {

constexpr const char *kOaiNs = "http://www.openarchives.org/OAI/2.0/";
constexpr const char *kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char *kOaiSchema =
    "http://www.openarchives.org/OAI/2.0/ http://www.openarchives.org/OAI/2.0/OAI-PMH.xsd";

void put(DataBuffer *b, const std::string &s) {
    MEM_DataMove(b, static_cast<int>(s.size()), s.data());
}

// Text for an attribute value or element content.
std::string esc(const std::string &s) {
    std::string out;
    for (char c : s)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    return out;
}

// "YYYY-MM-DDTHH:MM:SSZ" of a time.
std::string utc(time_t t) {
    struct tm g {};
    gmtime_r(&t, &g);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &g);
    return out;
}

// The UTC form of a local YYYYMMDDHHMISS, or "" when it is none.
std::string utcOfLocal(const char *t) {
    if (t == nullptr || std::strlen(t) != size_t(OAI_TIME_LEN)) return "";
    for (int i = 0; i < OAI_TIME_LEN; ++i)
        if (t[i] < '0' || t[i] > '9') return "";
    struct tm l {};
    std::sscanf(t, "%4d%2d%2d%2d%2d%2d", &l.tm_year, &l.tm_mon, &l.tm_mday, &l.tm_hour, &l.tm_min,
                &l.tm_sec);
    l.tm_year -= 1900;
    l.tm_mon -= 1;
    l.tm_isdst = -1;
    time_t v = mktime(&l);
    return v == time_t(-1) ? "" : utc(v);
}

std::string setting(const char *key, const char *fallback) {
    const char *v = PAR_GetString(COMM.config_set, "OAI", key);
    return (v && v[0]) ? v : fallback;
}

// The datestamp of a title: its mark's last change, else now.
std::string datestamp(uint32_t id) {
    ApplDictPool *ap = COMM.current_pool;
    DataDictPool *pool = ap ? ap->dd_pool : nullptr;
    DataDictFile *pub =
        (pool && pool->publish_file) ? GEN_DDFile(pool->files, pool->publish_file) : nullptr;
    std::string stamp;
    if (pub) {
        Record m{};
        if (REC_Read(pool, pub, id, &m, REC_MaxRecLen(), REC_EXTERNAL) == 0) {
            char last[OAI_TIME_LEN + 1] = "";
            if (RCS_Get(&m, "003", last, OAI_TIME_LEN) == 0) stamp = utcOfLocal(last);
        }
        REC_Free(&m);
    }
    return stamp.empty() ? utc(DAT_Now()) : stamp;
}

// ---- Availability fields ----

constexpr int kCodes = 10; // a to j

// The state of the item walk of one sublibrary (the item routine takes no context).
struct Avail {
    ApplDictFormat *forms[kCodes] = {};
    std::string values[kCodes];
    bool set[kCodes] = {};
    int available = 0;
    int failed = 0;
};
Avail *g_avail = nullptr;

int perItem(Record *item) {
    Avail &a = *g_avail;
    for (int c = 0; c < kCodes; ++c) {
        if (a.forms[c] == nullptr) continue;
        if (c != 4 && a.set[c]) continue;
        DataBuffer out{};
        MEM_DataInit(&out, 0);
        int rc = EDT_Record(&out, a.forms[c]->tags, item);
        a.values[c].assign(out.data ? out.data : "", out.length);
        MEM_DataFree(&out);
        if (rc < 0) {
            a.failed = OAI_E_FORMAT;
            return a.failed;
        }
        a.set[c] = !a.values[c].empty();
        if (c == 4 && a.values[c].empty()) ++a.available;
    }
    return 0;
}

void subfield(DataBuffer *b, char code, const std::string &value) {
    char c[2] = {code, 0};
    XML_TagOpenWithAttributes(b, "subfield", "code", c, nullptr);
    XML_TextOut(b, value.c_str(), static_cast<int>(value.size()));
    XML_TagClose(b);
}

int availabilityField(Record *rec, DataBuffer *b, const std::string &base) {
    ApplDictFile *bib = COMM.current_file;
    Avail a;
    if (UTL_SetFile("ITEMS") != 0) {
        COMM.current_file = bib;
        return 0;
    }
    ApplDictFile *items = COMM.current_file;
    for (int c = 0; c < kCodes; ++c) {
        char name[8];
        std::snprintf(name, sizeof name, "AVL_%c", 'a' + c);
        a.forms[c] = FRM_GetDisplayForm(name);
    }
    IdList ids{};
    LST_Alloc(&ids, 0);
    int rc = ACC_GetSub(items, "BIBLS", rec->id, COMM.sublibrary, &ids);
    const int count = rc == 0 ? static_cast<int>(ids.count) : 0;
    if (rc == 0 && count > 0) {
        Avail *before = g_avail;
        g_avail = &a;
        rc = UTL_ProcessRecordList("ITEMS", &ids, 1, &perItem);
        g_avail = before;
        if (a.failed) rc = a.failed;
    }
    LST_Free(&ids);
    COMM.current_file = bib;
    if (rc != 0 || count == 0) return rc;

    // Links named ABO: the subscriptions of the title.
    IdList abo{};
    LST_Alloc(&abo, 0);
    bool subscribed = UTL_GetLinkList(rec->id, "ABO", nullptr, &abo) == 0 && abo.count > 0;
    LST_Free(&abo);
    COMM.current_file = bib;

    XML_TagOpenWithAttributes(b, "datafield", "tag", "AVA", "ind1", " ", "ind2", " ", nullptr);
    put(b, "\n");
    for (int c = 0; c < kCodes; ++c) {
        std::string v;
        switch ('a' + c) {
        case 'a':
            v = base.substr(0, 5);
            break;
        case 'b':
            v = COMM.sublibrary[0] ? COMM.sublibrary : COMM.default_sublibrary;
            break;
        case 'e':
            v = a.available > 0 ? "available" : a.values[c];
            break;
        case 'f':
            v = std::to_string(count);
            break;
        case 'g':
            v = std::to_string(count - a.available);
            break;
        case 'h':
            v = subscribed ? "Y" : "N";
            break;
        default:
            break;
        }
        if (c != 4 && a.forms[c] != nullptr && a.set[c]) v = a.values[c];
        subfield(b, char('a' + c), v);
    }
    XML_TagClose(b);
    return 0;
}

std::string g_base; // the base name of the record being converted

// After the last field: one AVA field per sublibrary of the table Sublib.
int availability(Record *rec, DataBuffer *b, FieldDesc *field) {
    if (field != nullptr || rec == nullptr || COMM.current_pool == nullptr) return 0;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    if (pool == nullptr) return 0;
    char sub[SUP_SUBLIB_SIZE] = "";
    char table[SUP_TABLE_NAME_SIZE] = "SUBLIB";
    char key[TAB_LINE_KEY_SIZE] = "";
    char text[SUP_TEXT_SIZE] = "";
    bool any = false;
    for (const char *mode = "SET";; mode = "GET") {
        if (SUP_GetSeq(mode, pool->name, pool->setup_file, sub, table, key, text) != 0) break;
        if (sub[0] != 0 || STR_CmpNoCase(table, "SUBLIB") != 0) break;
        any = true;
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", key);
        int rc = availabilityField(rec, b, g_base);
        if (rc != 0) return rc;
    }
    if (!any) {
        COMM.sublibrary[0] = '\0';
        return availabilityField(rec, b, g_base);
    }
    return 0;
}

} // namespace

namespace {

// The root with the response date and the request.
void responseHead(DataBuffer *buffer) {
    XML_TagOpenWithAttributes(buffer, "OAI-PMH", "xmlns", kOaiNs, "xmlns:xsi", kXsiNs,
                              "xsi:schemaLocation", kOaiSchema, nullptr);
    put(buffer, "\n<responseDate>" + utc(DAT_Now()) + "</responseDate>\n");
    put(buffer, "<request verb=\"ListRecords\" metadataPrefix=\"" +
                    esc(setting("MetadataPrefix", OAI_DEFAULT_PREFIX)) + "\">" +
                    esc(setting("BaseURL", "")) + "</request>\n");
}

} // namespace

DataBuffer *OAI_DocOpen(DataBuffer *buffer, const char *wrapper) {
    if (buffer == nullptr) return buffer;
    if (wrapper && wrapper[0]) XML_TagOpen(buffer, wrapper);
    responseHead(buffer);
    XML_TagOpen(buffer, "ListRecords");
    put(buffer, "\n");
    return buffer;
}

DataBuffer *OAI_DocClose(DataBuffer *buffer) {
    if (buffer) XML_DocClose(buffer);
    return buffer;
}

void OAI_Resumption(DataBuffer *buffer, const char *token) {
    if (buffer == nullptr) return;
    if (token == nullptr || token[0] == '\0')
        put(buffer, "<resumptionToken/>\n");
    else
        put(buffer, "<resumptionToken>" + esc(token) + "</resumptionToken>\n");
}

int OAI_OpenFile(BioFile *file) {
    if (file == nullptr || BIO_Open(file, file->name, 'O', 'B') != 0) return OAI_E_CREATE;
    DataBuffer b{};
    MEM_DataInit(&b, 1000);
    XML_DocOpen(&b, nullptr);
    OAI_DocOpen(&b, nullptr);
    int rc = BIO_Write(file, b.data, static_cast<int>(b.length));
    MEM_DataFree(&b);
    if (rc != 0) {
        BIO_Close(file);
        return OAI_E_CREATE;
    }
    return 0;
}

int OAI_CloseFile(BioFile *file) {
    if (file == nullptr || file->stream == nullptr) return 0;
    DataBuffer b{};
    MEM_DataInit(&b, 0);
    XML_DocClose(&b);
    if (b.length > 0) BIO_Write(file, b.data, static_cast<int>(b.length));
    MEM_DataFree(&b);
    BIO_Close(file);
    return 0;
}

int OAI_CloseFileNoRecords(BioFile *file) {
    if (file == nullptr) return OAI_E_CREATE;
    // The elements the open file began are closed, so that none stays open in the writer.
    DataBuffer b{};
    MEM_DataInit(&b, 1000);
    XML_DocClose(&b);
    if (file->stream != nullptr) BIO_Close(file);
    // An OAI-PMH answer without records is the error noRecordsMatch, never an empty list.
    MEM_DataClear(&b);
    XML_DocOpen(&b, nullptr);
    responseHead(&b);
    put(&b, "<error code=\"noRecordsMatch\">No record matches the request</error>\n");
    XML_DocClose(&b);
    int rc = BIO_Open(file, file->name, 'O', 'B') != 0 ? OAI_E_CREATE : 0;
    if (rc == 0 && BIO_Write(file, b.data, static_cast<int>(b.length)) != 0) rc = OAI_E_CREATE;
    if (file->stream != nullptr && BIO_Close(file) != 0 && rc == 0) rc = OAI_E_CREATE;
    MEM_DataFree(&b);
    return rc;
}

int OAI_FlushBuffer(BioFile *file, DataBuffer *buffer) {
    if (buffer == nullptr) return 0;
    if (file && file->stream && buffer->length > 0)
        BIO_Write(file, buffer->data, static_cast<int>(buffer->length));
    MEM_DataClear(buffer);
    return 0;
}

int OAI_CnvFromRec(Record *rec, DataBuffer *buffer) {
    if (rec == nullptr || buffer == nullptr) return 0;
    const bool deleted = rec->length < 13;
    XML_TagOpen(buffer, "record");
    put(buffer, "\n");
    if (deleted)
        XML_TagOpenWithAttributes(buffer, "header", "status", "deleted", nullptr);
    else
        XML_TagOpen(buffer, "header");
    put(buffer, "\n");
    char ident[40];
    std::snprintf(ident, sizeof ident, "vemba-publish:%09ld", long(rec->id));
    XML_TaggedOut(buffer, "identifier", ident);
    XML_TaggedOut(buffer, "datestamp", datestamp(rec->id).c_str());
    XML_TagClose(buffer);
    int rc = 0;
    if (!deleted) {
        XML_TagOpen(buffer, "metadata");
        put(buffer, "\n");
        const char *pool =
            COMM.current_pool && COMM.current_pool->name ? COMM.current_pool->name : "";
        const char *file =
            COMM.current_file && COMM.current_file->name ? COMM.current_file->name : "";
        char local[8];
        std::snprintf(local, sizeof local, "%c-%3.3s", pool[0] ? pool[0] : ' ', file);
        const char *remote = CONS_RemoteName(local);
        g_base = remote ? remote : local;
        DataBuffer tmp{};
        MEM_DataInit(&tmp, REC_MaxRecLen());
        rc = XMARC_CnvFromRec(rec, &tmp, g_base.c_str(), &availability);
        if (rc == 0 && tmp.length > 0) {
            // The record form is of a namespace of its own inside the OAI-PMH one.
            std::string doc(tmp.data, tmp.length);
            if (doc.compare(0, 9, "<document") == 0)
                doc.insert(9, std::string(" xmlns=\"") + OAI_DOC_NS + "\"");
            put(buffer, doc);
        }
        MEM_DataFree(&tmp);
        XML_TagClose(buffer);
    }
    XML_TagClose(buffer);
    return rc;
}
