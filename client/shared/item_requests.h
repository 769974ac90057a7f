// The item requests of the shared item screens: a title's item lines page by page (C0901,
// the binding screens' list), an item's fields read and chosen fields changed in one or many
// items of a title (C0902), an item's label printed (C0903), the binding check of listed
// items (C0905), and an item's holdings link: a new holdings record for it (C0910), a link to
// an existing one (C0911), the title's holdings lines with the item's own marked (C0912) and
// the link removed (C0913).
//
// Client record sizes (header 2255):
//   C0901 52413  doc_number 9, item_sequence 6, sort text 20, 101 blanks, line number 6,
//                start 6, line count 4; reply total 6, the caption and the lines (50000)
//   C0902  3143  the item-field table (288: keys, the selection block, the new-value block,
//                a flag, the count 3), 100 item-sequence places of 6
//   C0903  2472  print_id 2, prtfile 100, ten printer names of 10, doc_number 9,
//                item_sequence 6
//   C0905  4667  doc_number 9, 400 item sequences of 6, the count 3
//   C0910  2298  doc_number 9, item_sequence 6, library 5, holdings record number 9,
//                holdings text 5, the new holdings record's number 9
//   C0911  2279  doc_number 9, item_sequence 6, hol_doc_number 9
//   C0912 52297  doc_number 9, item_sequence 6, start 4, more 1; reply marked line 4,
//                library 5, doc_number 9, line count 4, the lines (50000)
//   C0913  2270  doc_number 9, item_sequence 6
#pragma once

#include <string>
#include <vector>

#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/item.h"

/// error_code of a request a class refuses before sending it (error_text says why); the
/// value the other request classes refuse with.
constexpr int32_t kItemRequestRefused = -30;

constexpr int32_t kRecordSizeC0901 = 52413;
constexpr int32_t kRecordSizeC0902 = 3143;
constexpr int32_t kRecordSizeC0903 = 2472;
constexpr int32_t kRecordSizeC0905 = 4667;
constexpr int32_t kRecordSizeC0910 = 2298;
constexpr int32_t kRecordSizeC0911 = 2279;
constexpr int32_t kRecordSizeC0912 = 52297;
constexpr int32_t kRecordSizeC0913 = 2270;

struct RequestC0901Record : RequestRecord<C0901Message> {
    RequestC0901Record() : RequestRecord(CDC_DescC0901, "C0901", kRecordSizeC0901) {}
};
/// The item fields: Blank empties both blocks too (Reset keeps the table's values).
struct RequestC0902Record : RequestRecord<C0902Message> {
    RequestC0902Record() : RequestRecord(CDC_DescC0902, "C0902", kRecordSizeC0902) {}
    ~RequestC0902Record() override; // the sequence list is the hook's, not a row's
    void Blank();
};
struct RequestC0903Record : RequestRecord<C0903Message> {
    RequestC0903Record() : RequestRecord(CDC_DescC0903, "C0903", kRecordSizeC0903) {}
};
struct RequestC0905Record : RequestRecord<C0905Message> {
    RequestC0905Record() : RequestRecord(CDC_DescC0905, "C0905", kRecordSizeC0905) {}
};
struct RequestC0910Record : RequestRecord<C0910Message> {
    RequestC0910Record() : RequestRecord(CDC_DescC0910, "C0910", kRecordSizeC0910) {}
};
struct RequestC0911Record : RequestRecord<C0911Message> {
    RequestC0911Record() : RequestRecord(CDC_DescC0911, "C0911", kRecordSizeC0911) {}
};
struct RequestC0912Record : RequestRecord<C0912Message> {
    RequestC0912Record() : RequestRecord(CDC_DescC0912, "C0912", kRecordSizeC0912) {}
};
struct RequestC0913Record : RequestRecord<C0913Message> {
    RequestC0913Record() : RequestRecord(CDC_DescC0913, "C0913", kRecordSizeC0913) {}
};

/// A title's item lines as the paged line source of a list box. Statuses 91 and 92 deliver
/// their lines as 0 does; any other failure leaves the cleared pointers.
class RequestC0901 : public RequestWithParams, public RequestSingleton<RequestC0901> {
public:
    /// Stores the five for the following pages (action up to 10, sort text up to 20).
    void SetParams(const std::string &library, const std::string &action,
                   const std::string &sortText, int32_t docNumber, int32_t itemSequence);
    /// The page of count lines (at most 50) from firstLine (counted from 1).
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    const char *Caption() const { return first_line != nullptr ? first_line : ""; }
    int32_t Total() const { return second_count; }
    /// The line (from 1) of the item given to SetParams.
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0901Record &Record() { return record_; }

private:
    RequestC0901Record record_;
    std::string library_, action_, sortText_;
    int32_t docNumber_ = 0, itemSequence_ = 0, lineNumber_ = 0;
};

/// An item's fields (Get) and a change of chosen fields in items of a title (Change).
class RequestC0902 : public RequestBase, public RequestSingleton<RequestC0902> {
public:
    static constexpr int32_t kSequences = 100;
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    /// Sends both blocks as the caller filled them (nothing blanked) for the first count item
    /// sequences (0: every item of the title; more than 100 are refused before sending). The
    /// result carries the reply's message text; Matched and Changed are Server's two counts.
    RequestResult Change(RequestResult &out, const std::string &library, int32_t docNumber,
                         const int32_t *itemSequences, int32_t count);
    int32_t Matched() const { return matched_; }
    int32_t Changed() const { return changed_; }
    C0902Message &Fields() { return record_.Msg(); }
    RequestC0902Record &Record() { return record_; }

private:
    RequestC0902Record record_;
    int32_t matched_ = 0, changed_ = 0;
};

/// An item's label into a print file, whose name the caller fetches and prints.
class RequestC0903 : public RequestBase, public RequestSingleton<RequestC0903> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, const PrintSelection &selection);
    RequestC0903Record &Record() { return record_; }

    std::string print_file_name;

private:
    RequestC0903Record record_;
};

/// Whether the listed items of a title can be bound together: the status is the answer (105
/// with fewer than two; otherwise the first that cannot, its place as the message parameter).
class RequestC0905 : public RequestBase, public RequestSingleton<RequestC0905> {
public:
    static constexpr int32_t kSequences = 400;
    /// More than 400 sequences are refused before sending.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       const int32_t *itemSequences, int32_t count);
    RequestC0905Record &Record() { return record_; }

private:
    RequestC0905Record record_;
};

/// A new holdings record for an item, linked to it (103: the item has a link already).
class RequestC0910 : public RequestBase, public RequestSingleton<RequestC0910> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, const std::string &holdingsLibrary,
                       int32_t holdingsDocNumber);
    int32_t HoldingsNumber() const { return holdingsNumber_; }
    int32_t DocNumber() const { return docNumber_; }
    const std::string &Library() const { return library_; }
    /// The 5-character holdings text Server built for the new record.
    const std::string &HoldingsText() const { return holdingsText_; }
    RequestC0910Record &Record() { return record_; }

private:
    RequestC0910Record record_;
    int32_t holdingsNumber_ = 0, docNumber_ = 0;
    std::string library_, holdingsText_;
};

/// An item linked to an existing holdings record (103: it has a link already).
class RequestC0911 : public RequestBase, public RequestSingleton<RequestC0911> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t holDocNumber);
    RequestC0911Record &Record() { return record_; }

private:
    RequestC0911Record record_;
};

/// The holdings lines of a title, the caption first, with the line of the item's own
/// holdings record marked (1 when it has none).
class RequestC0912 : public RequestBase, public RequestSingleton<RequestC0912> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    int32_t MarkedLine() const { return markedLine_; }
    const std::string &Library() const { return library_; }
    int32_t DocNumber() const { return docNumber_; }
    RequestC0912Record &Record() { return record_; }

private:
    RequestC0912Record record_;
    std::vector<char *> lines_;
    int32_t markedLine_ = 0, docNumber_ = 0;
    std::string library_;
};

/// An item's holdings link removed (102: it has none).
class RequestC0913 : public RequestBase, public RequestSingleton<RequestC0913> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    RequestC0913Record &Record() { return record_; }

private:
    RequestC0913Record record_;
};
