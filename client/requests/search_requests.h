// The request classes of the search screens: finds with a CCL query and the sets they make
// (C1011), a set's record numbers and sets made from numbers (C1010) or from one record's links
// (C1009), sorting (C1021), a set's text (C1018), sets saved to and loaded from a file
// (C1019), the index scan (C1020), sets from chosen scan entries (C1012) or record numbers
// (C1026), a text's line in a set (C1030) and the detail lines of a scan entry (C1004).
//
// Client record sizes (header 2255):
//   C1011  5740  base 20, lng_ln 10 x 3, set 6, maxres 3, setnumbers 150 x 6, query_alpha 1,
//                query 500, query_long 2000, adjacent 1, no_results 9, no_results_2 9,
//                set_number 6
//   C1010 38293  set_number 6, set_entry 6, base 20, number_of_docs 6, doc_numbers 4000 x 9
//   C1009  2301  C1021 2277  C1018 2762  C1019 2273
//   C1020 60840  ... request_link 2000, no_acc 4, prev_link 2000, next_link 2000, find keys,
//                reply (the lines)
//   C1012  3717  C1026 3222  C1030 2373 (six digits past Server's line_number)
//   C1004 52337  ... no_lines 3, lines
// A failed call changes none of the values a class keeps; line pointers point into the record
// and stay valid until the next call of the same class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/search.h"

constexpr int32_t kRecordSizeC1011 = 5740;
constexpr int32_t kRecordSizeC1010 = 38293;
constexpr int32_t kRecordSizeC1009 = 2301;
constexpr int32_t kRecordSizeC1021 = 2277;
constexpr int32_t kRecordSizeC1018 = 2762;
constexpr int32_t kRecordSizeC1019 = 2273;
constexpr int32_t kRecordSizeC1020 = 60840;
constexpr int32_t kRecordSizeC1012 = 3717;
constexpr int32_t kRecordSizeC1026 = 3222;
constexpr int32_t kRecordSizeC1030 = 2373;
constexpr int32_t kRecordSizeC1004 = 52337;

/// One found set as the search screens keep it and pass it back.
struct SearchSetInfo {
    char library[6] = {};
    char base[21] = {};
    char languages[10][4] = {};
    int32_t position = 0;
    int32_t set = 0;
    char query_alpha[2] = {};
    char query[501] = {};
    char set_kind[2] = {};
    char query_long[2001] = {};
    int32_t no_results = 0;
    int32_t no_results_2 = 0;
    int32_t set_number = 0;
};

struct RequestC1011Record : RequestRecord<C1011Message> {
    RequestC1011Record() : RequestRecord(CDC_DescC1011, "C1011", kRecordSizeC1011) {}
};
/// The 4000 record-number slots of the client's layout: the numbers given, then zeros.
struct RequestC1010Record : RequestRecord<C1010Message> {
    RequestC1010Record() : RequestRecord(CDC_DescC1010, "C1010", kRecordSizeC1010) {}
    int Pack() override;
};
struct RequestC1009Record : RequestRecord<C1009Message> {
    RequestC1009Record() : RequestRecord(CDC_DescC1009, "C1009", kRecordSizeC1009) {}
};
struct RequestC1021Record : RequestRecord<C1021Message> {
    RequestC1021Record() : RequestRecord(CDC_DescC1021, "C1021", kRecordSizeC1021) {}
};
struct RequestC1018Record : RequestRecord<C1018Message> {
    RequestC1018Record() : RequestRecord(CDC_DescC1018, "C1018", kRecordSizeC1018) {}
};
struct RequestC1019Record : RequestRecord<C1019Message> {
    RequestC1019Record() : RequestRecord(CDC_DescC1019, "C1019", kRecordSizeC1019) {}
};
struct RequestC1020Record : RequestRecord<C1020Message> {
    RequestC1020Record() : RequestRecord(CDC_DescC1020, "C1020", kRecordSizeC1020) {}
};
struct RequestC1012Record : RequestRecord<C1012Message> {
    RequestC1012Record() : RequestRecord(CDC_DescC1012, "C1012", kRecordSizeC1012) {}
};
struct RequestC1026Record : RequestRecord<C1026Message> {
    RequestC1026Record() : RequestRecord(CDC_DescC1026, "C1026", kRecordSizeC1026) {}
};
struct RequestC1030Record : RequestRecord<C1030Message> {
    RequestC1030Record() : RequestRecord(CDC_DescC1030, "C1030", kRecordSizeC1030) {}
};
struct RequestC1004Record : RequestRecord<C1004Message> {
    RequestC1004Record() : RequestRecord(CDC_DescC1004, "C1004", kRecordSizeC1004) {}
};

/// Finds: a CCL query built from up to three index and term pairs or given whole, a find
/// within a set, sets combined, a set loaded by its number. Keeps the set of its last
/// successful find and the languages every find sends.
class RequestC1011 : public RequestBase, public RequestSingleton<RequestC1011> {
public:
    static constexpr int kLanguages = 10;
    static constexpr int kSetSlots = 150;
    static constexpr int32_t kMaxResults = 999;

    /// Null arguments count as empty. A later pair moves up when term1 is empty; pairs without
    /// an operator are joined by " AND "; the text is cut at 500 characters.
    RequestResult Find(RequestResult &out, const std::string &library, const std::string &base,
                       const char *index1, const char *queryAlpha, const char *term1,
                       bool adjacent, const char *index2, const char *term2,
                       const char *index3, const char *term3, const char *operator2,
                       const char *operator3);
    RequestResult FindCcl(RequestResult &out, const std::string &library,
                          const std::string &base, const std::string &ccl,
                          const std::string &queryAlpha, bool adjacent);
    /// "SET = 1 operator index = (term)" over the given set.
    RequestResult FindInSet(RequestResult &out, const std::string &library,
                            const std::string &base, const SearchSetInfo &set,
                            const std::string &index, const std::string &op,
                            const std::string &term, bool adjacent);
    /// "SET = 1 op SET = 2 ... SET = count" over the first count sets (at most 150).
    RequestResult CombineSets(RequestResult &out, const std::string &library,
                              const std::string &base, const SearchSetInfo *sets, int count,
                              const std::string &op);
    RequestResult LoadSet(RequestResult &out, const std::string &library, int32_t setNumber);

    /// Empties the language list.
    void ClearSets();
    /// Appends a language code while fewer than ten are held; an eleventh is ignored.
    void AddLanguage(const std::string &code);
    int LanguageCount() const { return languageCount_; }

    const SearchSetInfo &SetInfo() const { return info_; }
    RequestC1011Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       const std::string &base, const std::string &query,
                       const std::string &queryAlpha, bool adjacent,
                       const std::vector<int32_t> &sets, int32_t set,
                       const char (*languages)[4]);
    void TakeSetInfo();

    RequestC1011Record record_;
    SearchSetInfo info_;
    char languages_[kLanguages][4] = {};
    int languageCount_ = 0;
};

/// A set's record numbers, and a set made from record numbers.
class RequestC1010 : public RequestBase, public RequestSingleton<RequestC1010> {
public:
    static constexpr int32_t kMaxDocs = 4000;
    /// "GET-SET": up to 4000 numbers from the position setEntry.
    RequestResult GetSet(RequestResult &out, const std::string &library, int32_t setNumber,
                         int32_t setEntry);
    /// "CREATE-SET" of the first count numbers (at most 4000).
    RequestResult CreateSet(RequestResult &out, const std::string &library,
                            const std::string &base, int32_t count, const int32_t *numbers);
    int32_t NumberOfDocs() const { return static_cast<int32_t>(docs_.size()); }
    const std::vector<int32_t> &DocNumbers() const { return docs_; }
    int32_t CreatedSet() const { return created_; }
    RequestC1010Record &Record() { return record_; }

private:
    RequestC1010Record record_;
    std::vector<int32_t> docs_;
    int32_t created_ = 0;
};

/// A set of the records one record's links lead to.
class RequestC1009 : public RequestBase, public RequestSingleton<RequestC1009> {
public:
    RequestResult CreateSet(RequestResult &out, const std::string &library,
                            int32_t recordNumber, const std::string &code);
    int32_t SetNumber() const { return setNumber_; }
    RequestC1009Record &Record() { return record_; }

private:
    RequestC1009Record record_;
    int32_t setNumber_ = 0;
};

/// A set sorted by up to three sort codes.
class RequestC1021 : public RequestBase, public RequestSingleton<RequestC1021> {
public:
    RequestResult Sort(RequestResult &out, const std::string &library, int32_t setNumber,
                       const std::string &sequence, const std::string &code1,
                       const std::string &code2, const std::string &code3);
    RequestC1021Record &Record() { return record_; }

private:
    RequestC1021Record record_;
};

/// A set's new description text.
class RequestC1018 : public RequestBase, public RequestSingleton<RequestC1018> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t setNumber,
                       const std::string &requestAlpha, const std::string &request);
    RequestC1018Record &Record() { return record_; }

private:
    RequestC1018Record record_;
};

/// A set saved to a file on Server and loaded back.
class RequestC1019 : public RequestBase, public RequestSingleton<RequestC1019> {
public:
    /// "SETTOFILE" in the set's library; force false keeps an existing file (FileExists).
    RequestResult SetToFile(RequestResult &out, const SearchSetInfo &set, int32_t setNumber,
                            const std::string &fileName, bool force);
    /// "FILETOSET": the set number of the loaded file.
    RequestResult FileToSet(RequestResult &out, const std::string &library,
                            const std::string &fileName);
    bool FileExists() const { return fileExists_; }
    int32_t SetNumber() const { return setNumber_; }
    RequestC1019Record &Record() { return record_; }

private:
    RequestC1019Record record_;
    bool fileExists_ = false;
    int32_t setNumber_ = 0;
};

/// The scan of an index page by page around a text, with the links to the pages before and
/// after.
class RequestC1020 : public RequestBase, public RequestSingleton<RequestC1020> {
public:
    static constexpr int32_t kLines = 100;
    /// "TEXT": one entry before the text and fifteen after it; both links follow.
    RequestResult ScanText(RequestResult &out, const std::string &library,
                           const std::string &base, const std::string &reqCode,
                           const std::string &reqAlpha, const std::string &reqText);
    /// "SEQ" from a link (empty: the kept one of the direction): forward (direction not 0)
    /// sixteen after it, backward (0) fifteen before and one after. Forward refreshes the
    /// next-page link, backward the previous-page link, -1 both.
    RequestResult Scan(RequestResult &out, const std::string &library, const std::string &base,
                       const std::string &link, int direction, bool sameIndex);

    int32_t LineCount() const { return lineCount_; }
    const char *Line(int32_t i) const { return lines_[i]; }
    bool HasPrevious() const { return hasPrevious_; }
    bool HasNext() const { return hasNext_; }
    const std::string &PreviousLink() const { return previousLink_; }
    const std::string &NextLink() const { return nextLink_; }
    const std::string &ReqAlpha() const { return reqAlpha_; }
    const std::string &ReqCode() const { return reqCode_; }
    const std::string &ReqText() const { return reqText_; }
    RequestC1020Record &Record() { return record_; }

    /// Set by the search screen; every scan sends it in include_aut_data.
    bool include_authority = false;

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       const std::string &base, int before, int after, bool updatePrevious,
                       bool updateNext);

    RequestC1020Record record_;
    char *lines_[kLines] = {};
    int32_t lineCount_ = 0;
    bool hasPrevious_ = false, hasNext_ = false;
    std::string previousLink_, nextLink_, reqAlpha_, reqCode_, reqText_;
};

/// A set of chosen scan entries.
class RequestC1012 : public RequestBase, public RequestSingleton<RequestC1012> {
public:
    static constexpr int kEntries = 100;
    /// The first count entry numbers (at most 100), the rest zeros; "HEADING" when heading.
    RequestResult Browse(RequestResult &out, const std::string &library,
                         const std::string &base, const int32_t *entries, int count,
                         bool heading);
    int32_t SetNumber() const { return setNumber_; }
    RequestC1012Record &Record() { return record_; }

private:
    RequestC1012Record record_;
    int32_t setNumber_ = 0;
};

/// A set of record numbers and a code (Server has no handler for it).
class RequestC1026 : public RequestBase, public RequestSingleton<RequestC1026> {
public:
    static constexpr int kNumbers = 100;
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &base,
                       const int32_t *numbers, int count, const std::string &code);
    int32_t SetNumber() const { return setNumber_; }
    RequestC1026Record &Record() { return record_; }

private:
    RequestC1026Record record_;
    int32_t setNumber_ = 0;
};

/// The line of a text within a set.
class RequestC1030 : public RequestBase, public RequestSingleton<RequestC1030> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t setNumber,
                       const std::string &findString, bool heading);
    int32_t LineNumber() const { return lineNumber_; }
    RequestC1030Record &Record() { return record_; }

private:
    RequestC1030Record record_;
    int32_t lineNumber_ = 0;
};

/// The detail lines of one scan entry.
class RequestC1004 : public RequestBase, public RequestSingleton<RequestC1004> {
public:
    static constexpr int32_t kLines = 300;
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &base,
                       int32_t accSeq);
    int32_t LineCount() const { return lineCount_; }
    const char *Line(int32_t i) const { return lines_[i]; }
    RequestC1004Record &Record() { return record_; }

private:
    RequestC1004Record record_;
    char *lines_[kLines] = {};
    int32_t lineCount_ = 0;
};
