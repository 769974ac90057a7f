// The cataloguing client's request classes of the tree of linked records and of digital
// objects: the check of a link before it is made (C1503), check messages as display lines
// (C1504), the deletion of a title (C1505), the tree of records linked to a record (C1506) and
// a record's digital object (C9017). None of them has the offline test.
//
// A record key (C1503) is the library (5), the nine-digit record number and blanks (100 in
// all). Check-number fields are a two-digit count and up to 40 four-digit numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/request_base.h"

/// C1503: the check of a link between two records. The check messages are taken from every
/// reply (Server refuses a link with status 20 and its messages).
class RequestC1503 : public RequestBase, public RequestSingleton<RequestC1503> {
public:
    static constexpr int32_t kNumbers = 40;
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &secondType, const std::string &secondRecord,
                       const std::string &firstType, const std::string &firstRecord);
    int32_t NumberCount() const { return number_count_; }
    const int32_t *Numbers() const { return numbers_; }
    /// The message texts (2000).
    const char *Texts() const { return texts_; }
    RequestC1503Record &Record() { return record_; }

private:
    RequestC1503Record record_;
    int32_t numbers_[kNumbers] = {};
    int32_t number_count_ = 0;
    char texts_[2001] = {};
};

/// C1504: check messages turned into display lines.
class RequestC1504 : public RequestBase, public RequestSingleton<RequestC1504> {
public:
    /// numbers: at most 40 go out; entries: the message entries as C1503 or C1505 answered them.
    RequestResult Send(RequestResult &out, const std::string &library, const int32_t *numbers,
                       int32_t count, const std::string &entries);
    /// The lines of the last success, as far as the reply held them.
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    RequestC1504Record &Record() { return record_; }

private:
    RequestC1504Record record_;
    std::vector<char *> lines_;
};

/// C1505: the deletion of a title. The flag goes out exactly as asked: "Y" (markOnly) has
/// Server blank the record to 001, 002 and LDR "DELETED"; "N" has it delete the record after
/// its deletion check, which refuses a title that still has linked records. The reply fields
/// are taken from every reply (a refusal carries the check messages).
class RequestC1505 : public RequestBase, public RequestSingleton<RequestC1505> {
public:
    static constexpr int32_t kNumbers = 40;
    static constexpr int32_t kRecords = 500;
    struct Affected {
        int32_t record_number;
        char library[6];
    };
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t recordNumber,
                         bool markOnly);
    /// The name the navigation tree uses.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber,
                       bool markOnly) {
        return Delete(out, library, recordNumber, markOnly);
    }
    int32_t NumberCount() const { return number_count_; }
    const int32_t *Numbers() const { return numbers_; }
    const char *Texts() const { return texts_; }
    const char *Positions() const { return positions_; }
    /// The 20-character text after the record number.
    const char *BibBase() const { return bib_base_; }
    int32_t AffectedCount() const { return affected_count_; }
    const Affected &AffectedRecord(int32_t i) const { return affected_[i]; }
    /// The check-number field as answered (for C1504).
    std::string CheckField() const;
    RequestC1505Record &Record() { return record_; }

private:
    RequestC1505Record record_;
    int32_t numbers_[kNumbers] = {};
    int32_t number_count_ = 0;
    char codes_[163] = {};
    char texts_[2001] = {};
    char positions_[721] = {};
    char bib_base_[21] = {};
    Affected affected_[kRecords] = {};
    int32_t affected_count_ = 0;
};

/// C1506: the tree of records linked to a record (at most 800 rows); the caller reads the rows
/// (`Record().Msg().lines`).
class RequestC1506 : public RequestBase, public RequestSingleton<RequestC1506> {
public:
    static constexpr int32_t kLines = 800;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber);
    /// The rows of the last success.
    int32_t LineCount() const;
    RequestC1506Record &Record() { return record_; }

private:
    RequestC1506Record record_;
};

/// C9017: the digital object of a record; the caller reads the record's fields. Update takes
/// the bare name of a file already uploaded to Server's temporary folder (RequestC0173's
/// BaseName).
class RequestC9017 : public RequestBase, public RequestSingleton<RequestC9017> {
public:
    RequestResult Get(RequestResult &out, int32_t recordNumber, const std::string &library);
    RequestResult Update(RequestResult &out, int32_t recordNumber, const std::string &library,
                         const std::string &clientFile, const std::string &serverFile,
                         const std::string &permission, const std::string &description);
    RequestResult Props(RequestResult &out, int32_t recordNumber, const std::string &library,
                        const std::string &permission, const std::string &description);
    RequestResult Delete(RequestResult &out, int32_t recordNumber, const std::string &library);
    RequestC9017Record &Record() { return record_; }

private:
    C9017Message &start(const char *action, int32_t recordNumber, const std::string &library);
    RequestC9017Record record_;
};
