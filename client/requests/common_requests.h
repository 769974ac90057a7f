// The common request classes of every client: login check and password change (C0111,
// C0150), code tables (C0104), sublibraries of a vendor or budget (C0145), search lists of
// patrons, vendors and budgets (C0147) and an edit field's automatic value (C0168).
//
// Client record sizes (header 2255, C0168 335):
//   C0111  2301  sub_library 5, global_func 20, global_sub_func 20, force_change_pw 1
//   C0150  2265  new_password 10
//   C0104 52405  longname 40, field_data 100, start 4; reply have_more 1, window_size 1,
//                no_lines 4, the list (50000)
//   C0145  4810  key_type 5, key_text 50, 500 sublibrary slots of 5
//   C0147 52775  key_type 5, "L" 1, search_text 510; reply no_lines 4, the list (50000)
//   C0168   365  the short header's 80 characters of message text, value 30
#pragma once

#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/vendor.h"

constexpr int32_t kRecordSizeC0111 = 2301;
constexpr int32_t kRecordSizeC0150 = 2265;
constexpr int32_t kRecordSizeC0104 = 52405;
constexpr int32_t kRecordSizeC0145 = 4810;
constexpr int32_t kRecordSizeC0147 = 52775;
constexpr int32_t kRecordSizeC0168 = 365;

struct RequestC0111Record : RequestRecord<C0111Message> {
    RequestC0111Record() : RequestRecord(CDC_DescC0111, "C0111", kRecordSizeC0111) {}
};
struct RequestC0150Record : RequestRecord<C0150Message> {
    RequestC0150Record() : RequestRecord(CDC_DescC0150, "C0150", kRecordSizeC0150) {}
};
struct RequestC0104Record : RequestRecord<C0104Message> {
    RequestC0104Record() : RequestRecord(CDC_DescC0104, "C0104", kRecordSizeC0104) {}
};
struct RequestC0145Record : RequestRecord<C0145Message> {
    RequestC0145Record() : RequestRecord(CDC_DescC0145, "C0145", kRecordSizeC0145) {}
};
struct RequestC0147Record : RequestRecord<C0147Message> {
    RequestC0147Record() : RequestRecord(CDC_DescC0147, "C0147", kRecordSizeC0147) {}
};
/// The short header: the header's message_text travels as its first 80 characters.
struct RequestC0168Record : RequestRecord<C0168Message> {
    RequestC0168Record() : RequestRecord(CDC_DescC0168, "C0168", kRecordSizeC0168) {}
    int Pack() override;
    int Unpack() override;
};

/// Whether the user and password of the login are valid at a library, and optionally whether
/// the user holds a function permission there.
class RequestC0111 : public RequestBase, public RequestSingleton<RequestC0111> {
public:
    /// The call goes to libraryToCall; the header carries libraryField.
    RequestResult Login(RequestResult &out, const std::string &libraryToCall,
                        const std::string &libraryField, const std::string &subLibrary,
                        const std::string &globalFunc, const std::string &globalSubFunc);
    RequestC0111Record &Record() { return record_; }

private:
    RequestC0111Record record_;
};

/// The user's password changed at a library; the header still carries the old one.
class RequestC0150 : public RequestBase, public RequestSingleton<RequestC0150> {
public:
    RequestResult Send(RequestResult &out, const std::string &newPassword,
                       const std::string &library);
    RequestC0150Record &Record() { return record_; }

private:
    RequestC0150Record record_;
};

/// The entries of a server code table, paged, with the reply cache; also owned directly by
/// controls that keep a list of their own.
class RequestC0104 : public RequestBase, public RequestSingleton<RequestC0104> {
public:
    /// Longest text kept of an entry or of a column.
    static constexpr size_t kRowText = 1999;

    struct TextRow {
        std::string code, description, third;
    };

    /// One page from the next start position: its entries appended (on later pages all but the
    /// first, which repeats the last of the page before).
    RequestResult ListPage(RequestResult &out, const std::string &library,
                           const std::string &table, const std::string &filter, bool cache,
                           bool firstPage);
    /// Every page from start 1, until a page answers have_more other than "Y", fails, or adds
    /// nothing. The result of the last page.
    RequestResult ListAll(RequestResult &out, const std::string &library,
                          const std::string &table, const std::string &filter, bool cache);
    /// The "TEXT" form: rows of code, description and a third column.
    RequestResult ListTexts(RequestResult &out, const std::string &library,
                            const std::string &table, const std::string &filter, bool cache);

    void AddItem(const std::string &text);
    void AddTextRow(const std::string &code, const std::string &description,
                    const std::string &third);
    void ClearItems() { items_.clear(); }
    void ClearTextRows() { textRows_.clear(); }
    void ClearAll() {
        ClearItems();
        ClearTextRows();
    }

    const std::vector<std::string> &Items() const { return items_; }
    const std::vector<TextRow> &TextRows() const { return textRows_; }
    /// From window_size: "X" 0, "S" 1, "M" 2, "L" 3, else 1.
    int ListKind() const { return listKind_; }
    bool More() const { return more_; }
    int32_t NextStart() const { return nextStart_; }
    RequestC0104Record &Record() { return record_; }

private:
    RequestC0104Record record_;
    std::vector<std::string> items_;
    std::vector<TextRow> textRows_;
    int listKind_ = 0;
    bool more_ = false;
    int32_t nextStart_ = 0;
};

/// The sublibraries of a vendor or budget record: read, and written back.
class RequestC0145 : public RequestBase, public RequestSingleton<RequestC0145> {
public:
    /// key_type by selector: 1 "Z76", 2 to 4 "Z70", 5 "Z66", else blank.
    static const char *KeyType(int selector);
    /// "GET": the 500 slots stay in the record.
    RequestResult Send(RequestResult &out, int selector, const std::string &key,
                       const std::string &library);
    /// "REPLACE": the slots as the caller left them in the record (no reset).
    RequestResult Replace(RequestResult &out, int selector, const std::string &key,
                          const std::string &library);
    RequestC0145Record &Record() { return record_; }

private:
    RequestC0145Record record_;
};

/// A search list of patrons ("Z303"), vendors ("Z70") or budgets ("Z76").
class RequestC0147 : public RequestBase, public RequestSingleton<RequestC0147> {
public:
    static constexpr int32_t kRows = 500;
    /// Action by vendor kind: 2 "PURVEYOR", 3 "FARLEND", 4 "BND", else empty; flag puts "B"
    /// (non-zero) or "U" into the first character of the header's error_text.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &listName, const std::string &searchText,
                       int vendorKind, int flag);
    /// The rows of the latest successful reply, pointers into the record.
    int32_t RowCount() const { return rowCount_; }
    const char *Row(int32_t i) const { return rows_[i]; }
    RequestC0147Record &Record() { return record_; }

private:
    RequestC0147Record record_;
    int32_t rowCount_ = 0;
    char *rows_[kRows] = {};
};

/// The automatic value of an edit field.
class RequestC0168 : public RequestBase, public RequestSingleton<RequestC0168> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &currentText);
    /// The answered value of the latest successful call (empty: none).
    const char *Answer() const { return answer_; }
    RequestC0168Record &Record() { return record_; }

private:
    RequestC0168Record record_;
    char answer_[31] = {};
};
