// The item request classes of the desk: an item by barcode, call number or key (C0461), its
// borrower and circulation text (C0462), its loan record as a document (C0408), the item's
// circulation fields checked and changed (C0424), quick cataloguing of an item (C0402), a patron's rights on his addresses and id
// (C0452), a patron's loans page by page (C0407) and the record numbers of a query (C0140).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0461  2806  key text 20, barcode 30, call number 80, doc_number 9, item_sequence 6,
//                number 5, loan status 1, texts 100 and 100, bar text 200
//   C0462 52283  doc_number 9, item_sequence 6, bor_id 12, status 1, display text 50000
//   C0408 52270  doc_number 9, item_sequence 6, display text 50000
//   C0424 12461  the item's 13 fields (202), line count 4, display lines 10000
//   C0402 20047  the item's fixed fields 784 (record field "002" as 8 digits at 2326), form
//                line count 4, 50 form lines of 140, line count 4, display lines 10000
//   C0452  2319  id 12, modify_address 1, modify_id 1, 50 blanks
//   C0407 97312  id 12, start 4, sort type 20, doc_number 9, item_sequence 6, have_active 1,
//                have_more 1, line count 4, loan lines 95000
//   C0140  3663  query 500, library 5, count 3, 100 numbers of 9
#pragma once

#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/desk.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/patron.h"
#include "server/codecs/gen/subsinfo.h"

constexpr int32_t kRecordSizeC0461 = 2806;
constexpr int32_t kRecordSizeC0462 = 52283;
constexpr int32_t kRecordSizeC0408 = 52270;
constexpr int32_t kRecordSizeC0424 = 12461;
constexpr int32_t kRecordSizeC0402 = 20047;
constexpr int32_t kRecordSizeC0452 = 2319;
constexpr int32_t kRecordSizeC0407 = 97312;
constexpr int32_t kRecordSizeC0140 = 3663;

struct RequestC0461Record : RequestRecord<C0461Message> {
    RequestC0461Record() : RequestRecord(CDC_DescC0461, "C0461", kRecordSizeC0461) {}
};
struct RequestC0462Record : RequestRecord<C0462Message> {
    RequestC0462Record() : RequestRecord(CDC_DescC0462, "C0462", kRecordSizeC0462) {}
};
struct RequestC0408Record : RequestRecord<C0408Message> {
    RequestC0408Record() : RequestRecord(CDC_DescC0408, "C0408", kRecordSizeC0408) {}
};
struct RequestC0424Record : RequestRecord<C0424Message> {
    RequestC0424Record() : RequestRecord(CDC_DescC0424, "C0424", kRecordSizeC0424) {}
};
struct RequestC0452Record : RequestRecord<C0452Message> {
    RequestC0452Record() : RequestRecord(CDC_DescC0452, "C0452", kRecordSizeC0452) {}
};
struct RequestC0407Record : RequestRecord<C0407Message> {
    RequestC0407Record() : RequestRecord(CDC_DescC0407, "C0407", kRecordSizeC0407) {}
};
struct RequestC0140Record : RequestRecord<C0140Message> {
    RequestC0140Record() : RequestRecord(CDC_DescC0140, "C0140", kRecordSizeC0140) {}
    /// The number list the codec's clear and read allocate.
    ~RequestC0140Record() override;
};

/// An item found by one of its keys, with its loan state and texts.
class RequestC0461 : public RequestBase, public RequestSingleton<RequestC0461> {
public:
    RequestResult ByBarcode(RequestResult &out, const std::string &library,
                            const std::string &barcode);
    RequestResult ByCallNo(RequestResult &out, const std::string &library,
                           const std::string &callNumber);
    RequestResult ByRecKey(RequestResult &out, const std::string &library, int32_t docNumber,
                           int32_t itemSequence);
    RequestResult ByDocNo(RequestResult &out, const std::string &library, int32_t docNumber,
                          const std::string &text);
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    int32_t SpareNumber() const { return spareNumber_; }
    /// The item is on loan (its status is not "N").
    bool OnLoan() const { return onLoan_; }
    char Status() const { return status_; }
    /// The item's barcode, or "%011ld!" of its record number when it has none.
    const std::string &Barcode() const { return barcode_; }
    const std::string &Text1() const { return text1_; }
    const std::string &Text2() const { return text2_; }
    const std::string &BarText() const { return barText_; }
    RequestC0461Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &key, const std::string &barcode,
                       const std::string &callNumber, int32_t docNumber, int32_t itemSequence);
    RequestC0461Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0, spareNumber_ = 0;
    bool onLoan_ = false;
    char status_ = ' ';
    std::string barcode_, text1_, text2_, barText_;
};

/// The record of quick cataloguing: record field "002" travels as a number (eight digits, all
/// zeros when empty or not a number).
struct RequestC0402Record : RequestRecord<C0402Message> {
    RequestC0402Record() : RequestRecord(CDC_DescC0402, "C0402", kRecordSizeC0402) {}
    int Pack() override;
};

/// Quick cataloguing of an item at the desk: GET gives the brief form's lines, WRITE stores
/// the title and its item as the caller filled the record (after Record().Reset()), DELETE
/// takes them away again. The two document numbers are kept after every call.
class RequestC0402 : public RequestBase, public RequestSingleton<RequestC0402> {
public:
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &spareText);
    RequestResult Write(RequestResult &out, const std::string &library,
                        const std::string &spareText);
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &spareText);
    int32_t DocNumber() const { return docNumber_; }
    int32_t DocNumber2() const { return docNumber2_; }
    /// The display lines of the last reply of 0 (a warning of 20 keeps the earlier ones).
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0402Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &spareText);
    RequestC0402Record record_;
    int32_t docNumber_ = 0, docNumber2_ = 0;
    std::vector<std::string> lines_;
};

/// The borrower, loan status and circulation text of an item.
class RequestC0462 : public RequestBase, public RequestSingleton<RequestC0462> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    const std::string &BorId() const { return borId_; }
    char Status() const { return status_; }
    const std::string &Text() const { return text_; }
    RequestC0462Record &Record() { return record_; }

private:
    RequestC0462Record record_;
    std::string borId_, text_;
    char status_ = ' ';
};

/// The loan record of an item as a document.
class RequestC0408 : public RequestBase, public RequestSingleton<RequestC0408> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    const std::string &Text() const { return text_; }
    RequestC0408Record &Record() { return record_; }

private:
    RequestC0408Record record_;
    std::string text_;
};

/// The item's circulation fields: the right to change them, a preview of a change, the change.
class RequestC0424 : public RequestBase, public RequestSingleton<RequestC0424> {
public:
    struct Values {
        std::string subLibrary, itemStatus, procStatus, procCode, collection, location,
            location2;
        bool permanentChange = false, flag3 = false;
    };
    RequestResult Get(RequestResult &out, const std::string &library);
    /// The lines a change would give (document number and sequence 0).
    RequestResult Check(RequestResult &out, const std::string &library, const Values &values);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, const Values &values);
    /// After Get: the reply's second flag is "Y" (the change is restricted: the desk sends no
    /// collection and no first location).
    bool Allowed() const { return allowed_; }
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0424Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       int32_t docNumber, int32_t itemSequence, const Values &values);
    RequestC0424Record record_;
    bool allowed_ = false;
    std::vector<std::string> lines_;
};

/// What the desk may do with a patron's addresses and id.
class RequestC0452 : public RequestBase, public RequestSingleton<RequestC0452> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &patronId);
    int32_t Id() const { return id_; }
    bool ModifyAddress() const { return modifyAddress_; }
    bool ModifyId() const { return modifyId_; }
    RequestC0452Record &Record() { return record_; }

private:
    RequestC0452Record record_;
    int32_t id_ = 0;
    bool modifyAddress_ = false, modifyId_ = false;
};

/// A patron's loans: a page of lines (a caption, then up to ten loans), or one loan's line.
class RequestC0407 : public RequestBase, public RequestSingleton<RequestC0407> {
public:
    /// start: the lines already shown (-1 or 0 for the first page).
    RequestResult List(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &sortType, int32_t start);
    RequestResult Line(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    /// key: 9 digits of the title, 6 of the item.
    RequestResult LineByKey(RequestResult &out, const std::string &library,
                            const std::string &key);
    bool HaveActive() const { return haveActive_; }
    bool HaveMore() const { return haveMore_; }
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0407Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library);
    RequestC0407Record record_;
    bool haveActive_ = false, haveMore_ = false;
    std::vector<std::string> lines_;
};

/// The record numbers a query finds in a library's titles ("#" standing for AND).
class RequestC0140 : public RequestBase, public RequestSingleton<RequestC0140> {
public:
    static constexpr int32_t kDocs = 100;
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &searchLibrary, const std::string &query);
    int32_t Count() const { return count_; }
    const std::vector<int32_t> &DocNumbers() const { return docs_; }
    RequestC0140Record &Record() { return record_; }

private:
    RequestC0140Record record_;
    int32_t count_ = 0;
    std::vector<int32_t> docs_;
};
