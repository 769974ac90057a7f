// The exchange frame: one entry to every record exchange format. The import and export jobs
// and the catalogue conversion open the files and call these record by record.
//
//   format  name        reader / converter               builder / writer
//   0       KORVELLA    NUV_Read, NUV_CnvToRec            NUV_CnvFromRec (NUV_MakeFromRec), NUV_Write
//   1       MAB2        MAB2_Read, MAB2_CnvToRec          027 + 004, MAB2_CnvFromRec, MAB2_Write
//   2       MARC21      MARC_Read, MARC_CnvToRec          MARC_CnvFromRec, MARC_Write
//   3       VEMBA       ASF_Read, ASF_CnvToRec            ASF_CnvFromRec, ASF_Write
//   4       MABI        MABI_Read, MABI_CnvToRec          MABI_CnvFromRec, MABI_Write
//   5, 6    XMARC21,    XMLP_GetNextRecord (the parsed    XMARC_CnvFromRec (XMARC_MakeFromRec),
//           XMAB2       document)                         XMARC_WriteRecord
//   7       CSV         CSV_Read, CSV_CnvToRec            CSV_CnvFromRec (table entries), CSV_Write
//   8       any other   -                                 -
#pragma once

struct ApplDictFile;
struct ApplDictPool;
struct BioFile;
struct DataBuffer;
struct Record;

using ImexFormat = int;

constexpr ImexFormat IMEX_NONE = 8;      // a name that names no format
constexpr int IMEX_E_TOO_LONG = -401;    // the record's text does not fit the output area
constexpr int IMEX_E_NO_ZIZ = -183;      // the ZIZ script cannot be run
constexpr int IMEX_E_STEP = -33;         // a ZIZ step ended with an error or a non-zero status

/// The format number of a TYPE name: an empty name 0, else the first keyword the name begins
/// with (case-sensitive, in the order of the table above), 8 when none.
ImexFormat IMEX_Type(const char *name);

/// Reads the next record of file in the format and converts it into rec (external form). For
/// formats 5 and 6 the document parsed before by XMLP_ParseFile is read instead of file. 0 a
/// record, a positive value at the end of the input (8 for a format above 7), -1 a damaged
/// record, another negative value on a read or insert error. kind receives the converter's
/// record kind letter; with flags beginning with "I" the id is set to 0 (also after a failure).
int IMEX_ReadRecord(BioFile *file, char *text, ImexFormat format, Record *rec,
                    const char *inputTable, int decode, char *kind, const char *flags,
                    int noConversion);

/// Writes source in the format through the export pipeline: links ("D" in flags drops the
/// linked data first), the conversion table, the record script procedure, the ZIZ script
/// (the work record as the scripts' step record, save mode "N"), the format's builder and
/// writer. 1 a record written, 0 none (no output, or a format above 7), or the first failing
/// step's negative result with nothing written (-33 a ZIZ script that failed or ended with a
/// non-zero status); -401 when the text would exceed the output area's size.
int IMEX_WriteRecord(BioFile *file, Record *work, Record *source, DataBuffer *out,
                     ImexFormat format, const char *outputTable, const char *table,
                     const char *procedure, const char *script, long written, const char *flags,
                     int generic);

/// How the frame runs a ZIZ script (script file, save mode): the batch framework sits above
/// this library and fills it at start-up. Unset, a named script answers -183 and nothing runs.
using ImexZizRunner = int (*)(const char *script, char save);
void IMEX_SetZizRunner(ImexZizRunner runner);
/// The runner in use, or null.
ImexZizRunner IMEX_ZizRunner();
/// Runs the ZIZ script through the runner (on COMM.current_record): 0 for a clean end; -33
/// when the script ended with an error or a non-zero exit status (what it printed is in the
/// runner's output); -183 without a runner or when the script cannot be read.
int IMEX_RunZiz(const char *script, char save);

// ---- Merge rules (imex_merge.cpp) ----

struct ImexMergeRule {
    char set;        // '1' fields of the first record, '2' of the second, '0' ends the rules
    char action;     // 'Y' take, 'N' drop, 'C' take when the other record lacks the tag
    char pattern[6]; // the beginning of tag and indicators; empty: every field
};

/// The rules of a rule file, or none (no name, the file cannot be read, no memory).
ImexMergeRule *IMEX_MergeOpen(const char *name);
/// Frees the rules (none: nothing).
void IMEX_MergeClose(ImexMergeRule *rules);
/// Lets the update rules and the replication merge by these rules (UPD_SetMergeHooks).
void IMEX_InstallHooks();
/// Empties merged (no id) and fills it with the fields of first and second that the rules
/// take, in tag order; without rules the fields of first. 0 or the first failed insert.
int IMEX_MergeRecord(const ImexMergeRule *rules, Record *merged, Record *first, Record *second);

// ---- Storing one imported record (imex_import.cpp) ----

constexpr int IMEX_DOUBLE_MESSAGE = 2502; // check message: the record has doubles stored

/// Stores one imported record (external form) in file: numbers it when it has no number,
/// completes it (COMPL), runs the record script CHECK (mode other than 'L'), the field checks
/// and the link preparation, then the double check by mode ('I' none, 'R' reject, 'E' or 'O'
/// replace the first double, 'M' merge into it by rules) and stores it (REC_Load in mode 'L',
/// else REC_Insert). 0 inserted or loaded; 1 a stored record replaced or merged; 2 rejected
/// as a double (message 2502 in messages); 3 rejected by the checks (messages not empty);
/// negative: an error. A number given and not stored keeps the record nothing.
int IMEX_ImportRecord(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
                      char doubleMode, ImexFormat format, char mode, ImexMergeRule *rules);
/// The statistics switch of IMEX_ImportRecord: on, records stored count the events "NEW" and
/// "UPD". Off until set.
void IMEX_SetStatistics(int on);
int IMEX_Statistics();
