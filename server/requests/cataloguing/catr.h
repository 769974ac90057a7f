// Catalogue record requests of Server: the handlers IFC_C0201 to IFC_C0213 (each the frame of
// frame.h around its worker REQ_Cnnnn), the helpers they share and their registration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct C0201Message;
struct C0202Message;
struct C0203Message;
struct C0204Message;
struct C0205Message;
struct C0207Message;
struct C0208Message;
struct C0209Message;
struct C0210Message;
struct C0211Message;
struct C0213Message;
struct C1001Message;
struct C1002Message;
struct C1004Message;
struct C1005Message;
struct C1009Message;
struct C1010Message;
struct C1011Message;
struct C1012Message;
struct C1013Message;
struct C1016Message;
struct C1018Message;
struct C1019Message;
struct C1020Message;
struct C1021Message;
struct C1022Message;
struct C1030Message;
struct C1501Message;
struct C1502Message;
struct C1503Message;
struct C1504Message;
struct C1505Message;
struct C1506Message;
struct C1507Message;
struct C3001Message;
struct C3002Message;
struct C3004Message;
struct C3006Message;
struct C3008Message;
struct C3009Message;
struct C9001Message;
struct C9002Message;
struct C9003Message;
struct C9004Message;
struct C9005Message;
struct C9006Message;
struct C9009Message;
struct C9010Message;
struct C9012Message;
struct C9014Message;
struct C9011Message;
struct C9015Message;
struct C9017Message;
struct C9099Message;
struct C9007Message;
struct C9008Message;
struct C9013Message;
struct C9016Message;
struct C9018Message;

int IFC_C0201(int32_t &length, char *record);
int IFC_C0202(int32_t &length, char *record);
int IFC_C0203(int32_t &length, char *record);
int IFC_C0204(int32_t &length, char *record);
int IFC_C0205(int32_t &length, char *record);
int IFC_C0207(int32_t &length, char *record);
int IFC_C0208(int32_t &length, char *record);
int IFC_C0209(int32_t &length, char *record);
int IFC_C0210(int32_t &length, char *record);
int IFC_C0211(int32_t &length, char *record);
int IFC_C0213(int32_t &length, char *record);
int IFC_C1001(int32_t &length, char *record);
int IFC_C1002(int32_t &length, char *record);
int IFC_C1004(int32_t &length, char *record);
int IFC_C1005(int32_t &length, char *record);
int IFC_C1009(int32_t &length, char *record);
int IFC_C1010(int32_t &length, char *record);
int IFC_C1011(int32_t &length, char *record);
int IFC_C1012(int32_t &length, char *record);
int IFC_C1013(int32_t &length, char *record);
int IFC_C1016(int32_t &length, char *record);
int IFC_C1018(int32_t &length, char *record);
int IFC_C1019(int32_t &length, char *record);
int IFC_C1020(int32_t &length, char *record);
int IFC_C1021(int32_t &length, char *record);
int IFC_C1022(int32_t &length, char *record);
int IFC_C1030(int32_t &length, char *record);
int IFC_C1501(int32_t &length, char *record);
int IFC_C1502(int32_t &length, char *record);
int IFC_C1503(int32_t &length, char *record);
int IFC_C1504(int32_t &length, char *record);
int IFC_C1505(int32_t &length, char *record);
int IFC_C1506(int32_t &length, char *record);
int IFC_C1507(int32_t &length, char *record);
int IFC_C3001(int32_t &length, char *record);
int IFC_C3002(int32_t &length, char *record);
int IFC_C3004(int32_t &length, char *record);
int IFC_C3006(int32_t &length, char *record);
int IFC_C3008(int32_t &length, char *record);
int IFC_C3009(int32_t &length, char *record);
int IFC_C9001(int32_t &length, char *record);
int IFC_C9002(int32_t &length, char *record);
int IFC_C9003(int32_t &length, char *record);
int IFC_C9004(int32_t &length, char *record);
int IFC_C9005(int32_t &length, char *record);
int IFC_C9006(int32_t &length, char *record);
int IFC_C9009(int32_t &length, char *record);
int IFC_C9010(int32_t &length, char *record);
int IFC_C9012(int32_t &length, char *record);
int IFC_C9014(int32_t &length, char *record);
int IFC_C9011(int32_t &length, char *record);
int IFC_C9015(int32_t &length, char *record);
int IFC_C9017(int32_t &length, char *record);
int IFC_C9099(int32_t &length, char *record);
int IFC_C9007(int32_t &length, char *record);
int IFC_C9008(int32_t &length, char *record);
int IFC_C9013(int32_t &length, char *record);
int IFC_C9016(int32_t &length, char *record);
int IFC_C9018(int32_t &length, char *record);

// Workers: the request structure and the request record (its header names the requesting user
// for the lock test); 0, a message number of group "C02", or a negative message of "Common".
int REQ_C0201(C0201Message &m, char *record);
int REQ_C0202(C0202Message &m, char *record);
int REQ_C0203(C0203Message &m, char *record);
int REQ_C0204(C0204Message &m, char *record);
int REQ_C0205(C0205Message &m, char *record);
int REQ_C0207(C0207Message &m, char *record);
int REQ_C0208(C0208Message &m, char *record);
int REQ_C0209(C0209Message &m, char *record);
int REQ_C0210(C0210Message &m, char *record);
int REQ_C0211(C0211Message &m, char *record);
int REQ_C0213(C0213Message &m, char *record);

// Catalogue search, result-set, display and print requests: 0, a message number of group
// "C10", or a negative message of "Common".
int REQ_C1001(C1001Message &m, char *record);
int REQ_C1002(C1002Message &m, char *record);
int REQ_C1004(C1004Message &m, char *record);
int REQ_C1005(C1005Message &m, char *record);
int REQ_C1009(C1009Message &m, char *record);
int REQ_C1010(C1010Message &m, char *record);
int REQ_C1011(C1011Message &m, char *record);
int REQ_C1012(C1012Message &m, char *record);
int REQ_C1013(C1013Message &m, char *record);
int REQ_C1016(C1016Message &m, char *record);
int REQ_C1018(C1018Message &m, char *record);
int REQ_C1019(C1019Message &m, char *record);
int REQ_C1020(C1020Message &m, char *record);
int REQ_C1021(C1021Message &m, char *record);
int REQ_C1022(C1022Message &m, char *record);
int REQ_C1030(C1030Message &m, char *record);

// Tree-view requests: 0 or a negative message of "Common". C1506 and C1507 stop the tree at a
// failure and answer what was built with 0.
int REQ_C1501(C1501Message &m, char *record);
int REQ_C1502(C1502Message &m, char *record);
int REQ_C1503(C1503Message &m, char *record);
int REQ_C1504(C1504Message &m, char *record);
int REQ_C1505(C1505Message &m, char *record);
int REQ_C1506(C1506Message &m, char *record);
int REQ_C1507(C1507Message &m, char *record);
int REQ_C3001(C3001Message &m, char *record);
int REQ_C3002(C3002Message &m, char *record);
int REQ_C3004(C3004Message &m, char *record);
int REQ_C3006(C3006Message &m, char *record);
int REQ_C3008(C3008Message &m, char *record);
int REQ_C3009(C3009Message &m, char *record);
int REQ_C9001(C9001Message &m, char *record);
int REQ_C9002(C9002Message &m, char *record);
int REQ_C9003(C9003Message &m, char *record);
int REQ_C9004(C9004Message &m, char *record);
int REQ_C9005(C9005Message &m, char *record);
int REQ_C9006(C9006Message &m, char *record);
int REQ_C9009(C9009Message &m, char *record);
int REQ_C9010(C9010Message &m, char *record);
int REQ_C9012(C9012Message &m, char *record);
int REQ_C9014(C9014Message &m, char *record);
int REQ_C9011(C9011Message &m, char *record);
int REQ_C9015(C9015Message &m, char *record);
int REQ_C9017(C9017Message &m, char *record);
int REQ_C9099(C9099Message &m, char *record);
// Web patron requests (catr_patron.cpp): only for the session's verified end user.
int REQ_C9007(C9007Message &m, char *record);
int REQ_C9008(C9008Message &m, char *record);
int REQ_C9013(C9013Message &m, char *record);
int REQ_C9016(C9016Message &m, char *record);
int REQ_C9018(C9018Message &m, char *record);

/// Cuts the C9010 reply text to room bytes at the end of the last whole window line that fits
/// (at room itself where the text is no list of window lines); when it cuts, number_lines
/// counts the lines kept and total_number_lines at least the lines there were, so the caller
/// sees what is left. A text within room stays as it is.
void CATR_CutReply(C9010Message &m, uint32_t room);
/// Gives Server's loop the hooks of the batch task that runs a C9010 command in slices, and of
/// the daily save.
void CATR_InstallWebBatch();
/// The daily save: SAVE POOL=x RELEASE=Y for each pool letter x of [PoolSave] DailyPools, run
/// whole as the system user (a save cuts the journal to the changes after it), each with its
/// job and protocol as a batch command has them; a line on standard output says how it ended.
void CATR_DailySave();

/// Enters the handlers above into the dispatch table; called once at start-up.
void CATR_Install();

// Messages of group "C02".
constexpr int CATR_NOTHING_FOUND = 101;  // the browse list holds its header line only
constexpr int CATR_LOCKED = 113;         // the record is locked by another user
constexpr int CATR_LOCK_UNREADABLE = 115; // the lock directory or lock file cannot be read
constexpr int CATR_BAD_FLAT = 120;       // the entries' length prefixes do not add up
constexpr int CATR_FLAT_TOO_LONG = 121;  // more than CATR_FLAT_MAX bytes of entries
constexpr int CATR_BAD_FILE_NAME = 130;  // not a bare name of a file in the temporary directory
constexpr int CATR_NOT_DELETED = 140;    // a DELETE its check refused: nothing deleted

// Messages of group "C10".
constexpr int CATR_BAD_SET_FILE = 130;    // a set file name that is not 1 to 10 letters, digits, _ or -
constexpr int CATR_BAD_MAIL_ADDRESS = 131; // a mail address that is not one plain address

// Common messages.
constexpr int CATR_E_NOT_THERE = -43; // a service that this server does not have yet
constexpr int CATR_E_PRINT_LIMIT = -36;     // more records than [Limits] MaxPrintList
constexpr int CATR_E_FACET_QUERY = -402;    // a facet query that is not a file code and number
constexpr int CATR_E_QUERY_TOO_LONG = -404; // the query with its set references is too long
constexpr int CATR_E_SET_REFERENCE = -502;  // a set reference outside the request's set list
constexpr int CATR_E_EMPTY_SET = -703;      // the set holds no records

constexpr int32_t CATR_FLAT_MAX = 45000; // bytes of entries in a flat record

// ---- Flat record text: entries of a 4-digit length L (what follows the four digits), tag
// (3), indicators (2), one attribute character and L-6 bytes of data ----

/// One entry of a flat record.
struct FlatEntry {
    std::string tag;
    std::string indicators;
    std::string data; // the field's data ("$$" code text per subfield)
};

/// Splits text into its entries. 0; CATR_BAD_FLAT when a length prefix is not four digits,
/// below 6 or runs past the end; CATR_FLAT_TOO_LONG above CATR_FLAT_MAX bytes.
int CATR_FlatEntries(const char *text, size_t length, std::vector<FlatEntry> *entries);
/// True when an entry of tag DEL (any indicators) has a subfield a of exactly "Y".
bool CATR_HasDeletionMark(const std::vector<FlatEntry> &entries);

/// The part of a browse entry's value that C0205 answers: for a link value ("$$L", nine digits,
/// "$$", the subfield code, the linked record's text) "JUMP" drops the 15-character prefix when
/// text follows it and "INDEX" the 12-character link part when more follows; else the value.
const char *CATR_CutLinkValue(const char *action, const char *value);

// ---- Check buffers: count (2) and message numbers (4 each) of buf_error, five parameters
// per message in buf_error_repl (length 2 counting the marker, marker, text; "00" empty),
// line positions (4 each) in buf_error_pos ----

/// One decoded check message.
struct CheckEntry {
    int number = 0;
    int kind = 0;     // 0 neither, 1 warning, 2 error
    int position = 0; // line of the field in the flat record, 0 none
    char markers[5] = {0, 0, 0, 0, 0};
    std::string params[5];
};

/// The messages the three buffers carry (the count's digits, at most 40; fields cut short
/// give what they hold).
std::vector<CheckEntry> DecodeCheckBuffers(const char *numbers, const char *params,
                                           const char *positions);
/// text with "&" and a digit 1 to 5 replaced by that parameter; "&" and any other character
/// gives that character alone.
std::string ExpandParameters(const std::string &text, const std::string params[5]);
