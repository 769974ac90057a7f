// The gateway's record handlers (see gateway.h): displays of a remote record, its flat form for
// the cataloguing editor, record checks and fixes, and locate queries. Each fetches the record
// by its entry number through the client's target session.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/z3950/farlink/gateway.h"
#include "programs/z3950/farlink/gateway_frame.h"
#include "programs/z3950/farlink/remote.h"
#include "server/codecs/gen/catrec.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/tree.h"
#include "server/codecs/gen/web.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/flat_layout.h"
#include "server/records/locate_export.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/xml_print.h"
#include "server/services/upd.h"
#include "server/services/util/dsp.h"

namespace farlink {

namespace {

constexpr uint32_t kTextMax = 50000;
constexpr int32_t kPageLines = 40;
constexpr size_t kErrorLen = 162;
constexpr size_t kParamLen = 2000;
constexpr size_t kPositionLen = 720;

// The remote record of an entry in a record of [Limits] MaxRecLen, freed with the object.
struct RemoteRecord {
    Record rec{};
    int rc = 0;
    RemoteRecord(MessageHeader *header, int32_t entry) {
        rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 0) rc = FARLINK_GetRecord(header, entry, &rec);
    }
    RemoteRecord(const RemoteRecord &) = delete;
    RemoteRecord &operator=(const RemoteRecord &) = delete;
    ~RemoteRecord() { REC_Free(&rec); }
};

void cutTo(DataBuffer *text, uint32_t most) {
    if (text->length > most) text->length = most;
}

// Drops the first start - 1 lines of a formatted text (each begins with its four-digit
// length); a length of 0 keeps the whole text.
void skipLines(DataBuffer *text, int32_t start) {
    const char *data = text->data != nullptr ? text->data : "";
    uint32_t at = 0;
    for (int32_t i = 1; i < start && at + 4 <= text->length; ++i) {
        char digits[5];
        std::memcpy(digits, data + at, 4);
        digits[4] = 0;
        uint32_t step = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
        if (step == 0) return;
        if (at + step > text->length) break;
        at += step;
    }
    if (at == 0) return;
    std::memmove(text->data, text->data + at, text->length - at);
    text->length -= at;
}

std::string trimmedFormat(const char *number) {
    std::string name = number;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

int treeInfo(C0141Message &m, char *) {
    RemoteRecord remote(&m.header, m.doc_number);
    if (remote.rc != 0) return remote.rc;
    int lines = 0;
    int rc = ZUTI_FormatRecord(&remote.rec, "TREEINFO", &m.tree, &lines);
    m.no_lines = lines;
    return rc;
}

int treeXml(C1502Message &m, char *) {
    RemoteRecord remote(&m.header, m.src_doc_number);
    if (remote.rc != 0) return remote.rc;
    int rc = XFRM_RecOut(static_cast<uint32_t>(m.src_doc_number), &remote.rec, "TREEINFO", &m.infodsp);
    cutTo(&m.infodsp, kTextMax);
    return rc;
}

int fullDisplay(C1001Message &m, char *) {
    RemoteRecord remote(&m.header, m.doc_number);
    if (remote.rc != 0) return remote.rc;
    int lines = 0;
    int rc = ZUTI_FormatRecord(&remote.rec, trimmedFormat(m.format_number).c_str(), &m.fulldsp, &lines);
    if (rc < 0) return rc;
    cutTo(&m.fulldsp, kTextMax);
    m.total_number_lines = lines;
    if (m.start == 0) {
        m.start = 1;
        m.number_lines = lines < kPageLines ? lines : kPageLines;
    } else {
        skipLines(&m.fulldsp, m.start);
    }
    return 0;
}

int setEntryDisplay(C9001Message &m, char *) {
    if (m.set_number != 0 && m.rec_number != 0) {
        ResultSet set{};
        set.number = m.set_number;
        int rc = SET_Get(&set);
        if (rc != 0) return rc;
        m.idn = m.rec_number >= 1 && static_cast<uint32_t>(m.rec_number) <= set.ids.count
                    ? set.ids.ids[m.rec_number - 1]
                    : 0;
        SET_Free(&set);
    }
    if (m.idn == 0) return FARLINK_E_RECORD;
    RemoteRecord remote(&m.header, m.idn);
    if (remote.rc != 0) return remote.rc;
    int lines = 0;
    int rc = ZUTI_FormatRecord(&remote.rec, trimmedFormat(m.format_number).c_str(), &m.fulldsp, &lines);
    m.total_number_lines = lines;
    return rc;
}

int flatRecord(C0202Message &m, char *) {
    RemoteRecord remote(&m.header, m.doc_number);
    int rc = remote.rc;
    if (rc == 0) rc = UTL_BarInfo(&remote.rec, m.bar_text, sizeof m.bar_text);
    if (rc != 0) {
        const ApplDictFile *file = COMM.current_file;
        std::snprintf(m.bar_text, sizeof m.bar_text, "FILE=%s IDN=%ld",
                      file != nullptr && file->name != nullptr ? file->name : "",
                      static_cast<long>(m.doc_number));
        return rc;
    }
    // The editor learns where the record came from: a field Z39 with the library code.
    FieldDesc origin;
    FLD_Init(&origin);
    std::memcpy(origin.tag, "Z39", 3);
    origin.data = reinterpret_cast<uint8_t *>(m.header.library);
    origin.length = static_cast<uint16_t>(std::strlen(m.header.library));
    rc = REC_InsertField(&remote.rec, &origin, nullptr);
    if (rc < 0) return rc;
    int lines = 0;
    rc = FRU_Format(&m.record.doc_data, &remote.rec, &lines);
    if (rc < 0) return rc;
    m.record.doc_number = m.doc_number;
    m.record.doc_nr_lines = lines;
    m.record.doc_dlen = static_cast<int32_t>(m.record.doc_data.length);
    std::strcpy(m.lock_status, "N");
    std::strcpy(m.level_status, "N");
    std::strcpy(m.own_status, "N");
    return 0;
}

void copyOver(char *target, size_t width, const DataBuffer *source) {
    size_t n = source->length < width ? source->length : width;
    if (n > 0) std::memcpy(target, source->data, n);
    target[width] = 0;
}

int checkRecord(C0203Message &m, char *) {
    std::memset(m.buf_error, '0', kErrorLen);
    m.buf_error[kErrorLen] = 0;
    std::memset(m.buf_error_repl, ' ', kParamLen);
    m.buf_error_repl[kParamLen] = 0;
    std::memset(m.buf_error_pos, '0', kPositionLen);
    m.buf_error_pos[kPositionLen] = 0;
    std::snprintf(m.fix_library, sizeof m.fix_library, "%s", m.header.library);
    std::string action = m.header.action;
    while (!action.empty() && action.back() == ' ')
        action.pop_back();
    if (action == "CHECK-CAT") return 0;
    if (action != "SORT" && action.rfind("FIX", 0) != 0) return REQ_E_NOSERVICE;
    DataBuffer numbers{}, params{}, positions{};
    MEM_DataInit(&numbers, 0);
    MEM_DataInit(&params, 0);
    MEM_DataInit(&positions, 0);
    UpdErrors errors{&numbers, &params, &positions};
    int32_t id = m.record.doc_number;
    int lines = m.record.doc_nr_lines;
    int rc = UPD_Execute(action.c_str(), &id, &m.record.doc_data, &lines, m.rec_doc_pos, &errors);
    m.record.doc_nr_lines = lines;
    m.record.doc_dlen = static_cast<int32_t>(m.record.doc_data.length);
    copyOver(m.buf_error, kErrorLen, &numbers);
    copyOver(m.buf_error_repl, kParamLen, &params);
    copyOver(m.buf_error_pos, kPositionLen, &positions);
    MEM_DataFree(&numbers);
    MEM_DataFree(&params);
    MEM_DataFree(&positions);
    return rc;
}

int locateQuery(C1016Message &m, char *) {
    Record rec{};
    int rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    if (m.doc_number != 0) {
        rc = FARLINK_GetRecord(&m.header, m.doc_number, &rec);
    } else {
        const char *text = m.record.doc_data.data != nullptr ? m.record.doc_data.data : "";
        rc = UPD_Z00ToInt(0, text, static_cast<int32_t>(m.record.doc_data.length), &rec,
                          COMM.current_file, 0);
    }
    if (rc == 0) {
        std::string base = m.locate_base;
        while (!base.empty() && base.back() == ' ')
            base.pop_back();
        std::snprintf(m.locate_alpha, sizeof m.locate_alpha, "L");
        MEM_DataClear(&m.locate_request);
        rc = LOC_Query(COMM.current_pool, COMM.current_file, &rec, &m.locate_request, base.c_str());
    }
    REC_Free(&rec);
    return rc;
}

} // namespace

int IFC_C0141(int32_t &length, char *record) {
    return GW_Frame<C0141Message>(
        length, record, IFC_IniC0141,
        [](int32_t &r, char *&c, C0141Message *m) { return IFC_GetC0141(r, c, m); },
        [](int32_t &l, char *&c, C0141Message *m) {
            int rc = IFC_PutC0141(l, c, m);
            MEM_DataFree(&m->tree);
            return rc;
        },
        treeInfo);
}

int IFC_C1502(int32_t &length, char *record) {
    return GW_Frame<C1502Message>(
        length, record, IFC_IniC1502,
        [](int32_t &r, char *&c, C1502Message *m) { return IFC_GetC1502(r, c, m); },
        [](int32_t &l, char *&c, C1502Message *m) {
            int rc = IFC_PutC1502(l, c, m);
            MEM_DataFree(&m->infodsp);
            return rc;
        },
        treeXml);
}

int IFC_C1001(int32_t &length, char *record) {
    return GW_Frame<C1001Message>(
        length, record, IFC_IniC1001,
        [](int32_t &r, char *&c, C1001Message *m) { return IFC_GetC1001(r, c, m, 0); },
        [](int32_t &l, char *&c, C1001Message *m) {
            int rc = IFC_PutC1001(l, c, m, 0);
            MEM_DataFree(&m->fulldsp);
            return rc;
        },
        fullDisplay);
}

int IFC_C9001(int32_t &length, char *record) {
    return GW_Frame<C9001Message>(
        length, record, IFC_IniC9001,
        [](int32_t &r, char *&c, C9001Message *m) { return IFC_GetC9001(r, c, m, 0); },
        [](int32_t &l, char *&c, C9001Message *m) {
            int rc = IFC_PutC9001(l, c, m, 0);
            MEM_DataFree(&m->fulldsp);
            for (DataBuffer &d : m->metadata)
                MEM_DataFree(&d);
            return rc;
        },
        setEntryDisplay);
}

int IFC_C0202(int32_t &length, char *record) {
    return GW_Frame<C0202Message>(
        length, record, IFC_IniC0202,
        [](int32_t &r, char *&c, C0202Message *m) { return IFC_GetC0202(r, c, m, 0); },
        [](int32_t &l, char *&c, C0202Message *m) {
            int rc = IFC_PutC0202(l, c, m, 0);
            MEM_DataFree(&m->record.doc_data);
            return rc;
        },
        flatRecord);
}

int IFC_C0203(int32_t &length, char *record) {
    return GW_Frame<C0203Message>(
        length, record, IFC_IniC0203,
        [](int32_t &r, char *&c, C0203Message *m) { return IFC_GetC0203(r, c, m); },
        [](int32_t &l, char *&c, C0203Message *m) {
            int rc = IFC_PutC0203(l, c, m);
            MEM_DataFree(&m->record.doc_data);
            return rc;
        },
        checkRecord);
}

int IFC_C1016(int32_t &length, char *record) {
    return GW_Frame<C1016Message>(
        length, record, IFC_IniC1016,
        [](int32_t &r, char *&c, C1016Message *m) { return IFC_GetC1016(r, c, m); },
        [](int32_t &l, char *&c, C1016Message *m) {
            int rc = IFC_PutC1016(l, c, m);
            MEM_DataFree(&m->record.doc_data);
            MEM_DataFree(&m->locate_request);
            return rc;
        },
        locateQuery);
}

} // namespace farlink
