/*
 * Builds the patron requests C0106, C0107, C0121, C0124 and C0125, exchanges them with Server and
 * turns the reply header into a RequestResult. The record is reset or cleared first, then the
 * header and the message fields are filled, and then Exchange sends it and brings the reply back
 * into the same record. Reply values are taken over into the object only when Exchange returns 0,
 * while the result is filled in either case. Record ids are numbers in the messages and 12-digit
 * texts outside, with PatronRecordNumber and PatronRecordId converting between them.
 */
#include "client/requests/patron_requests.h"

#include <charconv>
#include <cstdio>
#include <cstring>

int32_t PatronRecordNumber(const std::string &recordId) {
    size_t begin = recordId.find_first_not_of(' ');
    size_t end = recordId.find_last_not_of(' ');
    // A blank or empty id has no first character, so this test must come before begin and end are
    // used for the pointers.
    if (begin == std::string::npos) return 0;
    int32_t value = 0;
    const char *first = recordId.data() + begin;
    const char *last = recordId.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole trimmed text must be a number: " 000000000042 " gives 42, while "42A", "4 2", a
    // negative number or one beyond 2147483647 gives 0. A caller therefore cannot tell an unusable
    // id from a real 0.
    if (ec != std::errc() || ptr != last || value < 0) return 0;
    return value;
}

std::string PatronRecordId(int32_t number) {
    char text[16];
    // 42 becomes "000000000042". An int32_t has at most ten digits, so the twelve characters and
    // the terminator fit in text.
    std::snprintf(text, sizeof text, "%012d", number < 0 ? 0 : number);
    return text;
}

// ---- C0107 ----

RequestResult RequestC0107::Send(RequestResult &out, const std::string &library, char filter,
                                 const std::string &key) {
    // Cleared before the exchange, so a failed search reports no rows even if rows_ still holds
    // those of an earlier one.
    rowCount_ = 0;
    // The action is copied into a string of its own because it lies in the very header that
    // FillHeader is given to fill.
    FillHeader(record_, std::string(record_.Header().action).c_str(), library);
    C0107Message &m = record_.Msg();
    SetRequestField(m.alpha, 1, "L");
    SetRequestField(m.list_start, 20, key);
    SetRequestField(m.bor_filter, 1, std::string(1, filter));
    if (Exchange(record_, library, false) == 0) {
        // The search terms are remembered only after a successful exchange, so a failed one leaves
        // those of the last good search.
        filter_ = filter;
        key_ = key.substr(0, 2000);
        library_ = library.substr(0, 5);
        // Read back from the record after the exchange; trailing blanks must go, or the comparison
        // with "NAME-X" would miss.
        std::string action = m.header.action;
        while (!action.empty() && action.back() == ' ')
            action.pop_back();
        // A continued name search goes on as a name search.
        if (action == "NAME-X") {
            action = "NAME";
            SetRequestField(m.header.action, IFC_W_ACTION, action);
        }
        action_ = action;
        // Only the flag of the current mode follows the reply; the other keeps its value.
        int more = m.have_more[0] == 'Y' ? 1 : 0;
        if (full_ != 0)
            fullMore_ = more;
        else
            briefMore_ = more;
        rowCount_ = SplitListField(m.dsp, m.no_lines, rows_, kRows);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0107::Find(RequestResult &out, const char *word,
                                 const std::string &library, char filter,
                                 const std::string &key, int full) {
    // Reset has to come before the action is set, because Send takes the action from the record's
    // header.
    record_.Reset();
    // Starting values until a reply arrives: the full list counts as having more, the brief list
    // only when a key was given. Send then overwrites the one that belongs to the mode.
    fullMore_ = 1;
    briefMore_ = key.empty() ? 0 : 1;
    std::string action = word;
    // The brief form is asked for by a suffix: "IDENT" with full 0 goes out as "IDENT-B", with any
    // other value as "IDENT".
    if (full == 0) {
        action += "-B";
        full_ = 0;
    } else {
        full_ = 1;
    }
    SetRequestField(record_.Header().action, IFC_W_ACTION, action);
    return Send(out, library, filter, key);
}

// This function and the other FindBy functions differ only in the action word they give to Find.
RequestResult RequestC0107::FindByIdent(RequestResult &out, const std::string &library,
                                        char filter, const std::string &key, int full) {
    return Find(out, "IDENT", library, filter, key, full);
}
RequestResult RequestC0107::FindByRIdent(RequestResult &out, const std::string &library,
                                         char filter, const std::string &key, int full) {
    return Find(out, "RIDENT", library, filter, key, full);
}
RequestResult RequestC0107::FindByBarcode(RequestResult &out, const std::string &library,
                                          char filter, const std::string &key, int full) {
    return Find(out, "BARCODE", library, filter, key, full);
}
RequestResult RequestC0107::FindByRBarcode(RequestResult &out, const std::string &library,
                                           char filter, const std::string &key, int full) {
    return Find(out, "RBARCODE", library, filter, key, full);
}
RequestResult RequestC0107::FindByName(RequestResult &out, const std::string &library,
                                       char filter, const std::string &key, int full) {
    return Find(out, "NAME", library, filter, key, full);
}
RequestResult RequestC0107::FindByRName(RequestResult &out, const std::string &library,
                                        char filter, const std::string &key, int full) {
    return Find(out, "RNAME", library, filter, key, full);
}
RequestResult RequestC0107::FindByNameX(RequestResult &out, const std::string &library,
                                        char filter, const std::string &key, int full) {
    return Find(out, "NAME-X", library, filter, key, full);
}
RequestResult RequestC0107::FindByRNameX(RequestResult &out, const std::string &library,
                                         char filter, const std::string &key, int full) {
    return Find(out, "RNAME-X", library, filter, key, full);
}

// ---- C0121 ----

RequestResult RequestC0121::Send(RequestResult &out, const std::string &library,
                                 const std::string &recordId, int type) {
    static const char *const words[] = {"GET", "NEW", "REPLACE", "DELETE", "CORRECT"};
    // type counts from 1, so 3 gives "REPLACE". A type outside 1 to 5 gives an empty action, and
    // the request is still sent.
    const char *word = type >= 1 && type <= 5 ? words[type - 1] : "";
    // GET and DELETE need nothing but the id and start from a blank record. The other types send
    // the fields already in the record, so only the errors of the last reply are cleared.
    if (type == 1 || type == 4)
        record_.Blank();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0121Message &m = record_.Msg();
    m.f001 = PatronRecordNumber(recordId);
    if (type == 4) {
        // Cleared before the exchange, so a failed call does not leave any_ set from an earlier
        // one. The four separate flags change only on success.
        any_ = false;
        // CheckDelete sets "N" and Delete sets "Y" before calling Send with type 4; a direct call
        // with type 4 uses the mode set last.
        SetRequestField(m.extra_5, 1, deleteMode_);
    }
    if (Exchange(record_, library, false) == 0 && type == 4) {
        hasCash_ = m.extra_1[0] == 'Y';
        routingLeader_ = m.extra_2[0] == 'Y';
        hasLoans_ = m.extra_3[0] == 'Y';
        hasRequests_ = m.extra_4[0] == 'Y';
        any_ = hasCash_ || routingLeader_ || hasLoans_ || hasRequests_;
    }
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha,
                             h.error_text, h.message_text);
}

RequestResult RequestC0121::CheckDelete(RequestResult &out, const std::string &library,
                                        const std::string &recordId) {
    deleteMode_ = "N";
    return Send(out, library, recordId, 4);
}

RequestResult RequestC0121::Delete(RequestResult &out, const std::string &library,
                                   const std::string &recordId) {
    deleteMode_ = "Y";
    return Send(out, library, recordId, 4);
}

// ---- C0124 ----

RequestResult RequestC0124::Send(RequestResult &out, const std::string &library,
                                 const std::string &recordId) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0124Message &m = record_.Msg();
    m.id = PatronRecordNumber(recordId);
    // Rows and count change only on success, so after a failed call they are still those of the
    // earlier reply; look at the result before using them.
    if (Exchange(record_, library, false) == 0)
        rowCount_ = SplitListField(m.dsp, m.no_lines, rows_, kRows);
    return ResultOf(out, record_);
}

// ---- C0125 ----

RequestResult RequestC0125::Send(RequestResult &out, const std::string &library,
                                 const std::string &recordId, int32_t sequence, int type) {
    // The order differs from the list in RequestC0121: here CORRECT is 4 and DELETE is 5, so type
    // numbers cannot be carried over between the two.
    static const char *const words[] = {"GET", "NEW", "REPLACE", "CORRECT", "DELETE"};
    const char *word = type >= 1 && type <= 5 ? words[type - 1] : "";
    if (type == 1 || type == 5)
        record_.Blank();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0125Message &m = record_.Msg();
    m.bor_link = PatronRecordNumber(recordId);
    m.extra_2 = sequence;
    if (Exchange(record_, library, false) == 0) {
        // Link and sequence are read back from the record, so the object holds the values of the
        // reply rather than the arguments.
        recordId_ = PatronRecordId(m.bor_link);
        sequence_ = m.extra_2;
    }
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha,
                             h.error_text, h.message_text);
}

// ---- C0106 ----

RequestResult RequestC0106::CheckId(RequestResult &out, const std::string &library,
                                    const std::string &key) {
    record_.Reset();
    FillHeader(record_, "ID", library);
    SetRequestField(record_.Msg().key, 20, key);
    // On failure recordId_ keeps the id of the last successful check, so the result has to be
    // looked at first.
    if (Exchange(record_, library, false) == 0) recordId_ = PatronRecordId(record_.Msg().id);
    return ResultOf(out, record_);
}

RequestResult RequestC0106::Verify(RequestResult &out, const std::string &library,
                                   const std::string &recordId,
                                   const std::string &verification) {
    record_.Reset();
    FillHeader(record_, "VERIFY", library);
    C0106Message &m = record_.Msg();
    m.id = PatronRecordNumber(recordId);
    SetRequestField(m.verification, 15, verification);
    // The return value is not needed: no reply field is kept, and ResultOf takes the outcome from
    // the record.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}
