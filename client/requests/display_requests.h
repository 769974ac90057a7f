// The request classes of the record displays and the correction dialogs: the brief list of a
// set or of chosen records (C1005), the full display of a record (C1001) with the parsers of
// the link descriptors inside its lines, a record's items (C1022), all paged; the locate query
// of a record in another base (C1016), the printout of records or a set (C1013); the heading
// correction over a set of records (C1029) and the correction of one record's display texts
// (C1032), two codes Server has no handler for.
//
// Client record sizes (header 2255):
//   C1005 90537  base 20, set_library 20, set_number 6, kind 2, number_documents 6,
//                doc_numbers 4000 x 9, current_line 7, start 7, no_lines 7, total_lines 7,
//                set_text 2000, sort_text 200, reply 50000
//   C1001 52283  doc_number 9, format_number 3 digits, start 6, number_lines 4,
//                total_number_lines 6, fulldsp 50000
//   C1022 72428  doc_number 9, sub_library 5, title_alpha 1, title 100, line_number 6,
//                start 6, no_lines_bib 4, no_lines 6, total_no_lines 6, bibdata 20000,
//                three numbers of 9, format_num 3, data 50000
//   C1016 47804  doc_number 9, locate_base 20, 501 (the reply's query_alpha and query), record
//   C1013 38771  print_id 2, prtfile 100, devices 10 x 10, set_number 6, number_docs 4,
//                doc_number 4000 x 9, format_number 3, print_flag 1, print_text 100,
//                print_header 200
//   C1029 55159  correction text 2000, record numbers 100 x 9, line count 4, lines 50000
//   C1032 10402  record number 9, two groups of texts of 2000, 2000 and 69
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/search.h"

constexpr int32_t kRecordSizeC1005 = 90537;
constexpr int32_t kRecordSizeC1001 = 52283;
constexpr int32_t kRecordSizeC1022 = 72428;
constexpr int32_t kRecordSizeC1027 = 72398;
constexpr int32_t kRecordSizeC1031 = 42291;
constexpr int32_t kRecordSizeC1016 = 47804;
constexpr int32_t kRecordSizeC1013 = 38771;
constexpr int32_t kRecordSizeC1029 = 55159;
constexpr int32_t kRecordSizeC1032 = 10402;

/// error_code of a request a class refuses before sending it (error_text says why).
constexpr int32_t kRequestRefused = -30;

/// The record numbers of "DOCS" go into the 4000 slots of the client's layout.
struct RequestC1005Record : RequestRecord<C1005Message> {
    RequestC1005Record() : RequestRecord(CDC_DescC1005, "C1005", kRecordSizeC1005) {}
    int Pack() override;
    std::vector<int32_t> numbers;
};
struct RequestC1022Record : RequestRecord<C1022Message> {
    RequestC1022Record() : RequestRecord(CDC_DescC1022, "C1022", kRecordSizeC1022) {}
};
struct RequestC1027Record : RequestRecord<C1027Message> {
    RequestC1027Record() : RequestRecord(CDC_DescC1027, "C1027", kRecordSizeC1027) {}
};
struct RequestC1031Record : RequestRecord<C1031Message> {
    RequestC1031Record() : RequestRecord(CDC_DescC1031, "C1031", kRecordSizeC1031) {}
};
struct RequestC1016Record : RequestRecord<C1016Message> {
    RequestC1016Record() : RequestRecord(CDC_DescC1016, "C1016", kRecordSizeC1016) {}
};
struct RequestC1013Record : RequestRecord<C1013Message> {
    RequestC1013Record() : RequestRecord(CDC_DescC1013, "C1013", kRecordSizeC1013) {}
};
struct RequestC1001Record : RequestRecord<C1001Message> {
    RequestC1001Record() : RequestRecord(CDC_DescC1001, "C1001", kRecordSizeC1001) {}
};
struct RequestC1029Record : RequestRecord<C1029Message> {
    RequestC1029Record() : RequestRecord(CDC_DescC1029, "C1029", kRecordSizeC1029) {}
};
struct RequestC1032Record : RequestRecord<C1032Message> {
    RequestC1032Record() : RequestRecord(CDC_DescC1032, "C1032", kRecordSizeC1032) {}
};

/// The kinds of a link descriptor, added: 1 DUMMY_LINK, 2 ACC_LINK inside, 4 LKR_LINK inside,
/// 8 EXTERNAL_LINK, 16 SET_LINK, 32 SUB_LIB_ITEM, 64 GLOBAL_ITEM (the others at its start).
int LinkTypeFlags(const std::string &descriptor);

/// The brief list of a set ("SET") or of chosen records ("DOCS"), page by page; the reply's
/// first entry is the first line. Lines are taken also with the soft codes 91 and 92.
class RequestC1005 : public RequestWithParams, public RequestSingleton<RequestC1005> {
public:
    static constexpr int32_t kMaxDocs = 4000;
    void SelectSet(const std::string &library, const std::string &base, int32_t setNumber,
                   int32_t kind);
    /// At most 4000 numbers are kept.
    void SelectRecords(const std::string &library, const std::string &base, int32_t count,
                       const int32_t *numbers, int32_t kind);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    int32_t TotalLines() const { return second_count; }
    int32_t CurrentLine() const { return currentLine_; }
    const std::string &SortText() const { return sortText_; }
    const std::string &SetLibrary() const { return setLibrary_; }
    const std::string &SetText() const { return setText_; }
    RequestC1005Record &Record() { return record_; }

private:
    RequestC1005Record record_;
    std::string library_, base_, action_ = "SET";
    int32_t setNumber_ = 0, kind_ = 0;
    std::vector<int32_t> numbers_;
    int32_t currentLine_ = 0;
    std::string sortText_, setLibrary_, setText_;
};

/// The items of a bibliographic record with its bibliographic lines, page by page.
class RequestC1022 : public RequestWithParams, public RequestSingleton<RequestC1022> {
public:
    static constexpr int32_t kBibLines = 100;
    void Select(const std::string &library, int32_t recordNumber, const std::string &subLibrary);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    int32_t TotalLines() const { return second_count; }

    /// The display format the caller sets before fetching (0 until set).
    int32_t format_num = 0;
    /// The record of a series and the series' record count sent with each fetch (0 until set).
    int32_t current_hol_num = 0, total_hol_num = 0;
    char *bib_first_line = nullptr;
    char *bib_lines[kBibLines] = {};
    int32_t bib_line_count = 0;

    int32_t LineNumber() const { return lineNumber_; }
    const std::string &TitleAlpha() const { return titleAlpha_; }
    const std::string &Title() const { return title_; }
    int32_t DataType() const { return dataType_; }
    int32_t TotalHoldings() const { return totalHol_; }
    int32_t CurrentHolding() const { return currentHol_; }
    RequestC1022Record &Record() { return record_; }

private:
    RequestC1022Record record_;
    std::string library_, subLibrary_;
    int32_t recordNumber_ = 0;
    int32_t lineNumber_ = 0, dataType_ = 0, totalHol_ = 0, currentHol_ = 0;
    std::string titleAlpha_, title_;
};

/// A record's bibliographic and data lines, page by page (Server has no handler for it).
class RequestC1027 : public RequestWithParams, public RequestSingleton<RequestC1027> {
public:
    static constexpr int32_t kBibLines = 100;
    void Select(const std::string &library, int32_t recordNumber, const std::string &subLibrary);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    int32_t TotalLines() const { return second_count; }
    char *bib_first_line = nullptr;
    char *bib_lines[kBibLines] = {};
    int32_t bib_line_count = 0;
    int32_t LineNumber() const { return lineNumber_; }
    const std::string &TitleAlpha() const { return titleAlpha_; }
    const std::string &Title() const { return title_; }
    RequestC1027Record &Record() { return record_; }

private:
    RequestC1027Record record_;
    std::string library_, subLibrary_;
    int32_t recordNumber_ = 0, lineNumber_ = 0;
    std::string titleAlpha_, title_;
};

/// The entries and lines of a set, page by page (Server has no handler for it). Lines are
/// taken also with the soft codes 91 and 92.
class RequestC1031 : public RequestWithParams, public RequestSingleton<RequestC1031> {
public:
    /// The library is the first five characters of the text (a set's description begins with
    /// its library).
    void Select(const std::string &library, int32_t setNumber);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    int32_t TotalLines() const { return second_count; }
    int32_t CurrentLine() const { return currentLine_; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    const char *Entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    RequestC1031Record &Record() { return record_; }

private:
    RequestC1031Record record_;
    std::string library_;
    int32_t setNumber_ = 0, currentLine_ = 0;
    std::vector<char *> entries_;
};

/// The query that finds a record's matches in another base, from a stored record or from the
/// record given.
class RequestC1016 : public RequestBase, public RequestSingleton<RequestC1016> {
public:
    static constexpr size_t kMaxData = 45000;
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &base,
                       int32_t recordNumber);
    /// Data over 45,000 characters are refused before sending: a cut record would locate the
    /// wrong matches.
    RequestResult SendRecord(RequestResult &out, const std::string &library,
                             const std::string &base, const Z00Record &record);
    RequestResult Locate(RequestResult &out, const std::string &library, const std::string &base,
                         int32_t recordNumber, const Z00Record *record);
    /// "L" in place of an empty one, as the screens pass it to a find.
    const std::string &QueryAlpha() const { return queryAlpha_; }
    /// The first 500 characters of the locate query.
    const std::string &Query() const { return query_; }
    RequestC1016Record &Record() { return record_; }

private:
    RequestC1016Record record_;
    std::string queryAlpha_, query_;
};

/// The current printout parameters of the print utility: their number and ten devices. Named
/// apart from the print utility's own PrintoutParams (rows of print.ini): one program links
/// both, and two classes of one name would share their inline members.
struct RequestPrintParams {
    int32_t number = 0;
    std::string devices[10];
};

/// The printout of chosen records, of positions in a set or of a whole set.
class RequestC1013 : public RequestBase, public RequestSingleton<RequestC1013> {
public:
    static constexpr int32_t kMaxDocs = 4000;
    RequestResult PrintRecords(RequestResult &out, const std::string &library,
                               const int32_t *numbers, int32_t count, int32_t formatNumber,
                               const std::string &printFlag, const std::string &printText,
                               const std::string &printHeader, const RequestPrintParams &params);
    /// "SETENTRY" (reverse: "SETENTRYR"): the numbers are positions in the set.
    RequestResult PrintSetEntries(RequestResult &out, const std::string &library,
                                  const int32_t *entries, int32_t count, int32_t setNumber,
                                  bool reverse, int32_t formatNumber,
                                  const std::string &printFlag, const std::string &printText,
                                  const std::string &printHeader, const RequestPrintParams &params);
    /// "SET": the whole set.
    RequestResult PrintSet(RequestResult &out, const std::string &library, int32_t setNumber,
                           int32_t formatNumber, const std::string &printFlag,
                           const std::string &printText, const std::string &printHeader,
                           const RequestPrintParams &params);
    /// The same with the format's code as the format lists give it: a number goes as its 3
    /// zero-padded digits, a name as its text (Server reads 3 characters and prints with the
    /// print form of that name).
    RequestResult PrintRecords(RequestResult &out, const std::string &library,
                               const int32_t *numbers, int32_t count, const std::string &formatCode,
                               const std::string &printFlag, const std::string &printText,
                               const std::string &printHeader, const RequestPrintParams &params);
    RequestResult PrintSetEntries(RequestResult &out, const std::string &library,
                                  const int32_t *entries, int32_t count, int32_t setNumber,
                                  bool reverse, const std::string &formatCode,
                                  const std::string &printFlag, const std::string &printText,
                                  const std::string &printHeader, const RequestPrintParams &params);
    RequestResult PrintSet(RequestResult &out, const std::string &library, int32_t setNumber,
                           const std::string &formatCode, const std::string &printFlag,
                           const std::string &printText, const std::string &printHeader,
                           const RequestPrintParams &params);
    /// The 3-character format field of a format code (see above).
    static std::string FormatField(const std::string &formatCode);
    /// Server's name of the printout file of the last success.
    const std::string &PrintFile() const { return printFile_; }
    RequestC1013Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       const int32_t *numbers, int32_t count, int32_t setNumber,
                       const std::string &format, const std::string &printFlag,
                       const std::string &printText, const std::string &printHeader,
                       const RequestPrintParams &params);

    RequestC1013Record record_;
    std::string printFile_;
};

/// The full display of a record, page by page: Select stores the record, the page fetch asks
/// for its lines from a start line. Its lines begin with the first entry (no first line).
class RequestC1001 : public RequestWithParams, public RequestSingleton<RequestC1001> {
public:
    void Select(const std::string &library, int32_t recordNumber, int32_t formatNumber);
    /// The same with the format's code as the format list gives it: a number goes as its 3
    /// zero-padded digits, a name as its text (Server reads 3 characters and takes the display
    /// format of that name, else the one whose name begins with them).
    void Select(const std::string &library, int32_t recordNumber, const std::string &formatCode);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    int32_t TotalLines() const { return second_count; }
    RequestC1001Record &Record() { return record_; }

    /// The nine digits after the first "ACC_LINK" of the line; 0 without the word.
    static int32_t AccLinkNumber(const std::string &line);
    /// The line holds "ACC_LINK" and a "Y" 17 characters after the word's start.
    static bool IsAccLinkMarked(const std::string &line);
    /// After the first "LKR_LINK": the library (5, trailing blanks cut) and the 9-digit number
    /// after it; 0 and no library without the word.
    static int32_t LkrLinkNumber(const std::string &line, std::string &library);
    /// A descriptor of an 8-character link word: the number of characters 9 to 17, the
    /// library of 18 to 22 and the 2-digit number of 23 and 24.
    static int32_t ParseLink(const std::string &link, std::string &library, int32_t &number);
    /// The line from its 14th character on.
    static void LinkText(const std::string &line, std::string &text);

private:
    RequestC1001Record record_;
    std::string library_;
    std::string format_ = "000";  // the 3-character format field
    int32_t recordNumber_ = 0;
};

/// The heading correction over up to 100 records.
class RequestC1029 : public RequestBase, public RequestSingleton<RequestC1029> {
public:
    static constexpr int kRecords = 100;
    /// "GET" (no correction text). A count above 100 is refused before sending.
    RequestResult Get(RequestResult &out, const std::string &library, const int32_t *numbers,
                      int count);
    /// "CORRECT": the lines the corrected heading gives.
    RequestResult Correct(RequestResult &out, const std::string &library,
                          const int32_t *numbers, int count, const std::string &text);
    /// "UPDATE": the correction applied.
    RequestResult Update(RequestResult &out, const std::string &library, const int32_t *numbers,
                         int count, const std::string &text);
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    RequestC1029Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       const int32_t *numbers, int count, const std::string &text);

    RequestC1029Record record_;
    std::vector<char *> lines_;
};

/// The correction of one record's display texts. "CORRECT" and "PUT" send the record as the
/// dialog left it, with the texts it edited and the error fields of the previous reply.
class RequestC1032 : public RequestBase, public RequestSingleton<RequestC1032> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t recordNumber);
    RequestResult Correct(RequestResult &out, const std::string &library, int32_t recordNumber);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t recordNumber);
    RequestC1032Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       int32_t recordNumber);

    RequestC1032Record record_;
};
