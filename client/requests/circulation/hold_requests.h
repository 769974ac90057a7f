// The hold request classes of the desk and the patron views: the key by which the views name
// a hold, the print selection of the hold printouts, the deletion of holds in bulk (C0427),
// the filling of a hold with its letter (C0429) and the hold's printout (C0430).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0427  2302  request date 8 and its comparison 3, end date 8 and its comparison 3, hold
//                date 8, sublibrary 5, item status 2, borrower status 2; reply: holds found 4,
//                holds deleted 4 (at 2294)
//   C0429 12645  print id 2, print file 100, printer names 10 x 10, doc_number 9,
//                item_sequence 6, sequence 4, confirm 1, print option 1; reply: flag 1,
//                162 zeros, line count 4, lines 10000 (at 2645)
//   C0430  2476  print id 2, print file 100, printer names 10 x 10, doc_number 9,
//                item_sequence 6, sequence 4
//   C0419 12904  id 12, doc_number 9, item_sequence 6, exact 1, force 1, name 100, the
//                hold's dates to item status 258 (at 2384), 2, borrower status 2, count 4,
//                pickup and filters 88; reply: 162, line count 4, check lines 10000 (at 2904)
//   C0425 22938  id 12, doc_number 9, item_sequence 6, exact 1, force 1, barcode 30, name 100,
//                the hold's dates to item status 258, 2, pickup 5 and borrower status 2,
//                count 4, filters 83; reply: 162, title line count 4, check line count 4,
//                title lines 10000 (at 2938), check lines 10000 (at 12938)
//   C0421  2846  doc_number 9, item_sequence 6, sequence 4, scope flag 1, exact 1, barcode 30,
//                id 12, name 100, the hold's dates to print status 314, group 7, sequence 3,
//                sublibrary, collection and item status 12, 2, borrower status to filters 90
// A print file name always goes out blank: Server names the file and the reply carries it.
#pragma once

#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/hold.h"

constexpr int32_t kRecordSizeC0427 = 2302;
constexpr int32_t kRecordSizeC0429 = 12645;
constexpr int32_t kRecordSizeC0430 = 2476;
constexpr int32_t kRecordSizeC0419 = 12904;
constexpr int32_t kRecordSizeC0425 = 22938;
constexpr int32_t kRecordSizeC0421 = 2846;

/// A hold as the views name it: 9 digits of title, 6 of item (0: the title), 4 of hold.
struct HoldKey {
    int32_t docNumber = 0, itemSequence = 0, sequence = 0;
    /// The three numbers of a 19-digit text, split by position; a part that is not digits
    /// reads as 0.
    static HoldKey FromText(const std::string &text);
    std::string Text() const;
};

/// The print selection the views pass to the hold printouts: its number and ten printer names.
using PrintSettings = RequestPrintParams;

struct RequestC0427Record : RequestRecord<C0427Message> {
    RequestC0427Record() : RequestRecord(CDC_DescC0427, "C0427", kRecordSizeC0427) {}
};

/// Holds deleted in bulk by the query the view set in the record (dates, statuses,
/// sublibrary). The record is blanked only when the object is made: each send carries what
/// the view left in it.
class RequestC0427 : public RequestBase, public RequestSingleton<RequestC0427> {
public:
    RequestResult Send(RequestResult &out, const std::string &library);
    int32_t Holds() const { return holds_; }
    int32_t DeletedHolds() const { return deleted_; }
    RequestC0427Record &Record() { return record_; }

private:
    RequestC0427Record record_;
    int32_t holds_ = 0, deleted_ = 0;
};

struct RequestC0429Record : RequestRecord<C0429Message> {
    RequestC0429Record() : RequestRecord(CDC_DescC0429, "C0429", kRecordSizeC0429) {}
};
struct RequestC0430Record : RequestRecord<C0430Message> {
    RequestC0430Record() : RequestRecord(CDC_DescC0430, "C0430", kRecordSizeC0430) {}
};

/// A hold filled: its checks (answered 20 with lines until confirmed) and its letter.
class RequestC0429 : public RequestBase, public RequestSingleton<RequestC0429> {
public:
    /// word: the views send "LETTER"; confirm "Y" after the user accepted the checks.
    RequestResult SendByKey(RequestResult &out, const std::string &library,
                            const std::string &key, bool confirm, char printOption,
                            const PrintSettings &print, const std::string &word);
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t sequence, bool confirm, char printOption,
                       const PrintSettings &print, const std::string &word);
    const HoldKey &Key() const { return key_; }
    /// The print file Server named (a name on Server).
    const std::string &PrintFile() const { return printFile_; }
    bool ReplyFlag() const { return replyFlag_; }
    const std::vector<std::string> &ErrorLines() const { return errorLines_; }
    RequestC0429Record &Record() { return record_; }

private:
    RequestC0429Record record_;
    HoldKey key_;
    std::string printFile_;
    bool replyFlag_ = false;
    std::vector<std::string> errorLines_;
};

/// The printout of a hold.
class RequestC0430 : public RequestBase, public RequestSingleton<RequestC0430> {
public:
    RequestResult SendByKey(RequestResult &out, const std::string &library,
                            const std::string &key, const PrintSettings &print);
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t sequence, const PrintSettings &print);
    const HoldKey &Key() const { return key_; }
    const std::string &PrintFile() const { return printFile_; }
    RequestC0430Record &Record() { return record_; }

private:
    RequestC0430Record record_;
    HoldKey key_;
    std::string printFile_;
};

/// The record of a hold placement; its hold fields stand in the process-wide hold record.
struct RequestC0419Record : RequestRecord<C0419Message> {
    RequestC0419Record() : RequestRecord(CDC_DescC0419, "C0419", kRecordSizeC0419) {}
};

/// A hold on a known item: checked with GET, placed with PUT (force "Y" after the user
/// accepted the checks). PUT sends the record as GET and the view left it.
class RequestC0419 : public RequestBase, public RequestSingleton<RequestC0419> {
public:
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &patronId, int32_t docNumber, int32_t itemSequence);
    RequestResult Put(RequestResult &out, const std::string &library,
                      const std::string &patronId, int32_t docNumber, int32_t itemSequence,
                      bool force);
    const std::string &Name() const { return name_; }
    const std::vector<std::string> &ErrorLines() const { return errorLines_; }
    /// After a GET answered 20: the patron may override the checks.
    bool OverrideAllowed() const { return overrideAllowed_; }
    RequestC0419Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &patronId, int32_t docNumber, int32_t itemSequence);
    RequestC0419Record record_;
    std::string name_;
    std::vector<std::string> errorLines_;
    bool overrideAllowed_ = false;
};

/// The record of the desk's hold with the title's text; its hold fields stand in the
/// process-wide hold record.
struct RequestC0425Record : RequestRecord<C0425Message> {
    RequestC0425Record() : RequestRecord(CDC_DescC0425, "C0425", kRecordSizeC0425) {}
};

/// A hold on a known item at the desk, with the title's display lines: GET checks it, PUT
/// places it (force "Y" after the user accepted the checks) and sends the record as GET and
/// the view left it.
class RequestC0425 : public RequestBase, public RequestSingleton<RequestC0425> {
public:
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &patronId, int32_t docNumber, int32_t itemSequence);
    RequestResult Put(RequestResult &out, const std::string &library,
                      const std::string &patronId, int32_t docNumber, int32_t itemSequence,
                      bool force);
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    /// The patron's record number as the reply carried it.
    int32_t Id() const { return id_; }
    const std::vector<std::string> &TitleLines() const { return titleLines_; }
    const std::vector<std::string> &ErrorLines() const { return errorLines_; }
    /// After a GET answered 20: the patron may override the checks.
    bool OverrideAllowed() const { return overrideAllowed_; }
    RequestC0425Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &patronId, int32_t docNumber, int32_t itemSequence);
    RequestC0425Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0, id_ = 0;
    std::vector<std::string> titleLines_, errorLines_;
    bool overrideAllowed_ = false;
};

/// The record of one hold shown, changed or cancelled. A desk sends and reads the whole hold
/// (its hold fields in the process-wide hold record), so the record packs and unpacks every
/// field as the serving side does; the web catalogue's form of the code carries the key only.
struct RequestC0421Record : RequestRecord<C0421Message> {
    RequestC0421Record() : RequestRecord(CDC_DescC0421, "C0421", kRecordSizeC0421) {}
    int Pack() override;
    int Unpack() override;
};

/// One hold by its key: GET shows it, REPLACE stores the hold fields as GET returned them and
/// the view edited them, DELETE cancels it (scope 2: "A", else "S").
class RequestC0421 : public RequestBase, public RequestSingleton<RequestC0421> {
public:
    RequestResult GetByKey(RequestResult &out, const std::string &library,
                           const std::string &key);
    RequestResult Get(RequestResult &out, const std::string &library, const HoldKey &key);
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &key);
    RequestResult DeleteByKey(RequestResult &out, const std::string &library, int32_t scope,
                              const std::string &key);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t scope,
                         const HoldKey &key);
    /// The common second half: the key into the record, the call, the key kept from a 0.
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const HoldKey &key);
    const HoldKey &Key() const { return key_; }
    RequestC0421Record &Record() { return record_; }

private:
    RequestC0421Record record_;
    HoldKey key_;
};
