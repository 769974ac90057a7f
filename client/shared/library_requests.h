// The library connection and common list requests of the staff clients: the start of work in
// a library (C0101: the server's version, the library's relation libraries, display styles and
// index codes), the holdings and administrative lines of a title (C0102, and with it the
// administrative record of a title), and the shelf list by call number (C0142).
//
// Client record sizes (header 2255):
//   C0101 11651  relation_type 3, number_relations 3, 500 relation places of 5, sub_library 5,
//                date and time styles 2 + 2, 10 languages, 120 month lines, find, find_crs
//                and scan codes (8 pairs of 5 + 30 each)
//   C0102 52338  bib_library 5, bib_doc_no 9, force_create 1, hol_text 50, select_doc_no 9;
//                reply has_item_link 1, no_lines 4, selected_line 4, the lines (50000)
//   C0142 52356  location 1, list_start 80, cont_doc_number 9, cont_item_sequence 6; reply
//                have_more 1, no_lines 4, the lines (50000)
//   C0161 19296  a code 5, the new record's number 9, a second number 9, a text 10, no_entries
//                4, 50 form entries of 140; reply no_lines 4, the display lines (10000)
//   C0509 52517  the order index's fixed fields (262); reply the lines (50000)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/order.h"
#include "server/codecs/gen/subsinfo.h"

constexpr int32_t kRecordSizeC0101 = 11651;
constexpr int32_t kRecordSizeC0102 = 52338;
constexpr int32_t kRecordSizeC0142 = 52356;
constexpr int32_t kRecordSizeC0161 = 19296;
constexpr int32_t kRecordSizeC0509 = 52517;

struct RequestC0101Record : RequestRecord<C0101Message> {
    RequestC0101Record() : RequestRecord(CDC_DescC0101, "C0101", kRecordSizeC0101) {}
};
struct RequestC0102Record : RequestRecord<C0102Message> {
    RequestC0102Record() : RequestRecord(CDC_DescC0102, "C0102", kRecordSizeC0102) {}
};
struct RequestC0142Record : RequestRecord<C0142Message> {
    RequestC0142Record() : RequestRecord(CDC_DescC0142, "C0142", kRecordSizeC0142) {}
};
struct RequestC0161Record : RequestRecord<C0161Message> {
    RequestC0161Record() : RequestRecord(CDC_DescC0161, "C0161", kRecordSizeC0161) {}
};
/// The order index record.
struct RequestC0509Record : RequestRecord<C0509Message> {
    RequestC0509Record() : RequestRecord(CDC_DescC0509, "C0509", kRecordSizeC0509) {}
};

/// The start of work in a library.
class RequestC0101 : public RequestBase, public RequestSingleton<RequestC0101> {
public:
    static constexpr int kRelations = 200;
    static constexpr int kCodes = 8;
    struct Code {
        std::string code, text;
    };
    /// The relation type (up to 3) and the client's languages; the result carries the reply's
    /// error text (the build date) and message text (the server's system).
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &relationType);
    /// Only the relation libraries ("GET-REL").
    RequestResult GetRelations(RequestResult &out, const std::string &library,
                               const std::string &relationType);

    int32_t RelationCount() const { return relationCount_; }
    const std::string &Relation(int i) const { return relations_[i]; }
    int32_t DateDisplayStyle() const { return dateStyle_; }
    int32_t TimeDisplayStyle() const { return timeStyle_; }
    /// "%s.%s" of the action's characters 1-3 and 4-5, and its characters 6-7, each without
    /// trailing blanks (Server's "  500 3" gives "  5.00" and " 3").
    const std::string &ServerVersion() const { return version_; }
    const std::string &ServerBuild() const { return build_; }
    int32_t FindCodeCount() const { return findCount_; }
    const Code &FindCode(int i) const { return findCodes_[i]; }
    int32_t ScanCodeCount() const { return scanCount_; }
    const Code &ScanCode(int i) const { return scanCodes_[i]; }
    RequestC0101Record &Record() { return record_; }

private:
    void Prepare(const char *action, const std::string &library, const std::string &type);
    void TakeRelations();

    RequestC0101Record record_;
    int32_t relationCount_ = 0;
    std::string relations_[kRelations];
    int32_t dateStyle_ = 0, timeStyle_ = 0;
    std::string version_, build_;
    int32_t findCount_ = 0, scanCount_ = 0;
    Code findCodes_[kCodes], scanCodes_[kCodes];
};

/// The holdings ("HOL") or administrative ("ADM") lines of a title.
class RequestC0102 : public RequestBase, public RequestSingleton<RequestC0102> {
public:
    RequestResult ListAdm(RequestResult &out, const std::string &library, int32_t bibDocNo,
                          const std::string &bibLibrary, bool forceCreate, int32_t selectDocNo);
    RequestResult ListHol(RequestResult &out, const std::string &library, int32_t bibDocNo,
                          const std::string &bibLibrary, bool forceCreate,
                          const std::string &holText, int32_t selectDocNo);
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    /// The record number behind line 1 (the line after the caption), 0 with fewer than 2.
    int32_t KeyOfLine1() const { return key_; }
    bool ItemLink() const { return itemLink_; }
    int32_t SelectedLine() const { return selected_; }
    RequestC0102Record &Record() { return record_; }

private:
    RequestResult List(RequestResult &out, const char *action, const std::string &library,
                       int32_t bibDocNo, const std::string &bibLibrary, bool forceCreate,
                       const std::string &holText, int32_t selectDocNo);

    RequestC0102Record record_;
    std::vector<char *> lines_;
    int32_t key_ = 0;
    bool itemLink_ = false;
    int32_t selected_ = 0;
};

/// The question asked when a title's administrative record has item links ("BIBHasITMLink");
/// true to go on. The default shows the message and takes Yes.
void SetItemLinkQuestion(std::function<bool()> question);
/// The administrative record of a title: 1 and its number, or 0 (a failure is shown).
int GetAdmRecordNumber(const std::string &library, int32_t bibDocNo,
                       const std::string &bibLibrary, int32_t *recordNumber);

/// The shelf list by call number, page by page.
class RequestC0142 : public RequestBase, public RequestSingleton<RequestC0142> {
public:
    static constexpr int32_t kLines = 500;
    /// mode "S" a new list ("START"), "C" continued ("CONTINUE"), else no action word.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &listStart, int32_t contDocNumber,
                       int32_t contItemSequence, char mode, char location);
    int32_t LineCount() const { return count_; }
    const char *Line(int32_t i) const { return lines_[i]; }
    bool HaveMore() const { return more_; }
    RequestC0142Record &Record() { return record_; }

private:
    RequestC0142Record record_;
    char *lines_[kLines] = {};
    int32_t count_ = 0;
    bool more_ = false;
};

/// The brief cataloguing form: Get fills the record's form entries; the caller fills their
/// values and Write stores a new record from them (the entries as filled, nothing blanked).
class RequestC0161 : public RequestBase, public RequestSingleton<RequestC0161> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, const std::string &code,
                      const std::string &text);
    RequestResult Write(RequestResult &out, const std::string &library, const std::string &code);
    C0161Message &Form() { return record_.Msg(); }
    /// The new record's number ("BIB$L") and the reply's second record number.
    int32_t RecordNumber() const { return recordNumber_; }
    int32_t SecondNumber() const { return secondNumber_; }
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    RequestC0161Record &Record() { return record_; }

private:
    void Take();
    RequestC0161Record record_;
    int32_t recordNumber_ = 0, secondNumber_ = 0;
    std::vector<char *> lines_;
};

/// The order index page by page: Start from a search text, Direct the next ("N") or the
/// previous ("P") page of 20 from the keys of the list's bottom and top. One object for the process: the
/// keys and lines belong to the last search of any caller. Line 0 is the column header.
class RequestC0509 : public RequestBase, public RequestSingleton<RequestC0509> {
public:
    static constexpr int32_t kPage = 20;
    static constexpr int32_t kLines = 50;
    struct Filter {
        std::string sub_library, order_status, order_group, order_type, order_method;
        long from_date = 0, to_date = 0; // yyyymmdd, 0: no bound
        std::string arrival_status, invoice_status, rush;
    };
    /// Kept for every later Start and Direct.
    void SetFilter(const Filter &filter) { filter_ = filter; }
    /// The line count (header included) and whether Server has lines before and after.
    RequestResult Start(RequestResult &out, const std::string &library, const std::string &kind,
                        const std::string &type, const std::string &text, const std::string &flag,
                        int32_t *count, bool *moreBefore, bool *moreAfter);
    RequestResult Direct(RequestResult &out, const std::string &library, const std::string &direction,
                         int32_t *count, bool *moreBefore, bool *moreAfter);
    int32_t LineCount() const { return count_; }
    const char *Line(int32_t i) const { return lines_[i]; }
    RequestC0509Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const std::string &library, const char *mode,
                       const std::string &position, int32_t before, int32_t wanted, int32_t *count,
                       bool *moreBefore, bool *moreAfter);
    RequestC0509Record record_;
    Filter filter_;
    std::string library_, kind_, type_, text_, flag_, previous_, next_;
    char *lines_[kLines] = {};
    int32_t count_ = 0;
};
