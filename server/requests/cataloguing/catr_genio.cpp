// Generic input/output requests for outside systems: a consortium message appended to the
// message file of [Files] MessBalance (C3001), a holdings record in the consortium's form
// (C3002: conversion "Consort", the title's 026 in 012$a, [Consort] TIT in 012$l, the
// consortium's number in 001$a, OWN$a, 070, SID$b and SID$c; a deletion record with DEL$a "Y"
// for a record that is gone), a search or a filter on the pool named in
// base (C3004), a browse list of one of its indexes (C3006), a record of a set converted to
// MARC 21 or MAB2 for the Z39.50 server (C3008) and up to five records of a set in flat form
// (C3009).
//
// C3001 "Z30" answers the item's transfer record (server/requests/acquisitions/req_z30.h) and
// changes nothing, whatever io_op asks.
//
// C3004, C3006 and C3009 open the pool of their base field themselves, C3001 the pool that the
// consortium code of the header names ([Consort] Local_x; a code the configuration does not
// map is refused); that pool gets the user checks the request set-up makes for the header's
// library (name and password, the user's sublibrary in that pool, the application's default
// permission), so that no request opens a pool the user could not open through the header.
//
// Message file of C3001: an exchange queue file (server/foundation/exm.h) of 94-character
// entries, made on first use.
//
// C3009 record entry: length of the rest (5 digits: the text's length + 19), record id (9),
// line count of the flat form (4), text length (6), the text (Z00 lines).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/codecs/gen/genio.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/exm.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/marc.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/flat_layout.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/scan_lists.h"
#include "server/requests/acquisitions/req_z30.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/services/cons.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

constexpr uint16_t kOpenPool = SYS_FLAG_POOL | SYS_FLAG_USER | SYS_FLAG_OPEN;
constexpr int kNotStored = -457;
constexpr int kNoFile = -152;
constexpr int kBadSetReference = -502;
constexpr int kQueryTooLong = -404;
constexpr int kBadFormat = -99;
constexpr size_t kQueryMax = 500;
constexpr int kFlatEntries = 5;
constexpr int kNoMessageFile = -101;
constexpr int kNotCreated = -456;
constexpr int kNotWritten = -407;
constexpr int kUnknownLibrary = -151;
constexpr int32_t kMessageEntry = 94;


// a (blanks around it ignored) equals the upper-case b, case ignored.
bool sameText(const char *a, const char *b) {
    std::string x = STR_Trim(a), y = b;
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(x[i])) != y[i]) return false;
    return true;
}

// The pool of base as current pool and file, with the user checks of the request set-up.
int openBase(const MessageHeader &header, const char *base) {
    // The set-up forgets the client's address and end user; they stay the request's.
    const std::string address = COMM.client_address;
    const int32_t endUser = COMM.end_user_id;
    int rc = SYS_GEN(STR_Trim(base).c_str(), header.con_lng, kOpenPool);
    std::snprintf(COMM.client_address, sizeof COMM.client_address, "%s", address.c_str());
    COMM.end_user_id = endUser;
    if (rc < 0) return rc;
    if ((rc = USR_Check(header.user_name, header.user_password)) < 0) return rc;
    char sublibrary[6] = "";
    if ((rc = USP_Get(header.user_name, sublibrary, nullptr, nullptr)) < 0) return rc;
    if (sublibrary[0] != '\0')
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", sublibrary);
    const char *application = SRV_GetApplication();
    int needed = application != nullptr ? REQ_DefaultPermission(application) : -1;
    if (needed < 0) return REQ_E_APPLICATION;
    return needed > 0 ? USR_CheckPerm(COMM.current_user, needed) : 0;
}

// "SET = n" references replaced by the n-th non-zero set number of the list.
int expandSetReferences(const C3004Message &m, std::string *query) {
    std::vector<int32_t> sets;
    for (uint32_t i = 0; m.set_list.ids != nullptr && i < m.set_list.count; ++i)
        if (m.set_list.ids[i] != 0) sets.push_back(m.set_list.ids[i]);
    const std::string text = STR_Trim(m.query);
    const std::string mark = "SET = ";
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = text.find(mark, at)) != std::string::npos;) {
        size_t digits = hit + mark.size(), end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        long n = end > digits && end - digits <= 6 ? std::atol(text.substr(digits, end - digits).c_str()) : 0;
        if (n < 1 || static_cast<size_t>(n) > sets.size()) return kBadSetReference;
        out += text.substr(at, digits - at) + std::to_string(sets[static_cast<size_t>(n - 1)]);
        at = end;
    }
    out += text.substr(at);
    if (out.size() > kQueryMax) return kQueryTooLong;
    *query = out;
    return 0;
}

// The pool of the consortium code in the header's library, mapped by [Consort] Local_x. A
// code the configuration does not map is named in the reply's text.
int openConsortium(MessageHeader &header) {
    const std::string code = STR_Trim(header.library);
    const char *local = code.empty() ? "" : CONS_LocalName(code.c_str());
    if (local == nullptr || code.empty() || code == local) {
        std::snprintf(header.error_text, sizeof header.error_text, "%s",
                      MSG_Text("C30", -kUnknownLibrary));
        IFC_AddMesgParm(&header, 0, code.c_str());
        return kUnknownLibrary;
    }
    return openBase(header, local);
}

// "Z30": io_record begins with the title's record id (9 digits) and the item's sequence (6);
// the reply's io_record is the item's transfer record and the read's result is the request's.
// Whatever io_op says ("READ" or any other), no item is changed.
int itemTransfer(C3001Message &m) {
    static_assert(sizeof m.io_record > static_cast<size_t>(Z30_LENGTH));
    for (int i = 0; i < 15; ++i)
        if (!std::isdigit(static_cast<unsigned char>(m.io_record[i]))) return kNotStored;
    long title = std::atol(std::string(m.io_record, 9).c_str());
    long sequence = std::atol(std::string(m.io_record + 9, 6).c_str());
    char *cursor = m.io_record;
    int32_t length = 0;
    int rc = Z30_Write(title, sequence, &length, &cursor);
    m.io_record[length] = '\0';
    return rc;
}

} // namespace

int REQ_C3001(C3001Message &m, char *) {
    int rc = openConsortium(m.header);
    if (rc < 0) return rc;
    if (sameText(m.io_name, "Z105")) {
        const char *path = PAR_GetString(COMM.config_set, "Files", "MessBalance");
        if (path == nullptr || path[0] == '\0') return kNoMessageFile;
        if (access(path, F_OK) != 0 && EXM_Init(path, kMessageEntry) != 0) return kNotCreated;
        // The message as sent, up to the entry's length.
        std::string message = std::string(m.io_record).substr(0, kMessageEntry);
        return EXM_Write(path, message.c_str()) == 0 ? 0 : kNotWritten;
    }
    if (sameText(m.io_name, "Z30")) return itemTransfer(m);
    return kBadFormat;
}

namespace {

std::string consortSetting(const std::string &key) {
    const char *v = PAR_GetString(COMM.config_set, "Consort", key.c_str());
    return v != nullptr ? v : "";
}

// The fields of the consortium's form of holdings record id, whose title record has 026.
int toConsortium(Record *rec, long id, const std::string &title026) {
    int rc = CNV_Record(rec, "Consort");
    if (rc != 0) return rc;
    const char letter = COMM.current_pool->name[0];
    const std::string code = std::string(1, letter) + "-" +
                             (COMM.current_file->name != nullptr ? COMM.current_file->name : "");
    const char *remote = CONS_RemoteName(code.c_str());
    char text[64];
    RCS_Put(rec, "012$a", title026.c_str());
    RCS_Put(rec, "012$l", consortSetting("TIT").c_str());
    const std::string prefix = consortSetting(std::string("VUZPrefix_") + letter);
    if (!prefix.empty())
        std::snprintf(text, sizeof text, "%s%08ld", prefix.substr(0, 40).c_str(), id);
    else
        std::snprintf(text, sizeof text, "%2.2s%09ld", remote, id);
    RCS_Put(rec, "001$a", text);
    const std::string owner = consortSetting(std::string("VUZOwner_") + letter);
    if (!owner.empty()) RCS_Put(rec, "OWN$a", owner.c_str());
    const std::string sigel = consortSetting(std::string("VUZSigel_") + letter);
    char held[8];
    if (!sigel.empty() && RCS_Get(rec, "070", held, 1) == 0) RCS_Put(rec, "070", sigel.c_str());
    std::snprintf(text, sizeof text, "%09ld", id);
    RCS_Put(rec, "SID$c", text);
    std::snprintf(text, sizeof text, "%2.2s%3.3s", remote, COMM.current_file->name);
    RCS_Put(rec, "SID$b", text);
    return 0;
}

} // namespace

int REQ_C3002(C3002Message &m, char *) {
    int rc = openConsortium(m.header);
    if (rc < 0) return rc;
    const long id = m.record.doc_number;
    m.record.doc_nr_lines = 0;
    m.record.doc_dlen = 0;
    MEM_DataClear(&m.record.doc_data);
    ApplDictFile *holdings = UTL_FindFile("HOLDG");
    if (holdings != nullptr && COMM.current_file != holdings) return 0;
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr || file->dd_file == nullptr) return kNoFile;
    Record rec{};
    rc = id > 0 ? UTL_ReadRecord(static_cast<uint32_t>(id), &rec) : kNotStored;
    if (rc == kNotStored) {
        // Gone: a deletion record.
        if ((rc = REC_Init(&rec, 4000, REC_EXTERNAL)) != 0) return rc;
        RCS_Put(&rec, "DEL$a", "Y");
        REC_Complete(COMM.current_pool->dd_pool, file->dd_file, &rec);
    } else if (rc != 0) {
        return rc;
    } else {
        long title = 0;
        if (RCS_GetLong(&rec, "BIB$L", &title) != 0) title = 0;
        ApplDictFile *titles = UTL_FindFile("BIBLS");
        if (title > 0 && titles != nullptr) {
            COMM.current_file = titles;
            Record bib{};
            rc = UTL_ReadRecord(static_cast<uint32_t>(title), &bib);
            COMM.current_file = file;
            if (rc != 0) {
                REC_Free(&rec);
                return rc;
            }
            char field026[255] = "";
            RCS_Get(&bib, "026", field026, 254);
            REC_Free(&bib);
            if ((rc = toConsortium(&rec, id, field026)) != 0) {
                REC_Free(&rec);
                return rc;
            }
        }
    }
    int lines = 0;
    rc = FRU_IntToZ00(&m.record.doc_data, &rec, &lines);
    REC_Free(&rec);
    if (rc < 0) return rc;
    m.record.doc_nr_lines = lines;
    m.record.doc_dlen = static_cast<int32_t>(m.record.doc_data.length);
    return 0;
}

int REQ_C3004(C3004Message &m, char *) {
    int rc = openBase(m.header, m.base);
    if (rc < 0) return rc;
    if (std::strncmp(m.header.action, "FILTER", 6) == 0) {
        // The set to filter is the request's set-number field (ref_number), the only set number
        // a request carries; the filtered set's count and number come back.
        OwnedSet source, filtered;
        if ((rc = source.load(m.ref_number)) < 0) return rc;
        const std::string filter = STR_Trim(m.query);
        if ((rc = FND_Filter(filter.c_str(), &source.set, &filtered.set, FLT_PASS)) != 0) return rc;
        std::string text = STR_Trim(source.set.query);
        text += text.empty() ? "FILTER" : " + FILTER";
        std::snprintf(filtered.set.query, sizeof filtered.set.query, "%s", text.c_str());
        m.no_results = static_cast<int32_t>(filtered.count());
        if (m.no_results > 0) {
            if ((rc = SET_Put(&filtered.set)) != 0) return rc;
        }
        m.set_number = filtered.set.number;
        return 0;
    }
    std::string query;
    if ((rc = expandSetReferences(m, &query)) != 0) return rc;
    OwnedSet found;
    rc = m.search_mode[0] == 'Y' ? FND_ExecPhr(query.c_str(), &found.set)
                                 : FND_Execute(query.c_str(), &found.set);
    if (rc != 0) return rc;
    if ((rc = SET_Put(&found.set)) != 0) return rc;
    m.no_results = static_cast<int32_t>(found.count());
    m.set_number = found.set.number;
    return 0;
}

int REQ_C3006(C3006Message &m, char *) {
    int rc = openBase(m.header, m.base);
    if (rc < 0) return rc;
    int32_t wanted = m.no_acc >= 1 ? m.no_acc : m.no_prev_acc + m.no_next_acc;
    ++wanted;
    std::snprintf(m.req_alpha, sizeof m.req_alpha, "L");
    std::string start = STR_Trim(m.req_text);
    if (start.empty()) start = "0";
    bool text = std::strncmp(m.header.action, "TEXT", 4) == 0;
    char code[6];
    std::snprintf(code, sizeof code, "%s", STR_Trim(m.req_code).c_str());
    int32_t before = m.no_prev_acc, next = 0, lines = wanted;
    // Without a start text the list begins at the start of the index.
    rc = SCN_ListExtern(COMM.current_file, code, text ? start.c_str() : "", 0, &before, &next,
                        &m.reply, &lines);
    m.no_acc = rc == 0 ? lines : 0;
    return rc;
}

namespace {

constexpr int kRangeMax = 100;       // entries of one C3008 "RANGE"
constexpr uint32_t kRangeRoom = 45000; // the reply's room, as the front end reads it
constexpr int kRangeLength = 5;      // digits of an entry's length

// The record of the current file in external form with its subfields as stored, without the
// blanks that pad a text subfield to its fixed length in the dictionary (020 $a is CHAR(20)
// for ISBNs of 10 or 13): a record leaves as it is stored. 0, kNotStored, or the refusal.
int readAsStored(uint32_t id, Record *rec) {
    ApplDictFile *file = COMM.current_file;
    DataDictPool *pool = COMM.current_pool != nullptr ? COMM.current_pool->dd_pool : nullptr;
    if (pool == nullptr || file == nullptr || file->dd_file == nullptr) return kNoFile;
    Record stored{};
    int rc = REC_Read(pool, file->dd_file, id, &stored, REC_MaxRecLen(), REC_INTERNAL);
    if (rc == 1) return kNotStored;
    if (rc == 0) rc = REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) rc = REC_IntToExtUnpadded(file->dd_file, rec, &stored);
    REC_Free(&stored);
    if (rc != 0) REC_Free(rec);
    return rc;
}

// Entry of the loaded set converted to format (with the character translation output, none
// for null) into reply, which it replaces: 0, or the refusal.
int convertEntry(OwnedSet &set, int32_t entry, const std::string &format, const char *output,
                 DataBuffer *reply) {
    MEM_DataClear(reply);
    if (entry < 1 || static_cast<uint32_t>(entry) > set.count()) return kNotStored;
    int32_t id = set.set.ids.ids[entry - 1];
    if (id <= 0) return kNotStored;
    Record rec{}, converted{};
    int rc = readAsStored(static_cast<uint32_t>(id), &rec);
    if (rc != 0) return rc;
    REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec);
    const char *conversion = PAR_GetString(COMM.config_set, format.c_str(), "ConvOut");
    std::string table;
    if (conversion != nullptr && conversion[0] != '\0' && COMM.current_file != nullptr &&
        COMM.current_file->name != nullptr)
        table = std::string(conversion) + "." + COMM.current_file->name;
    rc = CNV_ARecord(&converted, &rec, table.c_str());
    REC_Free(&rec);
    if (rc != 0) {
        REC_Free(&converted);
        return rc;
    }
    if (format.rfind("MAB2", 0) == 0)
        rc = MABI_CnvFromRec(reply, &converted, output);
    else if (format.rfind("MARC21", 0) == 0)
        rc = MARC_CnvFromRec(reply, &converted, output);
    else
        rc = kBadFormat; // the Z39.50 server answers a diagnostic rather than an empty record
    REC_Free(&converted);
    if (rc != 0) MEM_DataClear(reply);
    return rc;
}

// The entry count of a "RANGE" request: "COUNT=n" in the message text, 1 to kRangeMax; 0 else.
int rangeCount(const char *message) {
    const char *p = std::strstr(message, "COUNT=");
    if (p == nullptr) return 0;
    long n = std::strtol(p + 6, nullptr, 10);
    return n >= 1 && n <= kRangeMax ? static_cast<int>(n) : 0;
}

} // namespace

// Action "RANGE" fetches the entries from set_entry on, as many as the message text's
// "COUNT=n" names (1 to 100), in one reply: each entry as five digits of its record's length
// and the record, an entry that cannot be converted with the length 0 (its own fetch tells
// why). The entries stop at the set's end and before one that would not fit the reply's room;
// the first entry that is not stored is the request's refusal, as for one entry.
int REQ_C3008(C3008Message &m, char *) {
    OwnedSet set;
    int rc = set.load(m.set_number);
    if (rc < 0) return rc;
    const std::string format = STR_Trim(m.format);
    const std::string translate = STR_Trim(m.translate);
    const char *output = translate.empty() ? nullptr : translate.c_str();
    if (!sameText(m.header.action, "RANGE")) return convertEntry(set, m.set_entry, format, output, &m.reply);
    int count = rangeCount(m.header.message_text);
    if (count == 0) return kNotStored;
    if (m.set_entry < 1 || static_cast<uint32_t>(m.set_entry) > set.count()) return kNotStored;
    MEM_DataClear(&m.reply);
    DataBuffer record{};
    for (int32_t entry = m.set_entry;
         entry < m.set_entry + count && static_cast<uint32_t>(entry) <= set.count(); ++entry) {
        uint32_t length = convertEntry(set, entry, format, output, &record) == 0 ? record.length : 0;
        if (length >= 100000) length = 0;
        if (m.reply.length + kRangeLength + length > kRangeRoom) break;
        char head[kRangeLength + 1];
        std::snprintf(head, sizeof head, "%05u", length);
        if (MEM_DataMove(&m.reply, kRangeLength, head) != 0 ||
            (length > 0 && MEM_DataMove(&m.reply, length, record.data) != 0))
            break;
    }
    MEM_DataFree(&record);
    return 0;
}

int REQ_C3009(C3009Message &m, char *) {
    int rc = openBase(m.header, m.base);
    if (rc < 0) return rc;
    OwnedSet set;
    if ((rc = set.load(m.set_number)) < 0) return rc;
    uint32_t total = set.count();
    uint32_t from = m.set_entry > 1 ? static_cast<uint32_t>(m.set_entry) : 1;
    int written = 0;
    MEM_DataClear(&m.reply);
    for (uint32_t at = from; at <= total && written < kFlatEntries; ++at) {
        int32_t id = set.set.ids.ids[at - 1];
        if (id <= 0) break;
        DataBuffer flat{};
        int lines = 0;
        rc = FRU_Record(static_cast<uint32_t>(id), &flat, &lines);
        if (rc != 0) {
            MEM_DataFree(&flat);
            break;
        }
        char head[32];
        std::snprintf(head, sizeof head, "%05u%09ld%04d%06u", flat.length + 19,
                      static_cast<long>(id), lines, flat.length);
        int moved = MEM_DataMove(&m.reply, 24, head);
        if (moved == 0 && flat.length > 0) moved = MEM_DataMove(&m.reply, flat.length, flat.data);
        MEM_DataFree(&flat);
        if (moved != 0) break;
        ++written;
    }
    m.number_of_doc = written;
    return 0;
}

int IFC_C3001(int32_t &length, char *record) {
    return CATR_Frame<C3001Message>(
        length, record, IFC_IniC3001,
        [](int32_t &r, char *&c, C3001Message *m) { return IFC_GetC3001(r, c, m, 0); },
        [](int32_t &l, char *&c, C3001Message *m) { return IFC_PutC3001(l, c, m, 0); },
        REQ_C3001);
}

int IFC_C3002(int32_t &length, char *record) {
    return CATR_Frame<C3002Message>(
        length, record, IFC_IniC3002,
        [](int32_t &r, char *&c, C3002Message *m) { return IFC_GetC3002(r, c, m, 0); },
        [](int32_t &l, char *&c, C3002Message *m) { return IFC_PutC3002(l, c, m, 0); },
        REQ_C3002);
}

int IFC_C3004(int32_t &length, char *record) {
    return CATR_Frame<C3004Message>(
        length, record, IFC_IniC3004,
        [](int32_t &r, char *&c, C3004Message *m) { return IFC_GetC3004(r, c, m); },
        [](int32_t &l, char *&c, C3004Message *m) { return IFC_PutC3004(l, c, m); }, REQ_C3004);
}

int IFC_C3006(int32_t &length, char *record) {
    return CATR_Frame<C3006Message>(
        length, record, IFC_IniC3006,
        [](int32_t &r, char *&c, C3006Message *m) { return IFC_GetC3006(r, c, m); },
        [](int32_t &l, char *&c, C3006Message *m) { return IFC_PutC3006(l, c, m); }, REQ_C3006);
}

int IFC_C3008(int32_t &length, char *record) {
    return CATR_Frame<C3008Message>(
        length, record, IFC_IniC3008,
        [](int32_t &r, char *&c, C3008Message *m) { return IFC_GetC3008(r, c, m, 0); },
        [](int32_t &l, char *&c, C3008Message *m) { return IFC_PutC3008(l, c, m, 0); },
        REQ_C3008);
}

int IFC_C3009(int32_t &length, char *record) {
    return CATR_Frame<C3009Message>(
        length, record, IFC_IniC3009,
        [](int32_t &r, char *&c, C3009Message *m) { return IFC_GetC3009(r, c, m); },
        [](int32_t &l, char *&c, C3009Message *m) { return IFC_PutC3009(l, c, m); }, REQ_C3009);
}
