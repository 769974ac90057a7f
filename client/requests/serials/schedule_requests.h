// A title's publication schedule (the date and number of the next issue, the step between
// issues and runs, the designation text): fetched, stored and deleted (C0325), its next run
// previewed as a paged list and opened, that is its issues created as items (C0315).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0325  3682  record number 9, found 1 (2264), character 1, the schedule fields 100 to 200
//                (2266), the 24 issue names of 50 (2482)
//   C0315 52286  record number 9, current line 6 (2264), first line 6, lines 4 (2276), total 6,
//                list 50000 (2286)
#pragma once

#include <string>

#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/pattern.h"

constexpr int32_t kRecordSizeC0325 = 3682;
constexpr int32_t kRecordSizeC0315 = 52286;

struct RequestC0325Record : SerialRecord<C0325Message> {
    RequestC0325Record() : SerialRecord(CDC_DescC0325, "C0325", kRecordSizeC0325) {}
};
struct RequestC0315Record : SerialRecord<C0315Message> {
    RequestC0315Record() : SerialRecord(CDC_DescC0315, "C0315", kRecordSizeC0315) {}
};

/// The schedule of one title; its fields stay in the record for the schedule screen. GET and
/// DELETE start from a blank record, Save sends the fields the screen wrote. Found is 1 after a
/// GET of 0 that found a schedule; for a title without one GET answers 0, found 0 and Server's
/// configured designation in field 100.
class RequestC0325 : public RequestBase, public RequestSingleton<RequestC0325> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber);
    /// "NEW" when the flag's low byte is not 0, else "REPLACE".
    RequestResult Save(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t newFlag);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber);
    RequestResult Store(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t newFlag) {
        return Save(out, library, docNumber, newFlag);
    }
    RequestC0325Record &Record() { return record_; }
    int32_t Found() const { return found_; }

private:
    RequestC0325Record record_;
    int32_t found_ = 0;
};

/// The issues of the schedule's next run as a paged list ("PREVIEW", at most 40 lines a page;
/// first line 0 counts as 1), and their opening ("OPEN"): Server creates them as items of the
/// title and moves the schedule on.
class RequestC0315 : public SerialPagedList, public RequestSingleton<RequestC0315> {
public:
    void SetRecord(const std::string &library, int32_t docNumber);
    void SetParams(const std::string &library, int32_t docNumber) {
        SetRecord(library, docNumber);
    }
    /// Sends the record as the last call left it, with the library and the title.
    RequestResult Open(RequestResult &out, const std::string &library, int32_t docNumber);
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0315Record &Record() { return record_; }

private:
    RequestC0315Record record_;
    std::string library_;
    int32_t docNumber_ = 0;
};
