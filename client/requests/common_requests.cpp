#include "client/requests/common_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A text of the list, trailing blanks and tabs cut, at most RequestC0104::kRowText long.
std::string rowText(const char *text, int32_t length) {
    length = std::clamp<int32_t>(length, 0, static_cast<int32_t>(RequestC0104::kRowText));
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    return std::string(text, static_cast<size_t>(length));
}

// A four-digit length at text (false when it is not four digits).
bool fourDigits(const char *text, int32_t &value) {
    value = 0;
    for (int k = 0; k < 4; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

int listKindOf(const char *windowSize) {
    switch (windowSize[0]) {
    case 'X':
        return 0;
    case 'M':
        return 2;
    case 'L':
        return 3;
    default:
        return 1;
    }
}

} // namespace

// ---- C0168: the short header's message text ----

int RequestC0168Record::Pack() {
    SetRequestField(Msg().short_message_text, 80, Msg().header.message_text);
    return RequestRecordBase::Pack();
}

int RequestC0168Record::Unpack() {
    int rc = RequestRecordBase::Unpack();
    SetRequestField(Msg().header.message_text, IFC_W_MESSAGE_TEXT, Msg().short_message_text);
    return rc;
}

// ---- C0111, C0150 ----

RequestResult RequestC0111::Login(RequestResult &out, const std::string &libraryToCall,
                                  const std::string &libraryField,
                                  const std::string &subLibrary, const std::string &globalFunc,
                                  const std::string &globalSubFunc) {
    record_.Reset();
    FillHeader(record_, "", libraryField);
    C0111Message &m = record_.Msg();
    SetRequestField(m.sub_library, 5, subLibrary);
    SetRequestField(m.global_func, 20, globalFunc);
    SetRequestField(m.global_sub_func, 20, globalSubFunc);
    Exchange(record_, libraryToCall, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0150::Send(RequestResult &out, const std::string &newPassword,
                                 const std::string &library) {
    record_.Reset();
    FillHeader(record_, "", library);
    SetRequestField(record_.Msg().new_password, 10, newPassword);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0104 ----

void RequestC0104::AddItem(const std::string &text) { items_.push_back(text.substr(0, kRowText)); }

void RequestC0104::AddTextRow(const std::string &code, const std::string &description,
                              const std::string &third) {
    textRows_.push_back(
        {code.substr(0, kRowText), description.substr(0, kRowText), third.substr(0, kRowText)});
}

RequestResult RequestC0104::ListPage(RequestResult &out, const std::string &library,
                                     const std::string &table, const std::string &filter,
                                     bool cache, bool firstPage) {
    record_.Reset();
    more_ = false;
    FillHeader(record_, "", library);
    C0104Message &m = record_.Msg();
    SetRequestField(m.longname, 40, table);
    SetRequestField(m.field_data, 100, filter);
    m.start = nextStart_;
    if (Exchange(record_, library, cache) == 0) {
        more_ = m.have_more[0] == 'Y';
        const char *list = m.boxdsp.data != nullptr ? m.boxdsp.data : "";
        int32_t length = m.boxdsp.data != nullptr ? static_cast<int32_t>(m.boxdsp.length) : 0;
        int32_t at = 0, entry = 0;
        for (int32_t i = 0; i < m.no_lines && at + 4 <= length; ++i) {
            if (!fourDigits(list + at, entry) || entry < 4) break;
            int32_t text = std::min(entry - 4, length - at - 4);
            if (firstPage || i > 0) items_.push_back(rowText(list + at + 4, text));
            at += entry;
            listKind_ = listKindOf(m.window_size);
        }
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0104::ListAll(RequestResult &out, const std::string &library,
                                    const std::string &table, const std::string &filter,
                                    bool cache) {
    ClearItems();
    more_ = true;
    nextStart_ = 1;
    RequestResult result;
    while (more_) {
        size_t before = items_.size();
        result = ListPage(out, library, table, filter, cache, nextStart_ == 1);
        if (result.error_code != 0) more_ = false;
        // A page that adds nothing would be asked for again and again: the list ends there.
        if (items_.size() == before) more_ = false;
        nextStart_ = static_cast<int32_t>(items_.size()) + 1;
    }
    return result;
}

RequestResult RequestC0104::ListTexts(RequestResult &out, const std::string &library,
                                      const std::string &table, const std::string &filter,
                                      bool cache) {
    ClearTextRows();
    record_.Reset();
    FillHeader(record_, "TEXT", library);
    C0104Message &m = record_.Msg();
    SetRequestField(m.longname, 40, table);
    SetRequestField(m.field_data, 100, filter);
    if (Exchange(record_, library, cache) == 0) {
        const char *list = m.boxdsp.data != nullptr ? m.boxdsp.data : "";
        int32_t length = m.boxdsp.data != nullptr ? static_cast<int32_t>(m.boxdsp.length) : 0;
        int32_t at = 0;
        for (int32_t i = 0; i < m.no_lines; ++i) {
            std::string parts[3];
            bool whole = true;
            for (std::string &part : parts) {
                int32_t n = 0;
                // A part that runs past the end ends the list; the data area is cut of its
                // trailing blanks, so a last part of blanks may end early.
                if (at + 4 > length || !fourDigits(list + at, n)) {
                    whole = false;
                    break;
                }
                int32_t text = std::min(n, length - at - 4);
                if (text < n && &part != &parts[2]) {
                    whole = false;
                    break;
                }
                part = rowText(list + at + 4, text);
                at += 4 + n;
            }
            if (!whole) break;
            textRows_.push_back({parts[0], parts[1], parts[2]});
        }
        listKind_ = listKindOf(m.window_size);
    }
    return ResultOf(out, record_);
}

// ---- C0145 ----

const char *RequestC0145::KeyType(int selector) {
    switch (selector) {
    case 1:
        return "Z76";
    case 2:
    case 3:
    case 4:
        return "Z70";
    case 5:
        return "Z66";
    default:
        return "";
    }
}

RequestResult RequestC0145::Send(RequestResult &out, int selector, const std::string &key,
                                 const std::string &library) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    SetRequestField(record_.Msg().key_type, 5, KeyType(selector));
    SetRequestField(record_.Msg().key_text, 50, key);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0145::Replace(RequestResult &out, int selector, const std::string &key,
                                    const std::string &library) {
    record_.Header().error_code = 0;
    record_.Header().error_control_id = 0;
    record_.Header().error_alpha[0] = '\0';
    record_.Header().error_text[0] = '\0';
    record_.Header().message_text[0] = '\0';
    FillHeader(record_, "REPLACE", library);
    SetRequestField(record_.Msg().key_type, 5, KeyType(selector));
    SetRequestField(record_.Msg().key_text, 50, key);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0147 ----

RequestResult RequestC0147::Send(RequestResult &out, const std::string &library,
                                 const std::string &listName, const std::string &searchText,
                                 int vendorKind, int flag) {
    record_.Reset();
    rowCount_ = 0;
    const char *action = vendorKind == 2   ? "PURVEYOR"
                         : vendorKind == 3 ? "FARLEND"
                         : vendorKind == 4 ? "BND"
                                           : "";
    FillHeader(record_, action, library);
    C0147Message &m = record_.Msg();
    SetRequestField(m.header.error_text, 1, flag != 0 ? "B" : "U");
    SetRequestField(m.key_type, 5, listName);
    SetRequestField(m.spare_flag, 1, "L");
    SetRequestField(m.search_text, 510, searchText);
    if (Exchange(record_, library, false) == 0 && m.dsp.data != nullptr)
        rowCount_ = SplitList(m.dsp.data, static_cast<int32_t>(m.dsp.length), m.no_lines, rows_,
                              kRows);
    return ResultOf(out, record_);
}

// ---- C0168 ----

RequestResult RequestC0168::Send(RequestResult &out, const std::string &library,
                                 const std::string &currentText) {
    answer_[0] = '\0';
    record_.Reset();
    FillHeader(record_, "", library);
    SetRequestField(record_.Msg().value, 30, currentText);
    if (Exchange(record_, library, false) == 0)
        SetRequestField(answer_, 30, record_.Msg().value);
    return ResultOf(out, record_);
}
