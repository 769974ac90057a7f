// The requests on a title's publication pattern (its 853 field) and issue levels (its 863
// fields): the pattern as an information text (C0336), the opening of a level's predicted
// issues (C0316), one level (C0338) and the pattern (C0342) fetched and stored, where the
// pattern is kept (C0322), the pattern, level and issue-preview lists (C0319, C0329, C0324),
// the records a pattern can be linked to (C0343) and the pattern templates (C0344).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0336 52279  record number 9, second record number 9, issue level 5 (2273), flag 1, text
//                50000 (2279, reply)
//   C0316  2311  record number 9, pattern library 5, pattern record number 9, flag 1 (2278),
//                second number 9, issue level 5 (2288), three counts of 6 (0)
//   C0338  5608  record number 9, second record number 9, issue level 5 (2273), character 1,
//                further record number 9 (2279), target level 5 (2288), two characters,
//                five characters (2295), free text 2000, subfields a to m of 100 (4300), $3 8
//                (5600)
//   C0342  6884  record number 9, five characters, record number 9 (2269), delete flag 1,
//                five characters (2279), free text 2000, captions a to m and one more of 100
//                (4284), $w 10 (5684), $x 100, level-pair text 10 (5794) and its character,
//                $u 10 and $v 1 for levels 1 to 7 (5805), two option characters (5882), $y
//                1000 (5884)
//   C0322  2269  record number 9, pattern location 5 (reply)
//   C0319 52343  record number 9, copy 5, sequence 3, character 1, filter text 5, number 9,
//                text 5, number 9, text 20 (2301), current line 6, first line 6, lines 4,
//                total 6, list 50000 (2343)
//   C0329 52344  as C0319 with filters text 5, number 9, text 1, number 9, number 5; list from
//                2344
//   C0324 97320  record number 9, character 1, number 9, subscription 5 (2274), current line
//                6, first line 6, lines 4, total 6, list 50000 (2301), record block: number 9,
//                number 4, length 6, text 45000 (52301)
//   C0343 52294  record number 9, subscription 5, sequence 3, number 4 (2272), library 5,
//                record number 9, row count 4 (2290), list 50000 (2294)
//   C0344 54467  template name 200, number 3, kind 5 (2458), row count 4 (2463), list 50000,
//                text 2000
#pragma once

#include <string>

#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/pattern.h"
#include "server/codecs/gen/routing.h"

constexpr int32_t kRecordSizeC0336 = 52279;
constexpr int32_t kRecordSizeC0316 = 2311;
constexpr int32_t kRecordSizeC0338 = 5608;
constexpr int32_t kRecordSizeC0342 = 6884;
constexpr int32_t kRecordSizeC0322 = 2269;
constexpr int32_t kRecordSizeC0319 = 52343;
constexpr int32_t kRecordSizeC0329 = 52344;
constexpr int32_t kRecordSizeC0324 = 97320;
constexpr int32_t kRecordSizeC0343 = 52294;
constexpr int32_t kRecordSizeC0344 = 54467;
/// The characters of the record text C0324 carries in its record block.
constexpr int32_t kPreviewRecordText = 45000;

struct RequestC0336Record : SerialRecord<C0336Message> {
    RequestC0336Record() : SerialRecord(CDC_DescC0336, "C0336", kRecordSizeC0336) {}
};
struct RequestC0316Record : SerialRecord<C0316Message> {
    RequestC0316Record() : SerialRecord(CDC_DescC0316, "C0316", kRecordSizeC0316) {}
};
/// One issue level. The table names the issue level copy_sequence, the second record number
/// spare_2 and the one character spare_4. Subfield $3 travels as an eight-digit number: 0 goes
/// out blank (no $3 stored), a reply whose $3 is not digits reads 0.
struct RequestC0338Record : SerialRecord<C0338Message> {
    RequestC0338Record() : SerialRecord(CDC_DescC0338, "C0338", kRecordSizeC0338) {}
    int Pack() override;
    int Unpack() override;
    void Reset() {
        SerialRecord::Reset();
        subfield_3 = 0;
    }
    int32_t subfield_3 = 0;
};
/// The pattern. Server reads the regularity $y as 1000 characters from where the two option
/// characters stand, so of the record's 1 + 1 + 1000 characters it keeps the options and the
/// first 998 values characters (the pattern views take at most 998).
struct RequestC0342Record : SerialRecord<C0342Message> {
    RequestC0342Record() : SerialRecord(CDC_DescC0342, "C0342", kRecordSizeC0342) {}
    int Pack() override;
    int Unpack() override;
    void Reset() {
        SerialRecord::Reset();
        option_1[0] = option_2[0] = '\0';
    }
    char option_1[2] = {};
    char option_2[2] = {};
};
struct RequestC0322Record : SerialRecord<C0322Message> {
    RequestC0322Record() : SerialRecord(CDC_DescC0322, "C0322", kRecordSizeC0322) {}
};
struct RequestC0319Record : SerialRecord<C0319Message> {
    RequestC0319Record() : SerialRecord(CDC_DescC0319, "C0319", kRecordSizeC0319) {}
};
struct RequestC0329Record : SerialRecord<C0329Message> {
    RequestC0329Record() : SerialRecord(CDC_DescC0329, "C0329", kRecordSizeC0329) {}
};
struct RequestC0324Record : SerialRecord<C0324Message> {
    RequestC0324Record() : SerialRecord(CDC_DescC0324, "C0324", kRecordSizeC0324) {}
};
struct RequestC0343Record : SerialRecord<C0343Message> {
    RequestC0343Record() : SerialRecord(CDC_DescC0343, "C0343", kRecordSizeC0343) {}
};
struct RequestC0344Record : SerialRecord<C0344Message> {
    RequestC0344Record() : SerialRecord(CDC_DescC0344, "C0344", kRecordSizeC0344) {}
};

/// A title's pattern as Server's information text ("PATTERN", level 0), with the XML of one
/// issue level appended ("LEVEL-X"). The text is kept from a reply of 0; Server cuts it at
/// 50000 characters.
class RequestC0336 : public RequestBase, public RequestSingleton<RequestC0336> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       const std::string &flag, int32_t secondNumber, int32_t issueLevel);
    RequestC0336Record &Record() { return record_; }
    const std::string &Text() const { return text_; }

private:
    RequestC0336Record record_;
    std::string text_;
};

/// Opens the predicted issues of one level: Server creates them as items, moves the level on
/// and reports them in the message text, which the result carries.
class RequestC0316 : public RequestBase, public RequestSingleton<RequestC0316> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       const std::string &patternLibrary, int32_t patternNumber,
                       const std::string &flag, int32_t secondNumber, int32_t issueLevel);
    RequestC0316Record &Record() { return record_; }

private:
    RequestC0316Record record_;
};

/// One issue level of a title (the 863 field whose $9 is the level; level 0 the first one).
/// GET and DELETE start from a blank record; REPLACE, NEW and MOVE send the subfields as GET
/// and the screen left them. NEW of a level that exists, and MOVE onto one, answer a warning
/// at the level field and store nothing. TEMPLATE changes nothing on Server.
class RequestC0338 : public RequestBase, public RequestSingleton<RequestC0338> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      const std::string &character, int32_t secondNumber, int32_t issueLevel);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         const std::string &character, int32_t secondNumber, int32_t issueLevel);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          const std::string &character, int32_t secondNumber,
                          int32_t issueLevel);
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber,
                      const std::string &character, int32_t secondNumber, int32_t issueLevel);
    RequestResult Move(RequestResult &out, const std::string &library, int32_t docNumber,
                       const std::string &character, int32_t secondNumber, int32_t issueLevel,
                       const std::string &secondCharacter, int32_t furtherNumber,
                       int32_t targetLevel);
    RequestResult Template(RequestResult &out, const std::string &library,
                           const std::string &five, const std::string &text);
    RequestC0338Record &Record() { return record_; }

private:
    RequestResult level(RequestResult &out, const char *action, bool reset,
                        const std::string &library, int32_t docNumber,
                        const std::string &character, int32_t secondNumber, int32_t issueLevel);
    RequestC0338Record record_;
};

/// The pattern of a title (its 853 field). GET starts from a blank record; REPLACE and NEW send
/// the subfields as GET and the screen left them. The record number the screen passes is kept:
/// GET and REPLACE take their argument, NEW the reply's after a success.
class RequestC0342 : public RequestBase, public RequestSingleton<RequestC0342> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      const std::string &five, int32_t recordNumber);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          const std::string &five, int32_t recordNumber);
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber,
                      const std::string &five, int32_t recordNumber);
    RequestResult Template(RequestResult &out, const std::string &library,
                           const std::string &five, const std::string &text);
    RequestC0342Record &Record() { return record_; }
    int32_t RecordNumber() const { return recordNumber_; }

private:
    void pattern(const char *action, bool reset, const std::string &library, int32_t docNumber,
                 const std::string &five, int32_t recordNumber);
    RequestC0342Record record_;
    int32_t recordNumber_ = 0;
};

/// Where a title's pattern is kept: "DOC" in the title, "Z12" in a publication schedule of its
/// own, empty for none; kept from a reply of 0.
class RequestC0322 : public RequestBase, public RequestSingleton<RequestC0322> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber);
    RequestC0322Record &Record() { return record_; }
    const char *Location() const { return location_; }

private:
    RequestC0322Record record_;
    char location_[6] = {};
};

/// The set-up both pattern lists share: the title or one subscription ("SUBSC") and the filter
/// values Server reads but does not use.
struct PatternListSetup {
    std::string library, text, character;
    int32_t docNumber = 0, copySequence = 0, sequence = 0, mode = 0;
    std::string filterText1, filterText2;
    int32_t filterNumber1 = 0, filterNumber2 = 0, filterNumber3 = 0;
    void Set(const std::string &lib, const std::string &text20, const std::string &c,
             int32_t doc, int32_t copy, int32_t seq, int32_t modeSelector);
};

/// What the pattern line list (C0319) and the level list (C0329) share: the set-up of the title
/// (empty mode word) or of one subscription ("SUBSC"), which clears the filters, and the page
/// fetch over a record whose fields carry the same names.
class PatternPagedList : public SerialPagedList {
public:
    void SetRecord(const std::string &library, const std::string &text,
                   const std::string &character, int32_t docNumber);
    void SetSubscription(const std::string &library, const std::string &text,
                         const std::string &character, int32_t docNumber, int32_t copySequence,
                         int32_t sequence);
    void SetTitle(const std::string &library, const std::string &text,
                  const std::string &character, int32_t docNumber) {
        SetRecord(library, text, character, docNumber);
    }

protected:
    /// A page: the set-up's fields, then putFilters for the fields the two codes hold apart.
    template <class Record, class PutFilters>
    RequestResult FetchPattern(Record &record, RequestResult &out, int32_t firstLine,
                               int32_t count, PutFilters putFilters) {
        ClearParams(out, firstLine, count);
        record.Reset();
        FillHeader(record, setup_.mode == 1 ? "SUBSC" : "", setup_.library);
        auto &m = record.Msg();
        m.doc_number = setup_.docNumber;
        m.copy_sequence = setup_.copySequence;
        m.sequence = setup_.sequence;
        SetRequestField(m.spare_text, 20, setup_.text);
        SetRequestField(m.spare_flag, 1, setup_.character);
        SetRequestField(m.spare_code, 5, setup_.filterText1);
        m.spare_number = setup_.filterNumber1;
        m.spare_number_2 = setup_.filterNumber2;
        putFilters(m);
        m.start = firstLine;
        m.no_lines = count;
        const int32_t code = Exchange(record, setup_.library, false);
        TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
        return ResultOf(out, record);
    }
    PatternListSetup setup_;
};

/// The pattern line of a title (one line whatever the page asked for).
class RequestC0319 : public PatternPagedList, public RequestSingleton<RequestC0319> {
public:
    /// After a Set method.
    void SetFilter(const std::string &text1, int32_t number1, const std::string &text2,
                   int32_t number2);
    void SetPosition(const std::string &text1, int32_t number1, const std::string &text2,
                     int32_t number2) {
        SetFilter(text1, number1, text2, number2);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0319Record &Record() { return record_; }

private:
    RequestC0319Record record_;
};

/// The issue levels (863 lines) of a title, or with "SUBSC" and a copy other than 0 that
/// subscription's one; pages of at most 40 lines.
class RequestC0329 : public PatternPagedList, public RequestSingleton<RequestC0329> {
public:
    void SetFilter(const std::string &text1, int32_t number1, const std::string &text2,
                   int32_t number2, int32_t number3);
    void SetPosition(const std::string &text1, int32_t number1, const std::string &text2,
                     int32_t number2, int32_t number3) {
        SetFilter(text1, number1, text2, number2, number3);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0329Record &Record() { return record_; }

private:
    RequestC0329Record record_;
};

/// The issues the stored pattern predicts, pages of at most 40 lines; with a subscription
/// number other than 0 from that subscription's level. The record block goes out empty
/// (length 0), so Server reads the stored title.
class RequestC0324 : public SerialPagedList, public RequestSingleton<RequestC0324> {
public:
    void SetRecord(const std::string &library, int32_t docNumber, const std::string &character,
                   int32_t number, int32_t subscription);
    void SetLevel(const std::string &library, int32_t docNumber, const std::string &character,
                  int32_t number, int32_t subscription) {
        SetRecord(library, docNumber, character, number, subscription);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0324Record &Record() { return record_; }

private:
    RequestC0324Record record_;
    std::string library_, character_;
    int32_t docNumber_ = 0, number_ = 0, subscription_ = 0;
};

/// The records a pattern can be linked to: a heading and the lines, each ending in its
/// library and record number; with two rows the one record is in Library and RecordNumber.
/// The rows of each reply of 0 replace the last ones; a failure keeps them.
class RequestC0343 : public RequestBase, public RequestSingleton<RequestC0343> {
public:
    /// "CHK-ALL" with the check flag, else "ALL".
    RequestResult All(RequestResult &out, const std::string &library, bool check,
                      int32_t docNumber);
    /// "CHK-SUBSC" with the check flag, else "SUBSC".
    RequestResult Subscription(RequestResult &out, const std::string &library, bool check,
                               int32_t docNumber, int32_t copySequence, int32_t sequence);
    RequestResult CheckAll(RequestResult &out, const std::string &library, int32_t docNumber,
                           bool check) {
        return All(out, library, check, docNumber);
    }
    RequestResult Subsc(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t copySequence, int32_t sequence, bool check) {
        return Subscription(out, library, check, docNumber, copySequence, sequence);
    }
    RequestC0343Record &Record() { return record_; }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }
    const char *Library() const { return library_; }
    int32_t RecordNumber() const { return recordNumber_; }
    int32_t Number() const { return number_; }

private:
    RequestResult send(RequestResult &out, const char *action, const std::string &library,
                       int32_t docNumber, int32_t copySequence, int32_t sequence);
    RequestC0343Record record_;
    SerialRows rows_;
    char library_[6] = {};
    int32_t recordNumber_ = 0, number_ = 0;
};

/// The pattern templates ("LIST") and the lines of one ("FILE-LIST", kind "CAPT" for captions
/// or "LVLX" for a level). Server serves no such code and answers 99; the rows of a reply of 0
/// replace the last ones, any other answer keeps them.
class RequestC0344 : public RequestBase, public RequestSingleton<RequestC0344> {
public:
    RequestResult List(RequestResult &out, const std::string &library);
    /// The library is the first field of the dialog's library source (its current library).
    RequestResult FileList(RequestResult &out, const std::string &librarySource,
                           const std::string &kind, const std::string &name);
    RequestC0344Record &Record() { return record_; }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }

private:
    RequestResult send(RequestResult &out, const char *action, const std::string &library);
    RequestC0344Record record_;
    SerialRows rows_;
};
