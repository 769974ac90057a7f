// The requests on the items of one issue and on a title's item and issue-group lists: the
// items of an issue group (C0306), the check-in list's page of a title's items (C0308), the
// issue-group list's page (C0302) and the values of one issue group (C0307).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0306 82497  print id 2, print file 100, printer names 10 x 10, grouping key 20, record
//                number 9, item sequence 6, row count 4 (2492), list 50000 (2496), flag 1
//                (52496), item sequences 5000 x 6 (52497)
//   C0308 53320  record number 9, item sequence 6, copy 5, sequence 3, text 1000, sort code 20,
//                current line 6 (3298), first line 6, lines 4, total 6, list 50000 (3320)
//   C0302 52332  record number 9, item sequence 6, sort code 20 (2270), grouping key 20
//                (2290), current line 6, first line 6, lines 4, total 6, list 50000 (2332)
//   C0307 55044  grouping key 20, record number 9, item sequence 6, row count 4 (2290), list
//                50000 (2294), delete flag 1, texts 1000 and 1000, two characters, the issue
//                values from 54297 (each followed by the change flag Server reads for it)
#pragma once

#include <string>

#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/serial.h"

constexpr int32_t kRecordSizeC0306 = 82497;
constexpr int32_t kRecordSizeC0308 = 53320;
constexpr int32_t kRecordSizeC0302 = 52332;
constexpr int32_t kRecordSizeC0307 = 55044;
/// Where C0306's item sequences begin on the wire.
constexpr int32_t kC0306Keys = 52497;

struct RequestC0306Record : SerialRecord<C0306Message> {
    RequestC0306Record() : SerialRecord(CDC_DescC0306, "C0306", kRecordSizeC0306) {}
};
struct RequestC0308Record : SerialRecord<C0308Message> {
    RequestC0308Record() : SerialRecord(CDC_DescC0308, "C0308", kRecordSizeC0308) {}
};
struct RequestC0302Record : SerialRecord<C0302Message> {
    RequestC0302Record() : SerialRecord(CDC_DescC0302, "C0302", kRecordSizeC0302) {}
};
struct RequestC0307Record : SerialRecord<C0307Message> {
    RequestC0307Record() : SerialRecord(CDC_DescC0307, "C0307", kRecordSizeC0307) {}
};

/// The items of the issue group that holds an item. Every operation starts from a blank
/// record. ARRIVE and UNARRIVE keep the rows of a reply of 0, LABELS the print file name of
/// 0 or 99; KEYS takes the item sequences whatever the answer (test the result first).
class RequestC0306 : public RequestBase, public RequestSingleton<RequestC0306> {
public:
    /// Server answers ARRIVE with success and changes nothing.
    RequestResult Arrive(RequestResult &out, const std::string &library,
                         const std::string &groupKey, int32_t docNumber, int32_t itemSequence,
                         const RequestPrintParams &print, bool flag);
    RequestResult Unarrive(RequestResult &out, const std::string &library,
                           const std::string &groupKey, int32_t docNumber,
                           int32_t itemSequence, bool flag);
    RequestResult Labels(RequestResult &out, const std::string &library,
                         const std::string &groupKey, int32_t docNumber, int32_t itemSequence,
                         const RequestPrintParams &print);
    /// kind "" sends "KEYS" (all items), "U" "KEYS-U" (not arrived), "A" "KEYS-A" (arrived);
    /// any other kind an empty action.
    RequestResult Keys(RequestResult &out, const std::string &library,
                       const std::string &groupKey, int32_t docNumber, int32_t itemSequence,
                       const std::string &kind);

    RequestC0306Record &Record() { return record_; }
    const char *PrintFile() const { return printFile_; }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }
    /// The non-zero item sequences of the last KEYS reply.
    int32_t KeyCount() const { return keyCount_; }
    /// Sequence i (0-based) of the 5000 fields read; 0 outside them.
    int32_t Key(int32_t i) const { return i >= 0 && i < kIssueKeys ? keys_[i] : 0; }

private:
    RequestC0306Record record_;
    char printFile_[101] = {};
    SerialRows rows_;
    int32_t keys_[kIssueKeys] = {};
    int32_t keyCount_ = 0;
};

/// What the two paged lists keep of their last page: current line, total, the heading and the
/// lines (in first_line, lines and line_count of the base).
class SerialPagedList : public RequestWithParams {
public:
    int32_t CurrentLine() const { return currentLine_; }
    int32_t TotalLines() const { return second_count; }
    /// The same page fetch under the list box's name.
    RequestResult FetchLines(RequestResult &out, int32_t firstLine, int32_t count) {
        return FetchRows(out, firstLine, count);
    }
    RequestResult FetchPage(RequestResult &out, int32_t firstLine, int32_t count) {
        return FetchRows(out, firstLine, count);
    }

protected:
    /// Takes a page from a reply of 0, 91 or 92: heading, lines and counts; after any other
    /// answer the page has no lines.
    void TakePage(int32_t code, const DataBuffer &area, int32_t current, int32_t present,
                  int32_t total);

private:
    SerialRows page_;
    int32_t currentLine_ = 0;
};

/// The items of a title as the check-in list shows them, all or the expected ones. The list
/// owns private objects too; the singleton is one more of the same class.
class RequestC0308 : public SerialPagedList, public RequestSingleton<RequestC0308> {
public:
    /// All items (empty mode word), in the order of sortCode (0 or empty: Server's own).
    void SetItems(const std::string &library, const std::string &sortCode,
                  const std::string &text, int32_t docNumber, int32_t itemSequence);
    /// The items not arrived ("EXPECTED"), in Server's own order.
    void SetExpected(const std::string &library, const std::string &text, int32_t docNumber,
                     int32_t itemSequence);
    void SetCheckInParams(const std::string &library, const std::string &sortCode,
                          const std::string &text, int32_t docNumber, int32_t itemSequence) {
        SetItems(library, sortCode, text, docNumber, itemSequence);
    }
    void SetExpectedParams(const std::string &library, const std::string &text,
                           int32_t docNumber, int32_t itemSequence) {
        SetExpected(library, text, docNumber, itemSequence);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0308Record &Record() { return record_; }

private:
    RequestC0308Record record_;
    std::string library_, sortCode_, text_;
    int32_t docNumber_ = 0, itemSequence_ = 0, mode_ = 0;
};

/// The issue groups of a title, per sublibrary (grouping key "SUBLIB") or over all. Private
/// objects too, as RequestC0308.
class RequestC0302 : public SerialPagedList, public RequestSingleton<RequestC0302> {
public:
    void SetGroups(const std::string &library, const std::string &sortCode,
                   const std::string &groupKey, int32_t docNumber, int32_t itemSequence);
    void SetParams(const std::string &library, const std::string &sortCode,
                   const std::string &groupKey, int32_t docNumber, int32_t itemSequence) {
        SetGroups(library, sortCode, groupKey, docNumber, itemSequence);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0302Record &Record() { return record_; }

private:
    RequestC0302Record record_;
    std::string library_, sortCode_, groupKey_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
};

/// The issue-level values of one issue group. GET starts from a blank record; NEW, REPLACE,
/// DUPLICATE and DELETE send the values and change flags as GET and the screen left them.
class RequestC0307 : public RequestBase, public RequestSingleton<RequestC0307> {
public:
    enum class Mode { Get, New, Replace, Duplicate };
    RequestResult SendMode(RequestResult &out, Mode mode, const std::string &library,
                           const std::string &groupKey, int32_t docNumber, int32_t itemSequence);
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &groupKey, int32_t docNumber, int32_t itemSequence) {
        return SendMode(out, Mode::Get, library, groupKey, docNumber, itemSequence);
    }
    RequestResult New(RequestResult &out, const std::string &library,
                      const std::string &groupKey, int32_t docNumber, int32_t itemSequence) {
        return SendMode(out, Mode::New, library, groupKey, docNumber, itemSequence);
    }
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &groupKey, int32_t docNumber, int32_t itemSequence) {
        return SendMode(out, Mode::Replace, library, groupKey, docNumber, itemSequence);
    }
    RequestResult Duplicate(RequestResult &out, const std::string &library,
                            const std::string &groupKey, int32_t docNumber,
                            int32_t itemSequence) {
        return SendMode(out, Mode::Duplicate, library, groupKey, docNumber, itemSequence);
    }
    /// Deletes every item of the group; the rows of a reply of 0 are kept.
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &groupKey, int32_t docNumber, int32_t itemSequence,
                         bool flag);

    /// The change flag that Server reads for the value of the item field ref ("A71"): the
    /// one-character row right after the value. null for a field the record does not carry.
    char *ChangeFlag(const std::string &ref);
    /// Every change flag back to empty.
    void ClearChangeFlags();

    RequestC0307Record &Record() { return record_; }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }

private:
    RequestC0307Record record_;
    SerialRows rows_;
};
