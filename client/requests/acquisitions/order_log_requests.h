// The order log of the acquisitions client: an order's or a subscription's log entries paged
// (C0525), one entry created, read, changed or its action date cleared (C0526), and the
// library's entries with an action date paged (C0535).
//
// Client wire lengths (header 2255): C0525 52410  C0526 6313  C0535 52283.
// An entry is named by its record number as fifteen digits; any other text names none and
// goes out as fifteen zeros. An action date of 0 goes out as "00000000" (none).
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "server/codecs/gen/orderlog.h"

constexpr int32_t kRecordSizeC0525 = 52410;
constexpr int32_t kRecordSizeC0526 = 6313;
constexpr int32_t kRecordSizeC0535 = 52283;

/// An entry's record number from its fifteen-digit text; 0 for any other text.
int32_t LogEntryNumber(const std::string &recSequence);

struct RequestC0525Record : RequestRecord<C0525Message> {
    RequestC0525Record() : RequestRecord(CDC_DescC0525, "C0525", kRecordSizeC0525) {}
};
struct RequestC0526Record : RequestRecord<C0526Message> {
    RequestC0526Record() : RequestRecord(CDC_DescC0526, "C0526", kRecordSizeC0526) {}
    int Pack() override {
        ZeroEmptyDates({Msg().action_date});
        return RequestRecordBase::Pack();
    }
};
struct RequestC0535Record : RequestRecord<C0535Message> {
    RequestC0535Record() : RequestRecord(CDC_DescC0535, "C0535", kRecordSizeC0535) {}
};

/// The log entries of an order (or, with sequence type "C", a subscription), paged; the
/// filter names the entry types to list (empty: all).
class RequestC0525 : public AcquisitionPage, public RequestSingleton<RequestC0525> {
public:
    void SetKey(const std::string &library, int32_t docNumber, int32_t orderSequence,
                int32_t copySequence, const std::string &recSequence,
                const std::string &sequenceType, const std::string &filter);
    /// The order log view's name of SetKey.
    void SetLog(const std::string &library, int32_t docNumber, int32_t orderSequence,
                int32_t copySequence, const std::string &recSequence,
                const std::string &sequenceType, const std::string &filter) {
        SetKey(library, docNumber, orderSequence, copySequence, recSequence, sequenceType, filter);
    }
    /// The page from start (0 counts as 1), count lines (0: Server answers from line 1).
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0525Record &Record() { return record_; }

private:
    RequestC0525Record record_;
    std::string library_, recSequence_, sequenceType_, filter_;
    int32_t docNumber_ = 0, orderSequence_ = 0, copySequence_ = 0;
};

/// One log entry: created ("CREATE"), read ("GET"), its user text replaced ("PUT"), its
/// action date cleared ("RESET-DATE", "RESET-TRIG": the same on Server).
class RequestC0526 : public RequestBase, public RequestSingleton<RequestC0526> {
public:
    /// Server makes an entry only when type and user text are both given.
    RequestResult Create(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t orderSequence, int32_t copySequence, int32_t actionDate,
                         const std::string &type, const std::string &userData,
                         const std::string &sequenceType);
    /// The entry's two texts are copied out whatever the outcome (after a failure: the
    /// request's, empty).
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t orderSequence, const std::string &recSequence,
                      const std::string &sequenceType, std::string &systemData,
                      std::string &userData);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t orderSequence, const std::string &recSequence,
                      const std::string &sequenceType, const std::string &systemData,
                      const std::string &userData);
    /// kind 1 "RESET-DATE", any other "RESET-TRIG".
    RequestResult ResetActionDate(RequestResult &out, const std::string &library, int32_t docNumber,
                                  int32_t orderSequence, const std::string &recSequence,
                                  const std::string &sequenceType, int kind);
    /// The new messages view's name of ResetActionDate.
    RequestResult ResetReminder(RequestResult &out, const std::string &library, int32_t docNumber,
                                int32_t orderSequence, const std::string &recSequence,
                                const std::string &sequenceType, int kind) {
        return ResetActionDate(out, library, docNumber, orderSequence, recSequence, sequenceType,
                               kind);
    }
    RequestC0526Record &Record() { return record_; }

private:
    void Begin(const char *action, const std::string &library, int32_t docNumber,
               int32_t orderSequence, const std::string &recSequence,
               const std::string &sequenceType);
    RequestC0526Record record_;
};

/// The library's log entries that have an action date (the new messages of all orders),
/// paged.
class RequestC0535 : public AcquisitionPage, public RequestSingleton<RequestC0535> {
public:
    void SetLibrary(const std::string &library) { library_ = library; }
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0535Record &Record() { return record_; }

private:
    RequestC0535Record record_;
    std::string library_;
};
