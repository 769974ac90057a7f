// Borrower interchange: the layouts, the writer of both forms and the reader of the text form.
#include "server/interchange/plif/plif.h"

#include <cstdlib>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/charset.h"
#include "server/foundation/lst.h"
#include "server/foundation/xmlw.h"
#include "server/records/field_references.h"
#include "server/services/utl.h"

namespace {

// The order of the rows is the layout, and a null name ends it. A null field is written as blanks
// or zeros in the text form and left out of the XML. The widths add up to 1000; split walks a
// buffer of PLIF_USER_LEN characters by them, so a changed width must keep the two in step. The
// three counts stay last because their names lack the table's prefix, which makes writeXml place
// them after the closed element.
const PlifRow kUserRows[] = {
    {"USER-REC-ACTION", 'X', 1, "ACT"},
    {"USER-REC-MATCH-ID-TYPE", 'N', 2, "TYP"},
    {"USER-REC-MATCH-ID", 'X', 20, "MID"},
    {"USER-REC-FILLER", 'X', 100, nullptr},
    {"USER-REC-NAME-TITLE", 'X', 10, "104"},
    {"USER-REC-NAME", 'X', 200, "102"},
    {"USER-REC-BIRTH-DATE", 'X', 8, "105"},
    {"USER-REC-BUDGET", 'X', 20, nullptr},
    {"USER-REC-EXPORT-CONSENT", 'X', 1, nullptr},
    {"USER-REC-DELINQ-INDEX", 'N', 1, "DDX"},
    {"USER-REC-DELINQ", 'N', 2, "DLQ"},
    {"USER-REC-DELINQ-N", 'X', 200, "DLN"},
    {"USER-REC-FIELD-INDEX", 'N', 1, "FDX"},
    {"USER-REC-FIELD", 'X', 200, "FLD"},
    {"USER-REC-PROFILE", 'X', 10, nullptr},
    {"USER-REC-ILL-LIB", 'X', 5, nullptr},
    {"USER-REC-HOME-LIB", 'X', 5, "SUB"},
    {"USER-REC-ILL-TOTAL-LIMIT", 'N', 4, nullptr},
    {"USER-REC-ILL-ACTIVE-LIMIT", 'N', 4, nullptr},
    {"USER-REC-SEND-ALL-LETT", 'X', 1, nullptr},
    {"USER-REC-CON-LNG", 'X', 3, "111"},
    {"USER-REC-FILLER", 'X', 196, nullptr},
    {"NO-ID-REC", 'N', 2, "NID"},
    {"NO-ADDR-REC", 'N', 2, "NAD"},
    {"NO-BOR-REC", 'N', 2, "NBR"},
    {nullptr, 0, 0, nullptr},
};

// The encryption flag travels in field ENC so that the import can tell a hash from a clear
// value.
const PlifRow kLoginRows[] = {
    {"LOGIN-REC-ACTION", 'X', 1, "ACT"},
    {"LOGIN-REC-TYPE", 'N', 2, "TYP"},
    {"LOGIN-REC-NO", 'X', 20, "UID"},
    {"LOGIN-REC-VERIFICATION", 'X', 20, "VER"},
    {"LOGIN-REC-VERIFICATION-TYPE", 'X', 2, nullptr},
    {"LOGIN-REC-STATUS", 'X', 2, nullptr},
    {"LOGIN-REC-ENCRYPTION", 'X', 1, "ENC"},
    {"LOGIN-REC-FILLER", 'X', 52, nullptr},
    {nullptr, 0, 0, nullptr},
};

// The widths add up to 500. ACT and SEQ are put into the record by writeLinked just before
// writing.
const PlifRow kAddrRows[] = {
    {"ADDR-REC-ACTION", 'X', 1, "ACT"},
    {"ADDR-REC-SEQUENCE", 'N', 2, "SEQ"},
    {"ADDR-REC-TYPE", 'X', 2, "110"},
    {"ADDR-REC-ADDR-1", 'X', 50, "100"},
    {"ADDR-REC-ADDR-2", 'X', 50, "101"},
    {"ADDR-REC-ADDR-3", 'X', 50, "102"},
    {"ADDR-REC-ADDR-4", 'X', 50, "103"},
    {"ADDR-REC-ADDR-5", 'X', 50, "104"},
    {"ADDR-REC-ZIP", 'X', 10, "105"},
    {"ADDR-REC-PHONE", 'X', 30, "107"},
    {"ADDR-REC-PHONE-2", 'X', 30, "111"},
    {"ADDR-REC-PHONE-3", 'X', 30, "112"},
    {"ADDR-REC-PHONE-4", 'X', 30, "113"},
    {"ADDR-REC-E-MAIL", 'X', 60, "106"},
    {"ADDR-REC-START-DATE", 'X', 8, "108"},
    {"ADDR-REC-STOP-DATE", 'X', 8, "109"},
    {"ADDR-REC-FILLER", 'X', 39, nullptr},
    {nullptr, 0, 0, nullptr},
};

// The widths add up to 200. There is no sequence here, so permissions are written without looking
// one up.
const PlifRow kBorRows[] = {
    {"BOR-REC-ACTION", 'X', 1, "ACT"},
    {"BOR-REC-SUB-LIBRARY", 'X', 5, "SUB"},
    {"BOR-REC-TYPE", 'X', 2, "200"},
    {"BOR-REC-STATUS", 'X', 2, "201"},
    {"BOR-REC-EXPIRY-DATE", 'X', 8, "202"},
    {"BOR-REC-FILLER", 'X', 182, nullptr},
    {nullptr, 0, 0, nullptr},
};

// Login fields of the borrower by login type: the login number and its verification.
const char *const kLoginField[] = {"001", "100", "101"};

// Takes the length from the caller, so the text needs no terminating zero.
void put(DataBuffer *out, const char *text, size_t n) {
    MEM_DataMoveX(out, static_cast<uint32_t>(n), 4096, text);
}

void put(DataBuffer *out, const std::string &text) {
    put(out, text.data(), text.size());
}

// A null field, a missing field and a failed read all give an empty string.
std::string value(Record *rec, const char *field) {
    char buf[PLIF_VALUE_MAX + 1] = "";
    if (field == nullptr || RCS_Get(rec, field, buf, PLIF_VALUE_MAX) != 0) return {};
    std::string v = buf;
    // A value cut at the limit loses a character cut in two, so the XML form stays UTF-8.
    size_t end = v.size();
    // Only a value that fills the buffer can have been cut. If it ends in E2 82, the first two
    // bytes of a three-byte character, the loop steps back to E2, finds 2 bytes where 3 are needed
    // and drops both. A complete last character stays.
    if (end == PLIF_VALUE_MAX) {
        size_t lead = end;
        while (lead > 0 && (static_cast<unsigned char>(v[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            unsigned char c = static_cast<unsigned char>(v[lead - 1]);
            size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (end - (lead - 1) < need) v.resize(lead - 1);
        }
    }
    return v;
}

// Produces exactly the sum of the table's widths, whatever the values hold, because the reader
// finds fields by position alone. No line feed is added, though PLIF_ReadRecord reads on to one
// after each borrower.
void writeText(Record *rec, const PlifTable &t, DataBuffer *out) {
    for (const PlifRow *row = t.rows; row->name; ++row) {
        std::string v = value(rec, row->field);
        std::string cell;
        if (row->kind == 'N') {
            char num[32];
            // An empty or non-numeric value becomes 0. With width 2, 7 is written as 07, and 123
            // keeps its last digits, 23.
            std::snprintf(num, sizeof num, "%0*ld", row->width, std::strtol(v.c_str(), nullptr, 10));
            cell = num;
            if (cell.size() > static_cast<size_t>(row->width))
                cell = cell.substr(cell.size() - static_cast<size_t>(row->width));
        } else {
            // Converted before padding, so the width counts single-byte characters: an accented
            // letter of two bytes in UTF-8 takes one column. The resize then pads or cuts.
            char iso[PLIF_VALUE_MAX + 1] = "";
            UTF_StrToIso(v.data(), static_cast<int>(v.size()), iso, sizeof iso);
            cell = iso;
            cell.resize(static_cast<size_t>(row->width), ' ');
        }
        put(out, cell);
    }
}

void writeXml(Record *rec, const PlifTable &t, DataBuffer *out) {
    XML_TagOpen(out, t.name);
    put(out, "\n", 1);
    bool open = true;
    size_t prefix = std::strlen(t.name);
    for (const PlifRow *row = t.rows; row->name; ++row) {
        // The first row without the table's prefix closes the element, and the rows after it
        // become its siblings. The flag keeps the element from being closed a second time at the
        // end.
        if (open && std::strncmp(row->name, t.name, prefix) != 0) {
            XML_TagClose(out);
            open = false;
        }
        if (row->field == nullptr) continue;
        std::string v;
        if (row->kind == 'N') {
            long n = 0;
            // A number that cannot be read is written as 0, so numeric elements always carry a
            // value.
            if (RCS_GetLong(rec, row->field, &n) != 0) n = 0;
            v = std::to_string(n);
        } else {
            // The blanks that pad a fixed-width field are no part of the value: a field of
            // blanks is left out like an empty one.
            v = value(rec, row->field);
            // For a value of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so
            // the whole value is erased.
            v.erase(v.find_last_not_of(' ') + 1);
        }
        XML_TaggedOut(out, row->name, v.c_str());
    }
    if (open) XML_TagClose(out);
}

void writeTable(Record *rec, const PlifTable &t, DataBuffer *out, int xml) {
    if (xml)
        writeXml(rec, t, out);
    else
        writeText(rec, t, out);
}

// Writes the linked records of one file (addresses or permissions) by their table.
int writeLinked(const IdList &ids, const char *file, const char *action, const PlifTable &t, DataBuffer *out, int xml, bool sequence) {
    // The ids belong to this file, so it has to be selected before UTL_ReadRecord. The first
    // failure ends the loop.
    int rc = UTL_SetFile(file);
    for (uint32_t i = 0; rc == 0 && i < ids.count; ++i) {
        OwnedRecord r;
        int32_t id32 = 0;
        LST_Get(&ids, i, &id32);
        uint32_t id = static_cast<uint32_t>(id32);
        rc = UTL_ReadRecord(id, &r.rec);
        if (rc != 0) break;
        // ACT is put into the copy just read, for the table to pick up; nothing is stored.
        RCS_Put(&r.rec, "ACT", action);
        if (sequence) {
            long number = 0, seq = 0;
            ACC_GetSeq(COMM.current_file, "USERS", nullptr, id, &number, &seq);
            char text[24];
            std::snprintf(text, sizeof text, "%ld", seq);
            RCS_Put(&r.rec, "SEQ", text);
        }
        writeTable(&r.rec, t, out, xml);
    }
    // Runs after a failure too, so the caller goes on with USERS selected. An earlier error takes
    // precedence over one from switching back.
    int back = UTL_SetFile("USERS");
    return rc != 0 ? rc : back;
}

// An entry can lack a buffer, since readSubs adds it to the list before initialising it.
void freeList(std::vector<Record> &list) {
    for (Record &r : list)
        if (r.buffer) REC_Free(&r);
    list.clear();
}

} // namespace

// The name serves both as the XML element and as the prefix writeXml compares, and the last member
// is the number of characters the reader takes for one sub-record.
const PlifTable PLIF_USER_TABLE = {"USER-REC", kUserRows, PLIF_USER_LEN};
const PlifTable PLIF_LOGIN_TABLE = {"LOGIN-REC", kLoginRows, PLIF_LOGIN_LEN};
const PlifTable PLIF_ADDR_TABLE = {"ADDR-REC", kAddrRows, PLIF_ADDR_LEN};
const PlifTable PLIF_BOR_TABLE = {"BOR-REC", kBorRows, PLIF_BOR_LEN};

// The borrower is reset and the lists are cleared, so a second call finds nothing to release. The
// table pointers stay as they are.
PlifSet *PLIF_Free(PlifSet *set) {
    if (set->borrower.buffer) REC_Free(&set->borrower);
    set->borrower = Record{};
    freeList(set->logins);
    freeList(set->addresses);
    freeList(set->permissions);
    set->texts.clear();
    return set;
}

// Releases the old contents first, so one set can serve for many reads. For the same reason a new
// set must arrive with an empty borrower, not with an uninitialised buffer pointer.
PlifSet *PLIF_Init(PlifSet *set) {
    PLIF_Free(set);
    set->user = &PLIF_USER_TABLE;
    set->login = &PLIF_LOGIN_TABLE;
    set->addr = &PLIF_ADDR_TABLE;
    set->bor = &PLIF_BOR_TABLE;
    return set;
}

// Returns 0 or an error code. After an error in the later steps, out already holds part of the
// record and the caller has to discard it. The helper fields put into rec below remain there after
// the return.
int PLIF_WriteRecord(Record *rec, DataBuffer *out, const char *action, int xml) {
    if (rec == nullptr || out == nullptr) return REC_E_ARGUMENT;
    if (action == nullptr) action = "";
    // The highest filled login decides the count. With 101 filled there are 3 entries even if 100
    // is empty, and entry 1 then goes out without a number. Entry 0 is always written.
    int logins = !value(rec, "101").empty() ? 3 : !value(rec, "100").empty() ? 2 : 1;
    IdList addresses{}, permissions{};
    // Frees both lists on every way out of the function.
    struct Lists {
        IdList *a, *b;
        ~Lists() {
            LST_Free(a);
            LST_Free(b);
        }
    } lists{&addresses, &permissions};
    // Both lists are fetched before anything is written, because their counts go into the user
    // part. Only a negative result is an error.
    int rc = UTL_GetLinkList(rec->id, "ADR", nullptr, &addresses);
    if (rc < 0) return rc;
    rc = UTL_GetLinkList(rec->id, "PRM", nullptr, &permissions);
    if (rc < 0) return rc;

    if (xml) {
        XML_TagOpen(out, "UPDATE-BOR");
        put(out, "\n", 1);
    }
    // These fields are what the user table refers to by letters. They are derived here from the
    // record's id and other fields, so they must be set before writeTable.
    RCS_Put(rec, "ACT", action);
    RCS_Put(rec, "TYP", "00");
    char mid[16];
    std::snprintf(mid, sizeof mid, "%ld", static_cast<long>(rec->id));
    RCS_Put(rec, "MID", mid);
    RCS_Put(rec, "DDX", "1");
    RCS_Put(rec, "DLQ", value(rec, "112").c_str());
    RCS_Put(rec, "DLN", value(rec, "113").c_str());
    RCS_Put(rec, "FDX", "1");
    RCS_Put(rec, "FLD", value(rec, "121").c_str());
    // The reader has nothing but these counts to tell how many sub-records follow, so each must
    // match what is written below.
    RCS_Put(rec, "NID", std::to_string(logins).c_str());
    RCS_Put(rec, "NAD", std::to_string(addresses.count).c_str());
    RCS_Put(rec, "NBR", std::to_string(permissions.count).c_str());
    writeTable(rec, PLIF_USER_TABLE, out, xml);

    // Logins, addresses and permissions follow in the order in which PLIF_ReadRecord takes them.
    // The index is both the login type and the place in kLoginField.
    for (int t = 0; t < logins; ++t) {
        OwnedRecord login;
        if (REC_Init(&login.rec, 1000, REC_EXTERNAL) != 0) return REC_E_MEMORY;
        RCS_Put(&login.rec, "ACT", action);
        RCS_Put(&login.rec, "TYP", std::to_string(t).c_str());
        std::string uid = value(rec, kLoginField[t]);
        if (!uid.empty()) RCS_Put(&login.rec, "UID", uid.c_str());
        // A verification (password) never leaves, not even as its hash: the element stays
        // empty.
        writeTable(&login.rec, PLIF_LOGIN_TABLE, out, xml);
    }
    rc = writeLinked(addresses, "ADDRS", action, PLIF_ADDR_TABLE, out, xml, true);
    if (rc == 0)
        rc = writeLinked(permissions, "PERMS", action, PLIF_BOR_TABLE, out, xml, false);
    if (rc != 0) return rc;
    if (xml) XML_TagClose(out);
    return 0;
}

namespace {

// Reads up to n characters, stopping before a line feed (left unread); the count read.
size_t readPart(FILE *file, char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        int c = std::fgetc(file);
        if (c == EOF) break;
        if (c == '\n') {
            // The line feed is put back so that a short sub-record cannot run on into the next
            // borrower's line.
            std::ungetc(c, file);
            break;
        }
        buf[got++] = static_cast<char>(c);
    }
    return got;
}

// Splits a text sub-record by its table into rec.
void split(const char *line, const PlifTable &t, Record *rec) {
    // The line must hold at least the sum of the widths; there is no check here. Fields without a
    // name still advance the position.
    size_t pos = 0;
    for (const PlifRow *row = t.rows; row->name; ++row) {
        std::string v(line + pos, static_cast<size_t>(row->width));
        pos += static_cast<size_t>(row->width);
        if (row->field == nullptr) continue;
        // The padding goes before the conversion to UTF-8. A field of blanks is not set at all, so
        // it reads as missing instead of empty.
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        if (v.empty()) continue;
        char *utf = ISO_StrDupUtf(v.c_str());
        if (utf == nullptr) continue;
        RCS_Put(rec, row->field, utf);
        MEM_Free(utf);
    }
}

// A count of 0 or less reads nothing. When the line ends too early, the sub-records already
// complete stay in the list.
int readSubs(FILE *file, long count, const PlifTable &t, std::vector<Record> &list) {
    std::vector<char> buf(static_cast<size_t>(t.width));
    for (long i = 0; i < count; ++i) {
        std::memset(buf.data(), ' ', buf.size());
        if (readPart(file, buf.data(), buf.size()) < buf.size()) return PLIF_SHORT;
        // Added to the list first, so PLIF_Free finds the record even when a later step fails. The
        // reference holds only until the next entry is added.
        Record &r = list.emplace_back();
        if (REC_Init(&r, 1000, REC_EXTERNAL) != 0) return REC_E_MEMORY;
        split(buf.data(), t, &r);
    }
    return 0;
}

} // namespace

// Returns 0 for a borrower read, and 1 when no full user part is left or the file is null. The XML
// form is handed on without using the file. On errors the set may be partly filled, and the next
// PLIF_Init or PLIF_Free releases it.
int PLIF_ReadRecord(FILE *file, PlifSet *set, int xml) {
    if (xml) return XMLP_GetNextPLIFRecord(set);
    PLIF_Init(set);
    if (file == nullptr) return 1;
    char user[PLIF_USER_LEN];
    std::memset(user, ' ', sizeof user);
    if (readPart(file, user, sizeof user) < sizeof user) return 1;
    if (REC_Init(&set->borrower, 60000, REC_EXTERNAL) != 0) return REC_E_MEMORY;
    split(user, PLIF_USER_TABLE, &set->borrower);
    // The zeros stand in for counts left blank in the file, which split does not set, so such a
    // borrower simply has no sub-records of that kind.
    long nid = 0, nad = 0, nbr = 0;
    RCS_GetLong(&set->borrower, "NID", &nid);
    RCS_GetLong(&set->borrower, "NAD", &nad);
    RCS_GetLong(&set->borrower, "NBR", &nbr);
    int rc = readSubs(file, nid, PLIF_LOGIN_TABLE, set->logins);
    if (rc == 0) rc = readSubs(file, nad, PLIF_ADDR_TABLE, set->addresses);
    if (rc == 0) rc = readSubs(file, nbr, PLIF_BOR_TABLE, set->permissions);
    if (rc != 0) return rc;
    // The rest of the line; a last line without its line feed still delivers its borrower.
    int c;
    // Whatever follows the counted sub-records is skipped, so the next call starts on the next
    // borrower. The variable is an int because EOF must differ from every character.
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
    }
    return 0;
}
