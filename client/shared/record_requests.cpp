/*
 * Carries out the record requests behind the shared screens, with one long-lived message record
 * per request class serving as both input and reply. A call prepares that record, fills header and
 * key fields, runs Exchange and turns the reply header into the caller's RequestResult. The
 * preparation matters most: reads and deletes start from an empty record, while the storing
 * actions of C0138 and C0131 clear just the old errors and send the fields the caller has edited.
 * The text and print requests copy their reply into a member after a successful Exchange, so a
 * failure leaves the previous value there and callers must check the result first.
 */
#include "client/shared/record_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/shared/request_fields.h"
#include "server/foundation/lst.h"

using RequestFields::ClearErrors;
using RequestFields::SetField;
using RequestFields::SetPrinters;

namespace {

// An information text without its trailing blanks (the rest of the buffer behind the reply).
std::string infoText(const DataBuffer &b) {
    // A reply without a buffer gives an empty text.
    if (b.data == nullptr) return {};
    // The cap keeps the scan within the 50000 characters of the reply field, even if the buffer
    // reports a greater length.
    size_t n = std::min<size_t>(b.length, 50000);
    // Blanks and zero bytes are stripped in any mixture from the end: "AB", a blank and two zeros
    // give "AB", and a buffer of nothing else gives "". Those inside the text stay.
    while (n > 0 && (b.data[n - 1] == ' ' || b.data[n - 1] == '\0'))
        --n;
    return std::string(b.data, n);
}

// Just a capital 'Y' in the first position counts; a blank, zero or "N" reads as not set.
bool flagSet(const char *flag) { return flag[0] == 'Y'; }

} // namespace

// The sequence list is allocated apart from the message, so it has to be released here.
RequestC0138Record::~RequestC0138Record() { LST_Free(&Msg().item_numbers); }

void RequestC0138Record::Blank() {
    // The list must go before the assignment below, which overwrites its pointer and would leak
    // it. Afterwards ids is null again, which is how Send knows that it has to allocate a new
    // list.
    LST_Free(&Msg().item_numbers);
    Msg() = {};
    Reset();
}

// ---- C0138 ----

RequestResult RequestC0138::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int kind,
                                 const int32_t *itemSequences, int32_t count) {
    // A kind outside the list travels with an empty action and is prepared like a storing action,
    // with the caller's fields kept.
    const char *action = kind == kGet       ? "GET"
                         : kind == kNew     ? "NEW"
                         : kind == kReplace ? "REPLACE"
                         : kind == kDelete  ? "DELETE"
                         : kind == kBind    ? "BIND"
                         : kind == kCorrect ? "CORRECT"
                         : kind == kBindInfo ? "BIND-INFO"
                                            : "";
    const bool bind = kind == kBind || kind == kBindInfo;
    // Checked before the record is touched, so a refused bind leaves the caller's fields and the
    // previous list as they were. A count of 400 passes and 401 does not; a null array is accepted
    // only with count 0.
    if (bind && (count < 0 || count > kSequences || (count > 0 && itemSequences == nullptr)))
        return SetResultWithText(out, kItemRequestRefused, 0, "",
                                 "At most 400 items can be bound at once", "");
    C0138Message &m = record_.Msg();
    // Get and Delete need no fields from the caller beyond the key, so leftovers of the item
    // handled before are emptied. The other kinds keep the record, since its fields are what is to
    // be sent, and lose just the errors of the last reply. The reference m stays valid because
    // Blank assigns to the message in place.
    if (kind == kGet || kind == kDelete) {
        // A DELETE keeps the confirmation the caller chose over the blanking.
        char confirm = m.extra_1[0];
        record_.Blank();
        m.extra_1[0] = kind == kDelete ? confirm : '\0';
        m.extra_1[1] = '\0';
    } else {
        ClearErrors(m.header);
    }
    FillHeader(record_, action, library);
    m.bib_link = docNumber;
    // New and both bind kinds name no existing item, so sequence 0 is sent whatever the caller
    // passed.
    m.bib_s = kind == kNew || bind ? 0 : itemSequence;
    if (bind) {
        // The list exists only after a first bind, and Blank removes it again. An existing one is
        // reused, so it must be cleared before filling or the sequences of an earlier bind would
        // be sent too.
        if (m.item_numbers.ids == nullptr) LST_Alloc(&m.item_numbers, 0);
        LST_Clear(&m.item_numbers);
        for (int32_t i = 0; i < count; ++i)
            LST_Put(&m.item_numbers, itemSequences[i]);
        m.no_items = count;
    } else {
        // The list itself may still hold an earlier bind's sequences; the zero count states that
        // none belong to this request.
        m.no_items = 0;
    }
    // Reset before sending, so a failed delete cannot report the dependents of an earlier one. The
    // six single flags are not reset and hold their old values after a failure, so they mean
    // something only when has_dependents is true.
    if (kind == kDelete) has_dependents = false;
    // The flags are taken from the reply only when Exchange returns 0. For example, "Y" in extra_3
    // alone sets has_holds and with it has_dependents, and the caller can then ask the user before
    // calling Delete.
    if (Exchange(record_, library, false) == 0 && kind == kDelete) {
        has_loans = flagSet(m.extra_2);
        has_holds = flagSet(m.extra_3);
        has_photos = flagSet(m.extra_4);
        has_claims = flagSet(m.extra_5);
        has_short_term = flagSet(m.extra_6);
        has_full_slot = flagSet(m.extra_7);
        has_dependents =
            has_loans || has_holds || has_photos || has_claims || has_short_term || has_full_slot;
    }
    // The header is read after the exchange, so error and message text are the reply's. The
    // message text is the reason for building the result here instead of through ResultOf.
    const MessageHeader &h = m.header;
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

RequestResult RequestC0138::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    return Send(out, library, docNumber, itemSequence, kGet);
}
RequestResult RequestC0138::New(RequestResult &out, const std::string &library,
                                int32_t docNumber) {
    return Send(out, library, docNumber, 0, kNew);
}
RequestResult RequestC0138::Replace(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t itemSequence) {
    return Send(out, library, docNumber, itemSequence, kReplace);
}
RequestResult RequestC0138::Correct(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t itemSequence) {
    return Send(out, library, docNumber, itemSequence, kCorrect);
}
RequestResult RequestC0138::CheckDelete(RequestResult &out, const std::string &library,
                                        int32_t docNumber, int32_t itemSequence) {
    // "N" asks for the check. The confirmation goes into the record before Send, which saves its
    // first character, blanks the record and puts it back.
    std::snprintf(delete_confirm, sizeof delete_confirm, "N");
    SetField(record_.Msg().extra_1, 1, delete_confirm);
    return Send(out, library, docNumber, itemSequence, kDelete);
}
RequestResult RequestC0138::Delete(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t itemSequence) {
    // "Y" confirms the deletion, so the caller should have settled the dependents reported by
    // CheckDelete beforehand.
    std::snprintf(delete_confirm, sizeof delete_confirm, "Y");
    SetField(record_.Msg().extra_1, 1, delete_confirm);
    return Send(out, library, docNumber, itemSequence, kDelete);
}
RequestResult RequestC0138::Bind(RequestResult &out, const std::string &library,
                                 int32_t docNumber, const int32_t *itemSequences, int32_t count) {
    return Send(out, library, docNumber, 0, kBind, itemSequences, count);
}
RequestResult RequestC0138::BindInfo(RequestResult &out, const std::string &library,
                                     int32_t docNumber, const int32_t *itemSequences,
                                     int32_t count) {
    return Send(out, library, docNumber, 0, kBindInfo, itemSequences, count);
}

RequestResult RequestC0138::DeleteHistory(RequestResult &out, const std::string &library,
                                          int32_t docNumber, int32_t itemSequence,
                                          int32_t historySequence) {
    // Send has no kind for this action, so the record is blanked and filled here; item fields read
    // earlier are gone afterwards and need a new Get.
    record_.Blank();
    FillHeader(record_, "DELETE-HIS", library);
    C0138Message &m = record_.Msg();
    m.bib_link = docNumber;
    m.bib_s = itemSequence;
    m.extra_10 = historySequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0138::GetOrderInfo(RequestResult &out, const std::string &library,
                                         int32_t docNumber, const std::string &orderNumber) {
    C0138Message &m = record_.Msg();
    // No Blank here: the item being edited stays in the record, and only old errors are removed
    // before the order's data is requested.
    ClearErrors(m.header);
    FillHeader(record_, "G-O-ITEM", library);
    m.bib_link = docNumber;
    // The order number goes into a field of 30 characters.
    SetField(m.ord_a, 30, orderNumber);
    m.no_items = 0;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0131 ----

RequestResult RequestC0131::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence,
                                 int kind) {
    const char *action = kind == kGet       ? "GET"
                         : kind == kNew     ? "NEW"
                         : kind == kReplace ? "REPLACE"
                         : kind == kCreate  ? "CREATE"
                         : kind == kDelete  ? "DELETE"
                         : kind == kCorrect ? "CORRECT"
                         : kind == kGetDup  ? "GET-DUP"
                                            : "";
    // The reference is taken before Blank, which is fine because Blank assigns a new value to the
    // same message object.
    C0131Message &m = record_.Msg();
    // The duplicate read starts from an empty record like the plain one. Delete, unlike in C0138,
    // keeps the fields and clears just the errors.
    if (kind == kGet || kind == kGetDup)
        record_.Blank();
    else
        ClearErrors(m.header);
    FillHeader(record_, action, library);
    m.bib_link = docNumber;
    // New sends 0 for both sequences. Create keeps the copy sequence but sends 0 as the sequence:
    // copy 2, sequence 3 with kCreate travels as 2 and 0.
    m.extra_2 = kind == kNew ? 0 : copySequence;
    m.extra_3 = kind == kNew || kind == kCreate ? 0 : sequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0131::Get(RequestResult &out, const std::string &library, int32_t docNumber,
                                int32_t copySequence, int32_t sequence) {
    return Send(out, library, docNumber, copySequence, sequence, kGet);
}
RequestResult RequestC0131::GetDup(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t copySequence, int32_t sequence) {
    return Send(out, library, docNumber, copySequence, sequence, kGetDup);
}
RequestResult RequestC0131::New(RequestResult &out, const std::string &library, int32_t docNumber) {
    return Send(out, library, docNumber, 0, 0, kNew);
}
RequestResult RequestC0131::Replace(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t copySequence, int32_t sequence) {
    return Send(out, library, docNumber, copySequence, sequence, kReplace);
}
RequestResult RequestC0131::Create(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t copySequence) {
    return Send(out, library, docNumber, copySequence, 0, kCreate);
}
RequestResult RequestC0131::Delete(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t copySequence, int32_t sequence) {
    return Send(out, library, docNumber, copySequence, sequence, kDelete);
}
RequestResult RequestC0131::Correct(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t copySequence, int32_t sequence) {
    return Send(out, library, docNumber, copySequence, sequence, kCorrect);
}

RequestResult RequestC0131::GetFromOrder(RequestResult &out, const std::string &library,
                                         int32_t docNumber, const std::string &orderNumber) {
    C0131Message &m = record_.Msg();
    // The subscription fields already entered stay in the record; blanking here would lose them.
    ClearErrors(m.header);
    FillHeader(record_, "G-O-COPY", library);
    m.bib_link = docNumber;
    SetField(m.ord_a, 30, orderNumber);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0152, C0153, C0169 ----

RequestResult RequestC0152::Call(RequestResult &out, const char *action,
                                 const std::string &library, int32_t docNumber,
                                 int32_t itemSequence, int32_t historySequence) {
    // Reset is enough here, as the three key fields are all set again below, history_sequence
    // included, which is 0 for a plain Send.
    record_.Reset();
    FillHeader(record_, action, library);
    C0152Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.history_sequence = historySequence;
    // info changes only on success; after an error it still holds the text of an earlier item.
    if (Exchange(record_, library, false) == 0)
        info = infoText(m.infodsp);
    return ResultOf(out, record_);
}

RequestResult RequestC0152::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    return Call(out, "", library, docNumber, itemSequence, 0);
}

RequestResult RequestC0152::History(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t itemSequence,
                                    int32_t historySequence) {
    return Call(out, "HISTORY", library, docNumber, itemSequence, historySequence);
}

RequestResult RequestC0153::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t copySequence, int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0153Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.sequence = sequence;
    // As with C0152, a failed request leaves the earlier text in info.
    if (Exchange(record_, library, false) == 0)
        info = infoText(m.infodsp);
    return ResultOf(out, record_);
}

RequestResult RequestC0169::Call(RequestResult &out, const char *action,
                                 const std::string &library, int32_t docNumber, int32_t format) {
    record_.Reset();
    // Format -1 overrides the action, so SendBib and SendDoc send the same request for it.
    FillHeader(record_, format == -1 ? "SIMPLE" : action, library);
    C0169Message &m = record_.Msg();
    m.doc_number = docNumber;
    // Three digits; -1 travels as "-01".
    char digits[8];
    // The range is what fits into three characters, sign included: 7 becomes "007" and -99 stays
    // "-99", while 1000 or -100 would need four and are sent as "000".
    std::snprintf(digits, sizeof digits, "%03d", format >= -99 && format <= 999 ? format : 0);
    SetField(m.format_type, 3, digits);
    if (Exchange(record_, library, false) == 0)
        info = infoText(m.infodsp);
    return ResultOf(out, record_);
}

RequestResult RequestC0169::SendBib(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t format) {
    return Call(out, "BIB", library, docNumber, format);
}

RequestResult RequestC0169::SendDoc(RequestResult &out, const std::string &library,
                                    int32_t docNumber, int32_t format) {
    return Call(out, "DOC", library, docNumber, format);
}

// ---- C0135 ----

RequestResult RequestC0135::Print(RequestResult &out, const std::string &library,
                                  int32_t docNumber, int32_t copySequence, int32_t sequence,
                                  const PrintSelection &selection) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0135Message &m = record_.Msg();
    // The selection supplies both the print number and the printers; SetPrinters fills the printer
    // area from the same selection.
    m.print_id = selection.number;
    SetPrinters(m.print_area, selection);
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.sequence = sequence;
    // The name is copied out of the record, which the next Print resets. After a failure
    // PrintFileName still returns the previous file, so the result must be checked before it is
    // used.
    if (Exchange(record_, library, false) == 0)
        printFile_ = m.printfile;
    return ResultOf(out, record_);
}
