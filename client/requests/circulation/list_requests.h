// The list and summary request classes of the desk and the patron views: a patron's holds page
// by page (C0405) and one hold's detail (C0406), an item's hold state (C0412), the items or
// loans of a title as a paged line source (C0414), the title and hold lines of an item (C0415,
// C0436, C0454), the hold-deletion letter (C0448), the patron and item tree decorations
// (C0460), a patron's routing lists (C0465) and a hold's tree text (C0470).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0405 52291  id 12, doc_number 9, item_sequence 6, sequence 4; reply: more 1, count 4,
//                hold lines 50000 (at 2291)
//   C0406 13119  doc_number 9, item_sequence 6, sequence 4; reply: barcode 30, id 12, name
//                100, the hold's fields 270, 2, 2, group 7, sequence 3, filters 89, 200,
//                14, 12, 100, title line count 4 (at 3115), title lines 10000
//   C0412  2272  doc_number 9, item_sequence 6; reply: hold state 1 (at 2270), 1
//   C0414 54320  doc_number 9, item_sequence 6, sort type 20, line number 6, start 6, lines
//                wanted 4 (at 2302); reply: total 6, loans 4, title line count 4, title
//                lines 2000 (at 2320), the heading and item lines 50000 (at 4320)
//   C0415 52278  doc_number 9, item_sequence 6; reply: title and hold line counts 4 + 4,
//                title lines then hold lines in one block of 50000 (at 2278)
//   C0436 52308  doc_number 9, item_sequence 6, barcode 30; reply: counts 4 + 4, block 50000
//   C0448  2588  print id 2, print file 100, printer names 10 x 10, id 12, doc_number 9,
//                item_sequence 6, sequence 4, note 100
//   C0454 52312  doc_number 9, item_sequence 6, hold sequence 4; reply: barcode 30, counts
//                4 + 4, block 50000 (at 2312)
//   C0460  3132  id 12, doc_number 9, item_sequence 6; reply: 17 decorations of 50 (at 2282)
//   C0465 52276  id 12, start 4; reply: more 1, count 4, routing lines 50000 (at 2276)
//   C0470 52274  doc_number 9, item_sequence 6, sequence 4; reply: tree text 50000 (at 2274)
// Lines and flags are taken from a reply of 0 only (C0414 also 91 and 92); every call clears
// them first. A print file name always goes out blank: Server names the file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/hold.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/patron.h"

constexpr int32_t kRecordSizeC0405 = 52291;
constexpr int32_t kRecordSizeC0406 = 13119;
constexpr int32_t kRecordSizeC0412 = 2272;
constexpr int32_t kRecordSizeC0414 = 54320;
constexpr int32_t kRecordSizeC0415 = 52278;
constexpr int32_t kRecordSizeC0436 = 52308;
constexpr int32_t kRecordSizeC0448 = 2588;
constexpr int32_t kRecordSizeC0454 = 52312;
constexpr int32_t kRecordSizeC0460 = 3132;
constexpr int32_t kRecordSizeC0465 = 52276;
constexpr int32_t kRecordSizeC0470 = 52274;

#define KV_CIRCULATION_RECORD(code)                                                                \
    struct Request##code##Record : RequestRecord<code##Message> {                                  \
        Request##code##Record()                                                                    \
            : RequestRecord(CDC_Desc##code, #code, kRecordSize##code) {}                           \
    }
KV_CIRCULATION_RECORD(C0405);
KV_CIRCULATION_RECORD(C0406);
KV_CIRCULATION_RECORD(C0412);
KV_CIRCULATION_RECORD(C0414);
KV_CIRCULATION_RECORD(C0415);
KV_CIRCULATION_RECORD(C0436);
KV_CIRCULATION_RECORD(C0448);
KV_CIRCULATION_RECORD(C0454);
KV_CIRCULATION_RECORD(C0460);
KV_CIRCULATION_RECORD(C0465);
KV_CIRCULATION_RECORD(C0470);
#undef KV_CIRCULATION_RECORD

/// A patron's holds, a page at a time: LIST from the first hold (no key) or after the hold of
/// the key (the last line shown); LINE one hold's line.
class RequestC0405 : public RequestBase, public RequestSingleton<RequestC0405> {
public:
    RequestResult List(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &key = "");
    RequestResult Line(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t sequence);
    RequestResult LineByKey(RequestResult &out, const std::string &library,
                            const std::string &key);
    bool HaveMore() const { return haveMore_; }
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0405Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &patronId, const HoldKey &key);
    RequestC0405Record record_;
    bool haveMore_ = false;
    std::vector<std::string> lines_;
};

/// One hold's detail for the hold dialog: the title lines kept, the other reply fields left in
/// the record's wire buffer.
class RequestC0406 : public RequestBase, public RequestSingleton<RequestC0406> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t sequence);
    RequestResult SendByKey(RequestResult &out, const std::string &library,
                            const std::string &key);
    const std::vector<std::string> &TitleLines() const { return titleLines_; }
    /// The hold's patron name and barcode of the last reply of 0.
    const std::string &Name() const { return name_; }
    const std::string &Barcode() const { return barcode_; }
    RequestC0406Record &Record() { return record_; }

private:
    RequestC0406Record record_;
    std::vector<std::string> titleLines_;
    std::string name_, barcode_;
};

/// The hold state of an item: "N" none, "S" waiting on the hold shelf, "Y" a hold it can fill.
class RequestC0412 : public RequestBase, public RequestSingleton<RequestC0412> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    /// The reply's state character as the record holds it (a blank before a reply of 0).
    char HoldStatus() const { return holdStatus_; }
    RequestC0412Record &Record() { return record_; }

private:
    RequestC0412Record record_;
    char holdStatus_ = ' ';
};

/// The items ("ITEM", mode 1) or loans ("LOAN") of a title as a paged line source: Setup stores
/// the query, FetchPage (the list box's page operation) asks for a page from the 1-based start.
/// The heading line is kept apart from the page's lines.
class RequestC0414 : public RequestWithParams, public RequestSingleton<RequestC0414> {
public:
    void Setup(int32_t mode, const std::string &library, const std::string &sortType,
               int32_t docNumber, int32_t itemSequence);
    RequestResult FetchPage(RequestResult &out, int32_t firstLine, int32_t count);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override {
        return FetchPage(out, firstLine, count);
    }
    /// The heading line of the last page (first_line), the title lines, the counts.
    const std::vector<std::string> &TitleLines() const { return titleLines_; }
    int32_t LineNumber() const { return lineNumber_; }
    int32_t Loans() const { return loans_; }
    int32_t TotalLines() const { return second_count; }
    RequestC0414Record &Record() { return record_; }

private:
    RequestC0414Record record_;
    std::string library_, sortType_;
    int32_t mode_ = 0, docNumber_ = 0, itemSequence_ = 0;
    int32_t lineNumber_ = 0, loans_ = 0;
    std::vector<std::string> titleLines_;
};

/// The title lines and hold lines of an item, as one block split by the two counts.
struct TitleAndHoldLines {
    std::vector<std::string> title, holds;
};

class RequestC0415 : public RequestBase, public RequestSingleton<RequestC0415> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    const std::vector<std::string> &TitleLines() const { return lines_.title; }
    const std::vector<std::string> &HoldLines() const { return lines_.holds; }
    RequestC0415Record &Record() { return record_; }

private:
    RequestC0415Record record_;
    TitleAndHoldLines lines_;
};

/// The title and hold lines of a returned item ("RETURN") or of the desk's utility ("UTIL"),
/// with its key and barcode (emptied before each call).
class RequestC0436 : public RequestBase, public RequestSingleton<RequestC0436> {
public:
    RequestResult Return(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t itemSequence);
    RequestResult Util(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    const std::string &Barcode() const { return barcode_; }
    const std::vector<std::string> &TitleLines() const { return lines_.title; }
    const std::vector<std::string> &HoldLines() const { return lines_.holds; }
    RequestC0436Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       int32_t docNumber, int32_t itemSequence);
    RequestC0436Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
    std::string barcode_;
    TitleAndHoldLines lines_;
};

/// The letter of a deleted hold into a print file. Server takes every action word alike; the
/// views send "HOLD" with the hold's key.
class RequestC0448 : public RequestBase, public RequestSingleton<RequestC0448> {
public:
    RequestResult DeleteHold(RequestResult &out, const std::string &library, int32_t docNumber,
                             int32_t itemSequence, int32_t sequence, const std::string &note,
                             const PrintSettings &print);
    RequestResult DeleteHoldOfPatron(RequestResult &out, const std::string &library,
                                     const std::string &patronId, const std::string &note,
                                     const PrintSettings &print);
    RequestResult Schedule(RequestResult &out, const std::string &library, int32_t docNumber,
                           int32_t itemSequence, const std::string &note,
                           const PrintSettings &print);
    RequestResult ScheduleOfPatron(RequestResult &out, const std::string &library,
                                   const std::string &patronId, const std::string &note,
                                   const PrintSettings &print);
    /// The print file Server named, from the last reply of 0.
    const std::string &PrintFile() const { return printFile_; }
    RequestC0448Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       int32_t id, int32_t docNumber, int32_t itemSequence, int32_t sequence,
                       const std::string &note, const PrintSettings &print);
    RequestC0448Record record_;
    std::string printFile_;
};

/// The hold key's title and hold lines of an item for deletion, with its barcode and hold
/// sequence (both emptied before each call).
class RequestC0454 : public RequestBase, public RequestSingleton<RequestC0454> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    int32_t HoldSequence() const { return holdSequence_; }
    const std::string &Barcode() const { return barcode_; }
    const std::vector<std::string> &TitleLines() const { return lines_.title; }
    const std::vector<std::string> &HoldLines() const { return lines_.holds; }
    RequestC0454Record &Record() { return record_; }

private:
    RequestC0454Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0, holdSequence_ = 0;
    std::string barcode_;
    TitleAndHoldLines lines_;
};

/// The 17 decoration texts of the patron ("BOR") or item ("ITEM") tree, 0-based as they stand
/// in the record: Server leaves 0 blank and puts the balance at 1, the loans at 2, the holds at
/// 3 and the routing lists at 4 (the item tree: its title's items at 8, the item at 10, its
/// hold text at 11, its loan text at 13).
class RequestC0460 : public RequestBase, public RequestSingleton<RequestC0460> {
public:
    static constexpr int32_t kDecorations = 17;
    RequestResult Bor(RequestResult &out, const std::string &library,
                      const std::string &patronId);
    RequestResult Item(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    /// The decoration at index (0 to 16) of the last reply of 0, trailing blanks cut; empty
    /// outside.
    std::string Decoration(int32_t index) const;
    RequestC0460Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library);
    RequestC0460Record record_;
    std::array<std::string, kDecorations> decorations_;
};

/// A patron's routing-list memberships a page at a time, after the index of the last line
/// shown (-1: from the first).
class RequestC0465 : public RequestBase, public RequestSingleton<RequestC0465> {
public:
    RequestResult List(RequestResult &out, const std::string &library,
                       const std::string &patronId, int32_t lastShown);
    bool HaveMore() const { return haveMore_; }
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0465Record &Record() { return record_; }

private:
    RequestC0465Record record_;
    bool haveMore_ = false;
    std::vector<std::string> lines_;
};

/// A hold's tree text, copied into the class's own text of at most 50000 characters.
class RequestC0470 : public RequestBase, public RequestSingleton<RequestC0470> {
public:
    static constexpr size_t kTextRoom = 50000;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t sequence);
    const std::string &Text() const { return text_; }
    RequestC0470Record &Record() { return record_; }

private:
    RequestC0470Record record_;
    std::string text_;
};
