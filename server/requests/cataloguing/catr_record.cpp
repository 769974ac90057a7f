// Catalogue table file (C0201), one record for editing (C0202) and the update with check
// (C0203).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/catrec.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"
#include "server/records/flat_layout.h"
#include "server/records/rec.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/util/dsp.h"
#include "server/services/util/file.h"
#include "server/services/util/lock.h"
#include "server/services/upd.h"
#include "server/services/utl.h"

namespace {

constexpr int TABLE_OPEN = -13;  // the catalogue table file cannot be opened
constexpr int TABLE_EMPTY = -15; // it has no first line
constexpr size_t ERROR_LEN = 162, PARAM_LEN = 2000, POSITION_LEN = 720;

// The configured name with its "%s" replaced by code; the value is used as text, never as a
// format, so a stray "%" in the configuration cannot read past the arguments.
std::string tableName(const char *form, const char *code) {
    std::string name = form;
    size_t at = name.find("%s");
    if (at != std::string::npos) name.replace(at, 2, code);
    return name;
}

bool exists(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// The first line of a text file (at most 100 characters, line end cut): 0, -13 or -15.
int firstLine(const std::string &path, std::string *line) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return TABLE_OPEN;
    char text[102];
    bool got = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    if (!got) return TABLE_EMPTY;
    text[std::strcspn(text, "\r\n")] = 0;
    *line = text;
    return 0;
}

const char *fileCode() {
    return COMM.current_file != nullptr && COMM.current_file->name != nullptr
               ? COMM.current_file->name
               : "";
}

// The title-bar text of a record read: BARINFO, else "FILE=... IDN=...".
void barText(Record *rec, long id, char *out, size_t size) {
    if (UTL_BarInfo(rec, out, size - 1) != 0)
        std::snprintf(out, size, "FILE=%s IDN=%ld", fileCode(), id);
}

// The title-bar text of the stored record id; out stays empty when it cannot be read.
void storedBarText(long id, char *out, size_t size) {
    out[0] = 0;
    if (id <= 0) return;
    Record rec{};
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return;
    barText(&rec, id, out, size);
    REC_Free(&rec);
}

struct WorkBuffer {
    DataBuffer buf{};
    ~WorkBuffer() { MEM_DataFree(&buf); }
};

// Copies a work buffer that is not empty over the start of its reply field (width bytes).
void copyOver(char *field, size_t width, const DataBuffer &work) {
    if (work.length == 0 || work.data == nullptr) return;
    size_t n = work.length < width ? work.length : width;
    std::memcpy(field, work.data, n);
}

// The count of check messages in a numbers buffer ("nn" then four digits a message), and the
// first message's number.
int checkCount(const DataBuffer &numbers) {
    if (numbers.data == nullptr || numbers.length < 2) return 0;
    const char *d = numbers.data;
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9') return 0;
    return (d[0] - '0') * 10 + (d[1] - '0');
}
int firstCheckNumber(const DataBuffer &numbers) {
    if (numbers.length < 6) return 0;
    return static_cast<int>(std::strtol(std::string(numbers.data + 2, 4).c_str(), nullptr, 10));
}

} // namespace

int REQ_C0201(C0201Message &m, char *) {
    const char *form = UTL_LibConfig("Files", "CatTable");
    std::string table = tableName(form, m.header.library);
    if (!exists(table) && std::strlen(m.header.library) > 2)
        table = tableName(form, m.header.library + 2);
    std::string utf = table + "UTF";
    std::string stamp, copied;
    int rc = firstLine(table, &stamp);
    if (rc != 0) return rc;
    if (firstLine(utf, &copied) != 0 || copied != stamp) rc = UTL_File2UTF(table.c_str(), utf.c_str());
    if (rc != 0) return rc;
    // The client fetches a copy from the temporary folder: the file transfer serves no file of
    // the tables folder (the user table lives there too). Each table has one copy there, named
    // after it: a fresh one written under a unique name replaces it at once, so the folder does
    // not fill up with a copy per request and a fetch under way keeps reading the file it opened.
    rc = UTL_PrtFilenam(m.filename, sizeof m.filename);
    if (rc != 0) return rc;
    const std::string fresh = m.filename;
    const size_t folder = fresh.rfind('/');
    const size_t base = utf.rfind('/');
    const std::string copy = fresh.substr(0, folder == std::string::npos ? 0 : folder + 1) +
                             utf.substr(base == std::string::npos ? 0 : base + 1);
    if (BIO_Copy(utf.c_str(), fresh.c_str()) != 0 || copy.size() >= sizeof m.filename ||
        std::rename(fresh.c_str(), copy.c_str()) != 0) {
        std::remove(fresh.c_str());
        return TABLE_OPEN;
    }
    UTI_AnswerFetchable(m.filename, sizeof m.filename, copy.c_str());
    std::snprintf(m.filename_date, sizeof m.filename_date, "%s", stamp.c_str());
    return 0;
}

int REQ_C0202(C0202Message &m, char *record) {
    long id = m.doc_number;
    int lock = LOCK_Check(record, id, nullptr);
    if (lock == 2) return CATR_LOCKED;
    if (lock < 0)
        std::fprintf(stderr, "%s C0202: the lock of record %ld cannot be read; opened all the same\n",
                     DAT_Sysdate(nullptr), id);
    if (id <= 0) return UTL_E_NOT_STORED;
    Record rec{};
    int rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
    if (rc != 0) return rc;
    barText(&rec, id, m.bar_text, sizeof m.bar_text);
    REC_Free(&rec);
    int lines = 0;
    rc = FRU_Record(static_cast<uint32_t>(id), &m.record.doc_data, &lines);
    if (rc == FRU_CUT) rc = 0; // logged by the writer; a store of the cut text is refused
    if (rc != 0) return rc;
    m.record.doc_number = static_cast<int32_t>(id);
    m.record.doc_nr_lines = lines;
    m.record.doc_dlen = static_cast<int32_t>(m.record.doc_data.length);
    std::strcpy(m.lock_status, "N");
    std::strcpy(m.level_status, "N");
    std::strcpy(m.own_status, "N");
    return 0;
}

int REQ_C0203(C0203Message &m, char *record) {
    std::memset(m.buf_error, '0', ERROR_LEN);
    std::memset(m.buf_error_repl, ' ', PARAM_LEN);
    std::memset(m.buf_error_pos, '0', POSITION_LEN);
    std::snprintf(m.fix_library, sizeof m.fix_library, "%s", m.header.library);
    Z00Record &flat = m.record;
    const std::string sent = STR_TrimEnd(m.header.action);
    if (sent == "CHECK-CAT") return 0;
    if (sent == "GET-BAR") {
        storedBarText(flat.doc_number, m.bar_text, sizeof m.bar_text);
        return 0;
    }

    // The record part as received: the reply echoes only what arrived.
    const char *text = flat.doc_data.data != nullptr ? flat.doc_data.data : "";
    size_t held = flat.doc_data.length;
    bool complete = flat.doc_dlen == static_cast<int32_t>(held);
    flat.doc_dlen = static_cast<int32_t>(held);
    if (held == 0) return UPD_E_NO_CONTEXT;
    std::vector<FlatEntry> entries;
    int rc = CATR_FlatEntries(text, held, &entries);
    if (rc == 0 && !complete) rc = CATR_BAD_FLAT;
    if (rc != 0) return rc;

    // Both rules test the action as sent: UPDATE-CHK with number 0 and the mark is DELETE-CHK.
    std::string action = sent;
    if (flat.doc_number == 0) {
        if (sent == "UPDATE") action = "NEW";
        if (sent == "UPDATE-CHK") action = "NEW-CHK";
    }
    if (CATR_HasDeletionMark(entries)) {
        if (sent == "REPLACE") action = "DELETE";
        if (sent == "UPDATE-CHK") action = "DELETE-CHK";
    }

    // Record number 0 is never stored: deleting it would answer success for nothing done.
    if (flat.doc_number == 0 && (action == "DELETE" || action == "DELETE-CHK"))
        return UTL_E_NOT_STORED;

    int lock = LOCK_Check(record, flat.doc_number, nullptr);
    if (lock == 2) return CATR_LOCKED;
    if (lock < 0) {
        std::fprintf(stderr, "%s C0203: the lock of record %ld cannot be read; %s refused\n",
                     DAT_Sysdate(nullptr), static_cast<long>(flat.doc_number), action.c_str());
        return CATR_LOCK_UNREADABLE;
    }

    WorkBuffer numbers, params, positions;
    UpdErrors errors{&numbers.buf, &params.buf, &positions.buf};
    int32_t id = flat.doc_number;
    int lines = flat.doc_nr_lines;
    rc = UPD_Execute(action.c_str(), &id, &flat.doc_data, &lines, m.rec_doc_pos, &errors);
    flat.doc_number = id;
    flat.doc_nr_lines = lines;
    flat.doc_dlen = static_cast<int32_t>(flat.doc_data.length);
    copyOver(m.buf_error, ERROR_LEN, numbers.buf);
    copyOver(m.buf_error_repl, PARAM_LEN, params.buf);
    copyOver(m.buf_error_pos, POSITION_LEN, positions.buf);
    if (rc < 0) return rc;
    // A DELETE whose check found reasons deleted nothing: a refusal, not a success that only a
    // client reading the check numbers could tell apart; its text is the first reason. (The
    // checking actions answer their findings with 0, as their callers show them.)
    if (action == "DELETE" && checkCount(numbers.buf) > 0) {
        const std::string refusal = MSG_Text("C02", CATR_NOT_DELETED);
        std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s: %s", refusal.c_str(),
                      MSG_Text("CAT_CHECK_ERROR", firstCheckNumber(numbers.buf)));
        return CATR_NOT_DELETED;
    }
    if (id != 0) storedBarText(id, m.bar_text, sizeof m.bar_text);
    return rc;
}
