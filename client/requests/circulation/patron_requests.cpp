#include "client/requests/circulation/patron_requests.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Wire offsets (header included) and widths of the reply lists.
constexpr int32_t kC0404Lines = 2435;
constexpr int32_t kC0404LineRoom = 10000;
constexpr int32_t kC0438Lines = 2380;
constexpr int32_t kC0438LineRoom = 20000;
constexpr int32_t kC0438Information = 22380;
constexpr int32_t kC0438InformationRoom = 50000;
// An entry takes at least its four length digits.
constexpr int32_t kEntriesOf(int32_t room) { return room / 4; }

bool isD(const char *sign) { return sign[0] == 'D' || sign[0] == 'd'; }

} // namespace

// ---- C0404 ----

RequestResult RequestC0404::Send(RequestResult &out, const char *word, bool withOverrides,
                                 const std::string &library, const std::string &patronId) {
    record_.Reset();
    FillHeader(record_, word, library);
    C0404Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    if (withOverrides) SetRequestField(m.buf_error, OverrideList::kLength, overrides_.Text());
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        itemOnHold_ = m.item_on_hold[0] == 'Y';
        overPermission_ = m.over_permission[0] == 'Y';
        replyOverrides_ = OverrideList::FromText(m.buf_error);
        lineCount_ = m.no_lines;
        lines_ = SplitEntries(record_.Wire(), kC0404Lines, kC0404LineRoom, received, m.no_lines,
                              kEntriesOf(kC0404LineRoom));
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0404::Check(RequestResult &out, const std::string &library,
                                  const std::string &patronId) {
    return Send(out, "", false, library, patronId);
}

RequestResult RequestC0404::Recheck(RequestResult &out, const std::string &library,
                                    const std::string &patronId) {
    return Send(out, "RECHECK", true, library, patronId);
}

RequestResult RequestC0404::CheckDup(RequestResult &out, const std::string &library,
                                     const std::string &patronId) {
    return Send(out, "CHECK-DUP", true, library, patronId);
}

// ---- C0438 ----

RequestResult RequestC0438::Send(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &sublibrary,
                                 bool loanPermissions) {
    record_.Reset();
    FillHeader(record_, loanPermissions ? "LOANPER" : "", library);
    C0438Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.sub_library, 5, sublibrary);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        id_ = BorrowerNumber(patronId);
        loanPermission_ = m.spare_flag_1[0] == 'Y';
        overPermission_ = m.f206[0] == 'Y';
        balance_ = isD(m.credit_debit) ? -m.balance : m.balance;
        secondAmount_ = isD(m.spare_flag_2) ? -m.spare_sum : m.spare_sum;
        email_ = m.email_address;
        lineCount_ = m.no_perm_lines;
        lines_ = SplitEntries(record_.Wire(), kC0438Lines, kC0438LineRoom, received,
                              m.no_perm_lines, kEntriesOf(kC0438LineRoom));
        int32_t end = std::min(received, kC0438Information + kC0438InformationRoom);
        information_.clear();
        if (end > kC0438Information) {
            information_.assign(record_.Wire() + kC0438Information,
                                static_cast<size_t>(end - kC0438Information));
            information_.erase(information_.find_last_not_of(' ') + 1);
        }
    }
    return ResultOf(out, record_);
}

// ---- C0439 ----

RequestResult RequestC0439::Send(RequestResult &out, const char *word, bool reset,
                                 const char *first, const char *second,
                                 const std::string &library, const std::string &patronId,
                                 const std::string &sublibrary) {
    if (reset)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0439Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.sub_library, 5, sublibrary);
    if (first != nullptr) SetRequestField(m.spare_3, 1, first);
    if (second != nullptr) SetRequestField(m.spare_4, 1, second);
    if (Exchange(record_, library, false) == 0) {
        id_ = BorrowerNumber(patronId);
        sublibrary_ = sublibrary.substr(0, 5);
        if (std::strcmp(word, "DEL") == 0) {
            char answer = m.spare_4[0];
            if (answer == 'C' || answer == 'L' || answer == 'H') {
                hasCash_ = answer == 'C';
                hasLoans_ = answer == 'L';
                hasHolds_ = answer == 'H';
                answered_ = true;
            }
        }
    }
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

RequestResult RequestC0439::Get(RequestResult &out, const std::string &library,
                                const std::string &patronId, const std::string &sublibrary) {
    return Send(out, "GET", true, nullptr, nullptr, library, patronId, sublibrary);
}

RequestResult RequestC0439::RenewGet(RequestResult &out, const std::string &library,
                                     const std::string &patronId,
                                     const std::string &sublibrary) {
    return Send(out, "RENEW-G", true, nullptr, nullptr, library, patronId, sublibrary);
}

RequestResult RequestC0439::Put(RequestResult &out, const std::string &library,
                                const std::string &patronId, const std::string &sublibrary,
                                int yes) {
    return Send(out, "PUT", false, yes == 1 ? "Y" : "N", "", library, patronId, sublibrary);
}

RequestResult RequestC0439::RenewPut(RequestResult &out, const std::string &library,
                                     const std::string &patronId,
                                     const std::string &sublibrary) {
    return Send(out, "RENEW-P", false, nullptr, "", library, patronId, sublibrary);
}

RequestResult RequestC0439::Delete(RequestResult &out, const std::string &library,
                                   const std::string &patronId, const std::string &sublibrary) {
    answered_ = false;
    return Send(out, "DEL", true, nullptr, "N", library, patronId, sublibrary);
}

RequestResult RequestC0439::DeleteConfirmed(RequestResult &out, const std::string &library,
                                            const std::string &patronId,
                                            const std::string &sublibrary) {
    answered_ = false;
    return Send(out, "DEL", true, nullptr, "Y", library, patronId, sublibrary);
}

RequestResult RequestC0439::PutDefault(RequestResult &out, const std::string &library,
                                       const std::string &patronId,
                                       const std::string &sublibrary) {
    return Send(out, "DEFAULT", false, nullptr, "Y", library, patronId, sublibrary);
}

// ---- C0463 ----

RequestResult RequestC0463::Send(RequestResult &out, const std::string &library,
                                 const std::string &key) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0463Message &m = record_.Msg();
    SetRequestField(m.key_data, 20, key);
    if (Exchange(record_, library, false) == 0) {
        barcode_ = m.barcode;
        borId_ = m.bor_id;
        name_ = m.name;
        title_ = m.title;
        barText_ = m.bar_text;
        picture_ = m.picture_file_name;
        email_ = m.email_address;
    }
    return ResultOf(out, record_);
}

// ---- C0464 ----

bool RequestC0464::PictureExtension(const std::string &extension) {
    static const char *const kAllowed[] = {"jpg", "jpeg", "gif", "bmp", "jif", "dib", "rle"};
    for (const char *allowed : kAllowed)
        if (extension == allowed) return true;
    return false;
}

RequestResult RequestC0464::Store(RequestResult &out, const std::string &library,
                                  const std::string &patronId, const std::string &fileName,
                                  const std::string &extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!lower.empty() && lower[0] == '.') lower.erase(0, 1);
    record_.Reset();
    if (!PictureExtension(lower))
        return SetResult(out, 1, 0, "L", "The picture's extension is not one of a picture");
    FillHeader(record_, "UPDATE", library);
    C0464Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.file_name, 100, fileName);
    SetRequestField(m.extension, 10, lower);
    if (Exchange(record_, library, false) == 0) picture_ = m.picture_file_name;
    return ResultOf(out, record_);
}

RequestResult RequestC0464::Delete(RequestResult &out, const std::string &library,
                                   const std::string &patronId) {
    record_.Reset();
    FillHeader(record_, "DELETE", library);
    C0464Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    Exchange(record_, library, false);
    picture_ = m.picture_file_name;
    return ResultOf(out, record_);
}

// ---- C0468 ----

void RequestC0468Record::Reset() {
    Msg() = {};
    RequestRecordBase::Reset();
}

int RequestC0468Record::Pack() {
    C0468Message &m = Msg();
    PutNumberText(m.f105, 8, NumberText(m.f105));
    return RequestRecordBase::Pack();
}

RequestResult RequestC0468::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &patronId) {
    plain_ = false;
    ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0468Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    Exchange(record_, library, false);
    plain_ = m.spare_22[0] == 'Y';
    return ResultOf(out, record_);
}

RequestResult RequestC0468::New(RequestResult &out, const std::string &library,
                                const std::string &patronId) {
    return Send(out, "NEW", library, patronId);
}

RequestResult RequestC0468::Correct(RequestResult &out, const std::string &library,
                                    const std::string &patronId) {
    return Send(out, "CORRECT", library, patronId);
}
