// The cataloguing client's own request classes of the common codes: library parameters with a
// cache (C0151), item look-up in four modes (C0174), the item tree texts (C0170), a new
// holdings record (C0103), a temporary file name on the server (C0173), record locks (C0110),
// the tree lines of a record (C0141) and the list lines of given records (C0154, a paged line
// source of a list).
//
// Every send takes the out RequestResult first and returns it; the reply state is taken only
// after error_code 0 (C0154 also after 91 and 92). Only C0173 has the offline test. The line
// walks of C0141 and C0154 stop at the end of their field and at a length below 4; the lines
// read before stay. Line pointers stay valid until the next send of the same object.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/request_base.h"

/// C0151: the value of a library parameter. Values once fetched are kept for the life of the
/// object (the newest first, at most 500; the 501st drops the oldest); a failure is not kept.
class RequestC0151 : public RequestBase, public RequestSingleton<RequestC0151> {
public:
    static constexpr int32_t kCacheSize = 500;
    /// The value of name (sent cut to 30) for library; from the cache when library and name
    /// match an entry exactly, else asked of the server.
    RequestResult GetParameter(RequestResult &out, const std::string &library,
                               const std::string &name);
    /// The value of the last GetParameter (empty after a failure).
    const char *Value() const { return value_; }
    int32_t CacheCount() const { return static_cast<int32_t>(cache_.size()); }
    void ClearCache() { cache_.clear(); }
    RequestC0151Record &Record() { return record_; }

private:
    struct Entry {
        char library[6];
        char name[31];
        char value[100];
    };
    RequestC0151Record record_;
    char value_[100] = {};
    std::deque<Entry> cache_; // entry 0 the newest
};

/// C0174: an item looked up by record key, record number, barcode or call number.
class RequestC0174 : public RequestBase, public RequestSingleton<RequestC0174> {
public:
    /// "BY-RECKEY".
    RequestResult LookupByRecordKey(RequestResult &out, const std::string &library,
                                    int32_t recordNumber, int32_t itemSequence);
    /// "BY-DOCNO": the record's first item.
    RequestResult LookupByDocNumber(RequestResult &out, const std::string &library,
                                    int32_t recordNumber);
    /// "BY-BARCODE" (the field holds 30 characters).
    RequestResult LookupByBarcode(RequestResult &out, const std::string &library,
                                  const std::string &barcode);
    /// "BY-CALLNO" (the field holds 80 characters).
    RequestResult LookupByCallNumber(RequestResult &out, const std::string &library,
                                     const std::string &callNumber);
    const char *BarText() const { return bar_text_; }
    int32_t RecordNumber() const { return doc_number_; }
    int32_t ItemSequence() const { return item_sequence_; }
    RequestC0174Record &Record() { return record_; }

private:
    RequestResult send(RequestResult &out, const std::string &library, const char *action,
                       int32_t recordNumber, int32_t itemSequence, const std::string &barcode,
                       const std::string &callNumber);
    RequestC0174Record record_;
    char bar_text_[201] = {};
    int32_t doc_number_ = 0, item_sequence_ = 0;
};

/// C0170: the texts of an item's tree nodes; the caller reads them from the record.
class RequestC0170 : public RequestBase, public RequestSingleton<RequestC0170> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber,
                       int32_t itemSequence);
    RequestC0170Record &Record() { return record_; }

private:
    RequestC0170Record record_;
};

/// C0103: a new holdings record of a title.
class RequestC0103 : public RequestBase, public RequestSingleton<RequestC0103> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t bibRecordNumber,
                       const std::string &bibLibrary, const std::string &holdingsText);
    int32_t HoldingsRecordNumber() const { return hol_doc_no_; }
    RequestC0103Record &Record() { return record_; }

private:
    RequestC0103Record record_;
    int32_t hol_doc_no_ = 0;
};

/// C0173: a new temporary file on the server, which the caller uploads to. Server answers a
/// path in its temporary folder; C0213 and C9017 take only its last component.
class RequestC0173 : public RequestBase, public RequestSingleton<RequestC0173> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &fileName);
    /// The name as Server answered it.
    const char *FileName() const { return filename_; }
    /// Its last component.
    std::string BaseName() const;
    RequestC0173Record &Record() { return record_; }

private:
    RequestC0173Record record_;
    char filename_[256] = {};
};

/// C0110: record locks. The lock text is a seven-character word and the nine-digit record
/// number ("PC-DOC-" and the number for the record editor); Server reads its first 16
/// characters.
class RequestC0110 : public RequestBase, public RequestSingleton<RequestC0110> {
public:
    RequestResult Lock(RequestResult &out, const std::string &library,
                       const std::string &lockText);
    RequestResult Unlock(RequestResult &out, const std::string &library,
                         const std::string &lockText);
    RequestResult CheckLock(RequestResult &out, const std::string &library,
                            const std::string &lockText);
    /// "PC-DOC-" and the nine digits of the record number.
    static std::string DocumentLockText(int32_t recordNumber);
    RequestC0110Record &Record() { return record_; }

private:
    RequestResult send(RequestResult &out, const std::string &library, const char *action,
                       const std::string &lockText);
    RequestC0110Record record_;
};

/// C0141: the tree lines of a record (the action text is the caller's; Server does not read
/// it).
class RequestC0141 : public RequestBase, public RequestSingleton<RequestC0141> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber,
                       const std::string &action);
    /// The lines of the last success, as far as the reply held them.
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    RequestC0141Record &Record() { return record_; }

private:
    RequestC0141Record record_;
    std::vector<char *> lines_;
};

/// C0154: the list lines of given records as a paged line source of a list: SetParams stores
/// the library and the records (at most 1000), ClearParams fetches a page.
class RequestC0154 : public RequestWithParams, public RequestSingleton<RequestC0154> {
public:
    static constexpr int32_t kNumbers = 1000;
    void SetParams(const std::string &library, const int32_t *numbers, int32_t count);
    /// count lines from firstLine (1-based): the header line into first_line, the lines, the
    /// total (second_count) and the line to select; taken on 0, 91 and 92.
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    int32_t NumberCount() const { return static_cast<int32_t>(numbers_.size()); }
    /// The line to select of the last page.
    int32_t current_line = 0;
    RequestC0154Record &Record() { return record_; }

private:
    RequestC0154Record record_;
    std::string library_;
    std::vector<int32_t> numbers_;
};
