// Borrower interchange: a borrower (patron) with his logins, addresses and permissions, written
// and read in a fixed-width text form (one line per borrower) and an XML form (one UPDATE-BOR
// element per borrower inside the document element PLIF-SET).
//
// Text form of one borrower: the USER-REC (1,000 characters), then NID LOGIN-RECs (100 each),
// NAD ADDR-RECs (500 each) and NBR BOR-RECs (200 each); text values are Latin-1, the records
// hold UTF-8. The export job writes the line feed after each borrower.
//
// Verifications (PIN, password) never leave, not even as their salted hash: the verification
// element stays empty. The reader hands LOGIN-REC-ENCRYPTION on in the login record's field
// ENC, so that an import can tell a hash sent by another system from a clear value.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/records/rec.h"

constexpr int PLIF_SHORT = 203;      // a sub-record line shorter than its width
constexpr int PLIF_E_NOT_SET = -3;   // the XML document's root is not PLIF-SET
constexpr int PLIF_USER_LEN = 1000;  // USER-REC
constexpr int PLIF_LOGIN_LEN = 100;  // LOGIN-REC
constexpr int PLIF_ADDR_LEN = 500;   // ADDR-REC
constexpr int PLIF_BOR_LEN = 200;    // BOR-REC
constexpr int PLIF_VALUE_MAX = 200;  // longest text value taken from a record

/// One item of a sub-record: element name, kind ('X' text, 'N' number), width in the text
/// form and the record field that holds it (null for a filler).
struct PlifRow {
    const char *name;
    char kind;
    int width;
    const char *field;
};

/// One sub-record layout: its element name, its rows (ended by a row without name), its width.
struct PlifTable {
    const char *name;
    const PlifRow *rows;
    int width;
};

extern const PlifTable PLIF_USER_TABLE;
extern const PlifTable PLIF_LOGIN_TABLE;
extern const PlifTable PLIF_ADDR_TABLE;
extern const PlifTable PLIF_BOR_TABLE;

/// A borrower read from either form: the borrower record (external form), his logins,
/// addresses and permissions (records of 1,000 bytes made by the reader), texts the import adds
/// and the four layouts.
struct PlifSet {
    Record borrower{};
    std::vector<Record> logins;
    std::vector<Record> addresses;
    std::vector<Record> permissions;
    std::vector<std::string> texts;
    const PlifTable *user = nullptr;
    const PlifTable *login = nullptr;
    const PlifTable *addr = nullptr;
    const PlifTable *bor = nullptr;
};

/// Empties the set (frees what it holds) and sets the layouts; returns set.
PlifSet *PLIF_Init(PlifSet *set);
/// Frees the borrower record, every record of the three lists and the texts; returns set.
PlifSet *PLIF_Free(PlifSet *set);

/// Appends borrower rec (external form, of the current file USERS) in the text (xml 0) or XML
/// (xml 1) form to out. The record receives the control fields. 0, or the negative result of a
/// link or record access (what was appended so far stays). USERS is current afterwards.
int PLIF_WriteRecord(Record *rec, DataBuffer *out, const char *action, int xml);

/// Reads the next borrower: with xml 0 from file in the text form, with xml 1 the next
/// UPDATE-BOR of the current XML document. 0 with the set filled; 1 at the end of the input;
/// 203 for a sub-record shorter than its width; -3 when the root is not PLIF-SET.
int PLIF_ReadRecord(FILE *file, PlifSet *set, int xml);

/// The first UPDATE-BOR of the current document (the PLIF cursor starts again); as the XML
/// branch of PLIF_ReadRecord.
int XMLP_GetFirstPLIFRecord(PlifSet *set);
/// The UPDATE-BOR after the last one read.
int XMLP_GetNextPLIFRecord(PlifSet *set);
