/*
 * Builds and sends the vendor and budget requests and unpacks their replies. The usual path is to
 * reset the record, fill the header with an action word, set the key and filter fields, call
 * Exchange and, when it returns 0, take rows, flags or text out of the reply. The vendor record
 * and the addresses differ: a replace sends what the record already holds, so the caller fills or
 * fetches it first. Filters and the vendor kind live in the request objects and stay in force from
 * call to call until a setter changes them.
 */
#include "client/requests/vendor_requests.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// The result is ten characters whatever the word's length, so the kind letter has a fixed place:
// "NAME" with 'I' gives "NAME", five blanks and "I". A longer word is cut at nine, which
// "CONT-CODE" fills exactly, and a kind of '\0' becomes a blank.
std::string VendorAction(const std::string &word, char vendorKind) {
    std::string action = word.substr(0, 9);
    action.resize(9, ' ');
    action += vendorKind != '\0' ? vendorKind : ' ';
    return action;
}

// ---- C0113 ----

RequestResult RequestC0113::List(RequestResult &out, const std::string &library,
                                 const std::string &startKey, int kind) {
    static const char *const words[] = {"CODE",   "NAME",      "KEYWORDS",
                                        "SINGLE", "CONT-CODE", "CONT-NAME"};
    // A kind outside 1 to 6 isn't refused: the request goes out with a blank action word.
    const char *word = kind >= 1 && kind <= 6 ? words[kind - 1] : "";
    record_.Reset();
    FillHeader(record_, VendorAction(word, vendorKind_).c_str(), library);
    C0113Message &m = record_.Msg();
    // The filters are written anew from the members on every call, after the reset, so an emptied
    // filter also reaches the record as empty.
    SetRequestField(m.list_start, 20, startKey);
    SetRequestField(m.filter_sub_library, 5, subLibrary_);
    SetRequestField(m.filter_currency, 3, currency_);
    SetRequestField(m.filter_104, 200, status_);
    // Row count and both flags change only on success; after a failure they still describe the
    // earlier list, so callers must look at the result first.
    if (Exchange(record_, library, false) == 0) {
        rowCount_ = SplitListField(m.dsp, m.no_lines, rows_, kRows);
        more_ = m.have_more[0] == 'Y';
        first_ = m.list_flag[0] == 'Y';
    }
    return ResultOf(out, record_);
}

// ---- C0114 ----

RequestResult RequestC0114::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendorCode, int type,
                                 const std::string &subKey, const std::string &flag) {
    static const char *const words[] = {"GET-V", "NEW-V", "REPLACE-V", "DELETE-V", "GET-S",
                                        "NEW-S", "REPLACE-S", "DELETE-S", "GET-V-SA"};
    const char *word = type >= 1 && type <= 9 ? words[type - 1] : "";
    // Reads and deletes need only the key, so they start from an empty record. Types 2, 3, 6 and 7
    // carry the fields the caller has put into the record; blanking here would send an empty
    // vendor, so only the errors of the last reply are cleared.
    bool reset = type == 1 || type == 4 || type == 5 || type == 8 || type == 9;
    if (reset)
        record_.Blank();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, VendorAction(word, vendorKind_).c_str(), library);
    C0114Message &m = record_.Msg();
    // The key fields have to follow Blank, which empties the whole message.
    SetRequestField(m.vendor_code, 20, vendorCode);
    SetRequestField(m.extra_46, 5, subKey);
    SetRequestField(m.extra_48, 1, flag);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// Reads digits up to the terminator: "00000120" gives 120. A single other character, a blank
// included, makes the whole result 0, so "12A" is 0 and not 12. Eight digits reach 99999999 at
// most, which fits an int32_t.
int32_t RequestC0114::NumberOf(const char *field) {
    int32_t value = 0;
    if (field[0] == '\0') return 0;
    for (const char *c = field; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        value = value * 10 + (*c - '0');
    }
    return value;
}

void RequestC0114::SetNumberOf(char *field, int32_t value) {
    // Larger values would need a ninth digit and negative ones a sign, so both are stored as 0,
    // that is "00000000".
    if (value < 0 || value > 99999999) value = 0;
    // Writes eight digits and the terminator, so the field must have room for nine bytes; 120
    // becomes "00000120".
    std::snprintf(field, 9, "%08d", value);
}

RequestResult RequestC0114::Get(RequestResult &out, const std::string &library,
                                const std::string &vendorCode, const std::string &subKey) {
    // An empty sub-key selects the whole vendor (type 1), any other the part it names (type 5).
    // Replace and Delete choose between their two types in the same way.
    return Send(out, library, vendorCode, subKey.empty() ? 1 : 5, subKey, "N");
}

RequestResult RequestC0114::GetVendorSA(RequestResult &out, const std::string &library,
                                        const std::string &vendorCode) {
    return Send(out, library, vendorCode, 9, "", "N");
}

RequestResult RequestC0114::New(RequestResult &out, const std::string &library,
                                const std::string &vendorCode, const std::string &subKey,
                                const std::string &flag) {
    // The caller's flag counts only for a part; a whole new vendor goes out with "N". In both
    // cases the record must be filled before the call, as types 2 and 6 do not reset it.
    if (subKey.empty()) return Send(out, library, vendorCode, 2, "", "N");
    return Send(out, library, vendorCode, 6, subKey, flag);
}

RequestResult RequestC0114::Replace(RequestResult &out, const std::string &library,
                                    const std::string &vendorCode, const std::string &subKey) {
    // Sends the record as it stands, so it should hold this vendor's data, from a Get or filled in
    // by the caller. A Delete or another Get in between would have blanked it.
    return Send(out, library, vendorCode, subKey.empty() ? 3 : 7, subKey, "N");
}

RequestResult RequestC0114::Delete(RequestResult &out, const std::string &library,
                                   const std::string &vendorCode, const std::string &subKey) {
    return Send(out, library, vendorCode, subKey.empty() ? 4 : 8, subKey, "N");
}

// ---- C0143 ----

RequestResult RequestC0143::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendorCode, int type) {
    // Cleared before the exchange, so that a failed call cannot leave the state of an earlier
    // vendor.
    state_ = 0;
    if (type == 1)
        record_.Blank();
    else
        ClearReplyErrors(record_);
    // Any type other than 1 goes out as "REPLACE", not just 3.
    FillHeader(record_, type == 1 ? "GET" : "REPLACE", library);
    C0143Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendorCode);
    // Duplicate leaves its source code in this field, and a replace does not blank the record, so
    // the field is emptied here.
    m.copy_vendor_code[0] = '\0';
    if (Exchange(record_, library, false) == 0) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        char flag = static_cast<char>(std::toupper(static_cast<unsigned char>(m.spare_flag[0])));
        state_ = flag == 'Y' ? 1 : flag == 'A' ? 2 : 0;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0143::Get(RequestResult &out, const std::string &library,
                                const std::string &vendorCode) {
    return Send(out, library, vendorCode, 1);
}

RequestResult RequestC0143::Replace(RequestResult &out, const std::string &library,
                                    const std::string &vendorCode) {
    return Send(out, library, vendorCode, 3);
}

// The target goes into vendor_code and the source into copy_vendor_code, the reverse of the
// parameter order. The record is not blanked, so addresses it already holds stay in it.
RequestResult RequestC0143::Duplicate(RequestResult &out, const std::string &library,
                                      const std::string &sourceVendorCode,
                                      const std::string &targetVendorCode) {
    ClearReplyErrors(record_);
    FillHeader(record_, "DUPLICATE", library);
    C0143Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, targetVendorCode);
    SetRequestField(m.copy_vendor_code, 20, sourceVendorCode);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0167 ----

RequestResult RequestC0167::Send(RequestResult &out, const std::string &library) {
    ClearReplyErrors(record_);
    // The action stays as the record holds it (blank at construction).
    std::string action = record_.Header().action;
    FillHeader(record_, action.c_str(), library);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0166 ----

RequestResult RequestC0166::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendorCode) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0166Message &m = record_.Msg();
    SetRequestField(m.key, 20, vendorCode);
    // The row count is replaced only on success, so after a failure it is still that of the
    // earlier vendor.
    if (Exchange(record_, library, false) == 0)
        rowCount_ = SplitListField(m.dsp, m.no_lines, rows_, kRows);
    return ResultOf(out, record_);
}

// ---- C0116 ----

RequestResult RequestC0116::Send(RequestResult &out, const std::string &library,
                                 const std::string &key, const std::string &action) {
    record_.Reset();
    FillHeader(record_, action.c_str(), library);
    C0116Message &m = record_.Msg();
    std::string start = key;
    // With key "K", no year and status "AC" the start is "K % AC"; the "%" keeps the status in
    // third place. With neither filter set the key goes alone.
    if (action == "GROUP" && (!year_.empty() || !status_.empty()))
        start = key + " " + (year_.empty() ? std::string("%") : year_) + " " + status_;
    SetRequestField(m.list_start, 500, start);
    // The other actions leave these filters out; of them only "GROUP" uses year and status,
    // through the start text above.
    if (action == "LIST") {
        SetRequestField(m.filter_sub_library, 5, subLibrary_);
        SetRequestField(m.filter_year, 4, year_);
        SetRequestField(m.filter_status, 2, status_);
        SetRequestField(m.only_permitted, 1, authorized_);
    }
    if (Exchange(record_, library, false) == 0) {
        rowCount_ = SplitListField(m.dsp, m.no_lines, rows_, kRows);
        more_ = m.have_more[0] == 'Y';
    }
    return ResultOf(out, record_);
}

// ---- C0115 ----

RequestResult RequestC0115::GetHtml(RequestResult &out, const std::string &library,
                                    const std::string &budgetNumber,
                                    const std::string &keyType) {
    record_.Reset();
    FillHeader(record_, "HTML", library);
    C0115Message &m = record_.Msg();
    SetRequestField(m.key_type, 15, keyType);
    SetRequestField(m.budget_number, 50, budgetNumber);
    if (Exchange(record_, library, false) == 0) {
        size_t length = m.balance.data != nullptr ? static_cast<size_t>(m.balance.length) : 0;
        // The text is copied out of the reply, at most 50000 bytes of it, so it outlives the next
        // reset of the record. A reply without data gives an empty text.
        html_.assign(m.balance.data != nullptr ? m.balance.data : "", std::min(length, kText));
    }
    return ResultOf(out, record_);
}
