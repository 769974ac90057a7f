// The request classes of the record displays and the correction dialogs: the full display of
// a record (C1001, paged) with the parsers of the link descriptors inside its lines, and the
// heading correction over a set of records (C1029) and the correction of one record's display
// texts (C1032), two codes Server has no handler for.
//
// Client record sizes (header 2255):
//   C1001 52283  doc_number 9, format_number 3 digits, start 6, number_lines 4,
//                total_number_lines 6, fulldsp 50000
//   C1029 55159  correction text 2000, record numbers 100 x 9, line count 4, lines 50000
//   C1032 10402  record number 9, two groups of texts of 2000, 2000 and 69
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/search.h"

constexpr int32_t kRecordSizeC1001 = 52283;
constexpr int32_t kRecordSizeC1029 = 55159;
constexpr int32_t kRecordSizeC1032 = 10402;

/// error_code of a request a class refuses before sending it (error_text says why).
constexpr int32_t kRequestRefused = -30;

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

/// The full display of a record, page by page: Select stores the record, the page fetch asks
/// for its lines from a start line. Its lines begin with the first entry (no first line).
class RequestC1001 : public RequestWithParams, public RequestSingleton<RequestC1001> {
public:
    void Select(const std::string &library, int32_t recordNumber, int32_t formatNumber);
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
    int32_t recordNumber_ = 0, formatNumber_ = 0;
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
