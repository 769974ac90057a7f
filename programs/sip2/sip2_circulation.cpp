// The SIP2 messages that ask Server about patrons and items: patron status (23), block patron
// (01), patron enable (25), patron information (63) through C1301; check-out (11), check-in
// (09) and renew (29) through C1302, renew all (65) through C1304; hold (15) through C1305 and
// item information (17) through C1303. Every handler reads its fixed fields, then its
// variable fields in message order (the field reader only searches forward), makes one
// Server call with the request's AO, and writes its answer from the record whatever the
// outcome: after a failed call the record holds what was sent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "programs/sip2/sip2.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"

namespace {

// The array reference lets the compiler deduce N, so a value that is too long is cut to N - 1
// characters and the target still ends in a zero. A plain pointer as target does not compile.
// Copying stops at a zero character inside value.
template <size_t N> void put(char (&target)[N], const std::string &value) {
    std::snprintf(target, N, "%s", value.c_str());
}

// A cursor over a message: fixed fields by width (as they stand), variable fields by code.
struct Reader {
    // Points into the message buffer, which is the same buffer the answer is written to. A handler
    // must therefore take its last field before it constructs an Answer; the strings returned here
    // are copies and outlive that.
    const char *cursor;
    int32_t remaining;
    Reader(const char *buffer, int32_t length) : cursor(buffer), remaining(length) {}
    // With fewer characters left than asked for, returns what there is: width 18 with 10 remaining
    // gives 10 characters and leaves the cursor at the end. Blanks are kept, so flags and dates
    // reach the record as sent.
    std::string fixed(int width) {
        int32_t n = width < remaining ? width : remaining;
        std::string s(cursor, static_cast<size_t>(n));
        cursor += n;
        remaining -= n;
        return s;
    }
    // An absent field and an empty one both come back as an empty string. When the code is not
    // found the cursor stays where it was, so an absent optional field costs nothing to the fields
    // read after it.
    std::string field(const char *code) {
        std::string value;
        SIP2_ReadField(code, cursor, remaining, value);
        return value;
    }
};

// Text padded with blanks or cut to width.
std::string width(std::string text, size_t n) {
    // Keeps fixed positions aligned: with n = 3, "en" becomes "en " and "engl" becomes "eng".
    text.resize(n, ' ');
    return text;
}

// Four digits of a count (9999 at most, 0 below 0).
std::string digits4(long n) {
    char out[8];
    std::snprintf(out, sizeof out, "%04ld", n < 0 ? 0 : n > 9999 ? 9999 : n);
    return out;
}

// The answer's growing text, written into the message buffer at the end.
struct Answer {
    char *buffer;
    // A reference to the caller's own length, so raw(), field() and direct SIP2_MultiField calls
    // on the same buffer and length can be mixed freely and always append at the current end.
    int32_t &length;
    // Construction resets the length to 0 and writes the two-digit response id over the request,
    // whose text is gone from then on.
    Answer(char *b, int32_t &n, int responseId) : buffer(b), length(n) {
        char id[8];
        std::snprintf(id, sizeof id, "%02d", responseId % 100);
        length = 0;
        raw(id);
    }
    void raw(const std::string &text) {
        size_t n = text.size();
        // Text that does not fit is cut at SIP2_DATA, unlike field(), where SIP2_AddField drops a
        // field whole when it has no room. The closing zero can land at index SIP2_DATA, so the
        // buffer must hold one character more than that.
        if (length + static_cast<int32_t>(n) > SIP2_DATA) n = static_cast<size_t>(SIP2_DATA - length);
        std::memcpy(buffer + length, text.data(), n);
        length += static_cast<int32_t>(n);
        buffer[length] = 0;
    }
    void field(const char *code, const std::string &value, int w = 0) {
        SIP2_AddField(code, value.c_str(), w, buffer, length);
    }
    // For optional fields: an empty value leaves the code out, where field() would still write the
    // code and its delimiter, padded to w when w is given.
    void fieldIf(const char *code, const std::string &value, int w = 0) {
        if (!value.empty()) field(code, value, w);
    }
};

// The list lines of a reply's data area; with heading, the first line (the column heads of
// a list, no entry) is left out.
std::vector<std::string> lines(const DataBuffer &area, bool heading = false) {
    // An area without data or with no positive length gives an empty list. The entries are strings
    // of their own, so the area may be freed once this has returned.
    std::vector<std::string> list;
    if (area.data != nullptr && area.length > 0)
        SIP2_VembaLines(area.data, static_cast<int32_t>(area.length), list, heading);
    return list;
}

// The Server call step: the record written on Kiosk's side, the call, the reply read back
// into the record. A failed call leaves the Common text in screen and its result; an error
// reply puts its text in screen and, unless its code is 20 (a note for the patron) and the
// handler takes 20 as a success, writes the error line and returns the code.
template <class M>
int callServer(M &record, int messageId, bool noteIsError, int (*write)(int32_t &, char *&, M *, int),
               int (*read)(int32_t &, char *&, M *, int), std::string &screen) {
    // The call's own buffer: another machine's message runs while this one waits for Server.
    std::vector<char> buffer(static_cast<size_t>(SIP2_SERVER_BUFFER), 0);
    char *data = buffer.data();
    // The codecs take their position by reference and may move it, so out and in are throwaway
    // copies while data keeps the start of the buffer for the call and for reading the reply.
    char *out = data;
    int32_t n = 0;
    int rc = write(n, out, &record, 1);
    if (rc != 0) {
        // The size of the write error, whichever its sign, is the message number in Common: both
        // -7 and 7 look up text 7. The code itself is returned with its sign.
        screen = MSG_Text("Common", rc < 0 ? -rc : rc);
        return rc;
    }
    rc = SIP2_CallServer(data, n, screen);
    // Leaves before the read, so the record is not overwritten from a buffer that holds no reply.
    if (rc != 0) return rc;
    char *in = data;
    read(n, in, &record, 1);
    if (record.header.error_code == 0) return 0;
    screen = STR_TrimEnd(record.header.error_text);
    // Block patron passes noteIsError as true, so code 20 is logged and returned there. The other
    // handlers pass false: the patron still sees the note through screen, but the result is 0 and
    // no error line is written.
    if (record.header.error_code == 20 && !noteIsError) return 0;
    DBA_ErrorLog(record.header, messageId);
    return record.header.error_code;
}

// The screen message of the item answers: the call step's text as one field, else one field
// per piece of each list line.
void screenFields(Answer &a, const std::string &screen, const DataBuffer &area) {
    if (!screen.empty()) {
        a.field("AF", screen);
        return;
    }
    SIP2_MultiField("AF", lines(area), a.buffer, a.length, true);
}

// ---- Patron messages ----

// The patron answer's values taken from a C1301 reply.
struct PatronAnswer {
    std::string status, name, currency, amount, screen;
    bool valid = false, passwordValid = false;
};

// Works on a good reply and on a failed call alike, since it looks only at the record and at the
// text the call step left in screen.
PatronAnswer fromReply(const C1301Message &m, const std::string &screen) {
    PatronAnswer p;
    // Exactly 14 characters, because the language and the date follow at fixed positions: a short
    // status is padded with blanks.
    p.status = width(m.patron_status, 14);
    p.name = STR_TrimEnd(m.patron_name);
    p.valid = m.patron_number != 0;
    // Needs a known patron as well as a control id other than 115, so CQ cannot be Y while BL is
    // N. Patron information also uses this value to decide whether the address, e-mail and phone
    // go out.
    p.passwordValid = p.valid && m.header.error_control_id != 115;
    p.currency = STR_TrimEnd(m.currency_type);
    p.amount = STR_TrimEnd(m.fee_amount);
    // Text from the call step takes precedence; the record's own screen message is used only when
    // there is none.
    p.screen = !screen.empty() ? screen : STR_TrimEnd(m.screen_message);
    return p;
}

// The answer 24 (with the fee fields) or 26 (without).
void writePatronStatus(const PatronAnswer &p, int responseId, const std::string &language,
                       const std::string &institution, const std::string &patron, char *buffer,
                       int32_t &length) {
    Answer a(buffer, length, responseId);
    a.raw(p.status);
    a.raw(width(language, 3));
    a.raw(SIP2_Now());
    a.field("AO", institution);
    a.field("AA", patron);
    a.field("AE", p.name);
    a.field("BL", p.valid ? "Y" : "N", 1);
    a.field("CQ", p.passwordValid ? "Y" : "N", 1);
    // Block patron and patron status are both answered with 24 and get the currency and amount;
    // patron enable is answered with 26 and skips them.
    if (responseId % 100 == 24) {
        a.field("BH", p.currency, 3);
        a.field("BV", p.amount);
    }
    a.field("AF", p.screen);
}

// Owns the message of one C1301 request. The destructor overwrites the password and frees the list
// area on every way out, so an answer that uses item_lines must be written while the record is
// still in scope.
struct C1301Record {
    std::unique_ptr<C1301Message> m = std::make_unique<C1301Message>();
    C1301Record(const char *institution, const char *action) {
        // Initialisation comes first; the header and the action are then set on top of it, and the
        // handler fills in the request's values last.
        IFC_IniC1301(m.get());
        DBA_Prepare(m->header, "C1301", institution);
        put(m->header.action, action);
    }
    ~C1301Record() {
        std::memset(m->patron_password, 0, sizeof m->patron_password);
        MEM_DataFree(&m->item_lines);
    }
};

} // namespace

int SIP2_PatronStatus(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    std::string language = r.fixed(3);
    r.fixed(18);
    // The initialisers of one declaration run from left to right, so AO is read before AA. Putting
    // these calls in one function call's argument list would lose that order, and with it fields,
    // as the cursor does not go back.
    std::string institution = r.field("AO"), patron = r.field("AA");
    // The value is not used, but reading it moves the cursor past it. Otherwise the search for AD,
    // which matches the two letters anywhere in the remaining text, could stop inside the AC
    // value.
    r.field("AC");
    std::string pin = r.field("AD");

    C1301Record rec(institution.c_str(), "");
    put(rec.m->header.con_lng, SIP2_Language(language.c_str()));
    put(rec.m->patron_id, patron);
    put(rec.m->patron_password, pin);
    // Must come after the copy into the record: the string keeps its size but now begins with a
    // zero, so a later put() would copy an empty PIN.
    std::fill(pin.begin(), pin.end(), '\0');
    std::string screen;
    int rc = callServer(*rec.m, 23, false, IFC_PutC1301, IFC_GetC1301, screen);
    // Runs whatever rc is, so the machine gets a complete answer even when the call failed; rc
    // only goes back to the dispatcher.
    writePatronStatus(fromReply(*rec.m, screen), responseId, language, institution, patron, buffer,
                      length);
    return rc;
}

int SIP2_BlockPatron(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    std::string retained = r.fixed(1);
    r.fixed(18);
    std::string institution = r.field("AO"), reason = r.field("AL"), patron = r.field("AA");
    r.field("AC");

    C1301Record rec(institution.c_str(), "BLOCK");
    put(rec.m->patron_id, patron);
    // The standard text stands in only when the card was kept and AL is empty. A reason sent by
    // the machine wins, and with neither the block message stays empty.
    if (reason.empty() && retained == "Y") reason = MSG_Text("C13", 200);
    put(rec.m->block_message, reason);
    std::string screen;
    int rc = callServer(*rec.m, 1, true, IFC_PutC1301, IFC_GetC1301, screen);
    // Request 01 carries no language, so three blanks fill that fixed position in the answer.
    writePatronStatus(fromReply(*rec.m, screen), responseId, "   ", institution, patron, buffer,
                      length);
    return rc;
}

int SIP2_PatronEnable(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    r.fixed(18);
    std::string institution = r.field("AO"), patron = r.field("AA");
    r.field("AC");
    std::string pin = r.field("AD");

    // Differs from patron status in the action and in the missing language; the rest of the way
    // through the call and the answer is shared.
    C1301Record rec(institution.c_str(), "ENABLE");
    put(rec.m->patron_id, patron);
    put(rec.m->patron_password, pin);
    std::fill(pin.begin(), pin.end(), '\0');
    std::string screen;
    int rc = callServer(*rec.m, 25, false, IFC_PutC1301, IFC_GetC1301, screen);
    writePatronStatus(fromReply(*rec.m, screen), responseId, "   ", institution, patron, buffer,
                      length);
    return rc;
}

int SIP2_PatronInformation(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    // Summary positions 1 to 7: the action asked of Server and the field of its list lines.
    static const struct {
        // The order of the rows is the order of the summary positions, so a row may not be moved
        // on its own. FINE and FEE both list their lines under AV.
        const char *action, *code;
    } kSummary[] = {{"HOLD", "AS"},   {"OVERDUE", "AT"}, {"LOAN", "AU"}, {"FINE", "AV"},
                    {"RECALL", "BU"}, {"UNAVAIL", "CD"}, {"FEE", "AV"}};
    Reader r(buffer, length);
    r.fixed(2);
    std::string language = r.fixed(3);
    r.fixed(18);
    std::string summary = r.fixed(10);
    std::string institution = r.field("AO"), patron = r.field("AA");
    r.field("AC");
    std::string pin = r.field("AD");
    // An absent or empty BP or BQ becomes 0, as atol gives 0 for text without a number.
    long first = std::atol(r.field("BP").c_str());
    long last = std::atol(r.field("BQ").c_str());

    const char *action = "", *code = nullptr;
    // One request asks for one list: the first Y wins and later ones are ignored. With Y in
    // positions 3 and 5 the action is LOAN and the code AU. Positions 8 to 10 are not looked at,
    // and without a Y the action stays empty and no list is sent.
    for (size_t i = 0; i < 7 && i < summary.size(); ++i)
        if (summary[i] == 'Y') {
            action = kSummary[i].action;
            code = kSummary[i].code;
            break;
        }
    C1301Record rec(institution.c_str(), action);
    C1301Message &m = *rec.m;
    put(m.header.con_lng, SIP2_Language(language.c_str()));
    put(m.patron_id, patron);
    put(m.patron_password, pin);
    std::fill(pin.begin(), pin.end(), '\0');
    m.start_item = static_cast<int32_t>(first);
    // Both ends count: BP 11 and BQ 20 ask for 20 - 11 + 1 = 10 items starting at 11. An absent
    // BQ, or one below BP, gives a count of 0.
    m.item_count = last != 0 && last >= first ? static_cast<int32_t>(last - first + 1) : 0;
    std::string screen;
    int rc = callServer(m, 63, false, IFC_PutC1301, IFC_GetC1301, screen);
    PatronAnswer p = fromReply(m, screen);

    Answer a(buffer, length, responseId);
    a.raw(p.status);
    a.raw(width(language, 3));
    a.raw(SIP2_Now());
    // Six counts of four digits each, in positions the machine reads by place, so neither their
    // order nor their width may change. They are sent whichever list was asked for.
    for (long count : {m.hold_items_count, m.overdue_items_count, m.charged_items_count,
                       m.fine_items_count, m.recall_items_count, m.unavailable_holds_count})
        a.raw(digits4(count));
    a.field("AO", institution);
    a.field("AA", patron);
    a.field("AE", p.name);
    a.field("BZ", digits4(m.hold_items_limit), 4);
    a.field("CA", "0000", 4);
    a.field("CB", digits4(m.charged_items_limit), 4);
    a.field("BL", p.valid ? "Y" : "N", 1);
    a.field("CQ", p.passwordValid ? "Y" : "N", 1);
    a.field("BH", p.currency, 3);
    a.field("BV", p.amount);
    a.field("CC", STR_TrimEnd(m.fee_limit));
    // Personal data only to a machine that gave the patron's right PIN.
    if (p.passwordValid) {
        a.fieldIf("BD", STR_TrimEnd(m.home_address));
        a.fieldIf("BE", STR_TrimEnd(m.email_address));
        a.fieldIf("BF", STR_TrimEnd(m.home_phone));
    }
    a.field("AF", p.screen);
    // The column heads are dropped and each line stays one field, with any "##" left in it. The
    // list comes last, so when space runs out its entries are lost rather than the fields before
    // it. It reads item_lines, which rec frees on return.
    if (code != nullptr) SIP2_MultiField(code, lines(m.item_lines, true), buffer, length, false);
    return rc;
}

// ---- Check-out, check-in, renew, renew all ----

namespace {

// The C1302 counterpart of C1301Record, shared by check-out, check-in and renew: it clears the
// password and frees info_lines when the handler returns.
struct C1302Record {
    std::unique_ptr<C1302Message> m = std::make_unique<C1302Message>();
    C1302Record(const char *institution, const char *action) {
        IFC_IniC1302(m.get());
        DBA_Prepare(m->header, "C1302", institution);
        put(m->header.action, action);
        put(m->transaction_date, SIP2_Now());
    }
    ~C1302Record() {
        std::memset(m->patron_password, 0, sizeof m->patron_password);
        MEM_DataFree(&m->info_lines);
    }
};

// Always one character, as it fills a fixed position: an empty or blank value becomes N, anything
// else gives its first character.
std::string flag(const char *value) { return value[0] != 0 && value[0] != ' ' ? std::string(1, value[0]) : "N"; }

// Always 18 characters: the record's date padded or cut to that width, or the current time when it
// is blank, as after a request that sent 18 blanks.
std::string dateOr(const char *value) {
    return !STR_TrimEnd(value).empty() ? width(value, 18) : SIP2_Now();
}

// The answer 12 or 30 from the record.
void writeLoan(const C1302Message &m, int responseId, const std::string &institution,
               const std::string &patron, const std::string &screen, char *buffer, int32_t &length) {
    Answer a(buffer, length, responseId);
    // The ok text becomes a single digit, since one position is reserved for it: "1" gives 1, and
    // an empty text gives 0.
    a.raw(std::to_string(std::atoi(m.ok) % 10));
    a.raw(flag(m.renewal_ok) + flag(m.magnetic_media) + flag(m.desensitize));
    a.raw(dateOr(m.transaction_date));
    a.field("AO", institution);
    a.field("AA", patron);
    // The institution and patron are echoed from the request, while the item id, title and due
    // date come from the record and so show what the reply put there.
    a.field("AB", STR_TrimEnd(m.item_id));
    a.field("AJ", STR_TrimEnd(m.title));
    a.field("AH", STR_TrimEnd(m.due_date));
    a.fieldIf("BT", STR_TrimEnd(m.fee_type), 2);
    a.fieldIf("BH", STR_TrimEnd(m.currency_type), 3);
    a.fieldIf("BV", STR_TrimEnd(m.fee_amount));
    a.fieldIf("CK", STR_TrimEnd(m.media_type), 3);
    screenFields(a, screen, m.info_lines);
}

} // namespace

int SIP2_Checkout(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    // Widths 1, 1, 18 and 18 in message order. The dispatcher has already refused a message
    // shorter than these 38 characters plus the id, so the two widths tables must change together.
    std::string policy = r.fixed(1), noBlock = r.fixed(1), date = r.fixed(18), due = r.fixed(18);
    std::string institution = r.field("AO"), patron = r.field("AA"), item = r.field("AB");
    r.field("AC");
    std::string pin = r.field("AD"), cancel = r.field("BI");

    C1302Record rec(institution.c_str(), "LOAN");
    C1302Message &m = *rec.m;
    put(m.patron_id, patron);
    put(m.patron_password, pin);
    std::fill(pin.begin(), pin.end(), '\0');
    put(m.item_id, item);
    put(m.cancel, cancel);
    put(m.no_block, noBlock);
    put(m.renewal_policy, policy);
    put(m.transaction_date, date);
    put(m.nb_due_date, due);
    std::string screen;
    int rc = callServer(m, 11, false, IFC_PutC1302, IFC_GetC1302, screen);
    writeLoan(m, responseId, institution, patron, screen, buffer, length);
    return rc;
}

int SIP2_Checkin(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    std::string noBlock = r.fixed(1), date = r.fixed(18), returned = r.fixed(18);
    // This message has AP ahead of AO; reading AO first would carry the cursor past the location
    // and leave it empty.
    std::string location = r.field("AP"), institution = r.field("AO"), item = r.field("AB");
    r.field("AC");
    std::string cancel = r.field("BI");

    C1302Record rec(institution.c_str(), "RETURN");
    C1302Message &m = *rec.m;
    put(m.item_id, item);
    put(m.current_location, location);
    put(m.cancel, cancel);
    put(m.no_block, noBlock);
    put(m.transaction_date, date);
    put(m.return_date, returned);
    std::string screen;
    int rc = callServer(m, 9, false, IFC_PutC1302, IFC_GetC1302, screen);

    // Written here and not through writeLoan because the flags after ok are different ones, and
    // the patron is not in the request: AA is sent only when the record names one.
    Answer a(buffer, length, responseId);
    a.raw(std::to_string(std::atoi(m.ok) % 10));
    a.raw(flag(m.resensitize) + flag(m.magnetic_media) + flag(m.alert));
    a.raw(dateOr(m.transaction_date));
    a.field("AO", institution);
    a.field("AB", STR_TrimEnd(m.item_id));
    a.field("AQ", STR_TrimEnd(m.permanent_location));
    a.fieldIf("AJ", STR_TrimEnd(m.title));
    a.fieldIf("AA", STR_TrimEnd(m.patron_id));
    a.fieldIf("CK", STR_TrimEnd(m.media_type), 3);
    screenFields(a, screen, m.info_lines);
    return rc;
}

int SIP2_Renew(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    std::string thirdParty = r.fixed(1), noBlock = r.fixed(1), date = r.fixed(18), due = r.fixed(18);
    std::string institution = r.field("AO"), patron = r.field("AA");
    // Here the PIN comes before the item, the reverse of check-out, so the order of reads cannot
    // be copied from one handler to the other.
    std::string pin = r.field("AD");
    std::string item = r.field("AB"), title = r.field("AJ");
    r.field("AC");

    C1302Record rec(institution.c_str(), "RENEW");
    C1302Message &m = *rec.m;
    put(m.patron_id, patron);
    put(m.patron_password, pin);
    std::fill(pin.begin(), pin.end(), '\0');
    put(m.item_id, item);
    // The title is passed on beside the item id, either of which may be empty when the machine
    // sent only the other.
    put(m.title, title);
    put(m.no_block, noBlock);
    put(m.third_party_allowed, thirdParty);
    put(m.transaction_date, date);
    put(m.nb_due_date, due);
    std::string screen;
    int rc = callServer(m, 29, false, IFC_PutC1302, IFC_GetC1302, screen);
    writeLoan(m, responseId, institution, patron, screen, buffer, length);
    return rc;
}

int SIP2_RenewAll(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    std::string date = r.fixed(18);
    std::string institution = r.field("AO"), patron = r.field("AA");
    std::string pin = r.field("AD");
    r.field("AC");

    // No record type guards this message: the password and its three list areas are cleaned up by
    // hand below, so an early return added in between would leak the areas.
    auto m = std::make_unique<C1304Message>();
    IFC_IniC1304(m.get());
    DBA_Prepare(m->header, "C1304", institution.c_str());
    put(m->patron_id, patron);
    put(m->patron_password, pin);
    std::fill(pin.begin(), pin.end(), '\0');
    std::string screen;
    int rc = callServer(*m, 65, false, IFC_PutC1304, IFC_GetC1304, screen);
    std::memset(m->patron_password, 0, sizeof m->patron_password);

    std::vector<std::string> renewed, unrenewed;
    // A count of 0 leaves the list empty even if the area has lines; otherwise its heading line is
    // dropped, so that it is neither counted nor sent.
    if (m->renewed_count != 0) renewed = lines(m->renewed_items, true);
    if (m->unrenewed_count != 0) unrenewed = lines(m->unrenewed_items, true);
    Answer a(buffer, length, responseId);
    a.raw(m->renewed_count != 0 ? "1" : "0");
    // The number of lines wins over the record's count, so the figure agrees with the list: a
    // count of 5 with 3 lines gives 0003, and a count of 5 without lines gives 0005.
    a.raw(digits4(renewed.empty() ? m->renewed_count : static_cast<long>(renewed.size())));
    a.raw(digits4(unrenewed.empty() ? m->unrenewed_count : static_cast<long>(unrenewed.size())));
    // The request's own date goes back, not the current time.
    a.raw(width(date, 18));
    a.field("AO", institution);
    SIP2_MultiField("BM", renewed, buffer, length, true);
    SIP2_MultiField("BN", unrenewed, buffer, length, true);
    screenFields(a, screen, m->info_lines);
    MEM_DataFree(&m->info_lines);
    MEM_DataFree(&m->renewed_items);
    MEM_DataFree(&m->unrenewed_items);
    return rc;
}

// ---- Hold and item information ----

int SIP2_Hold(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    std::string mode = r.fixed(1), date = r.fixed(18);
    std::string expiration = r.field("BW"), pickup = r.field("BS"), type = r.field("BY");
    std::string institution = r.field("AO"), patron = r.field("AA");
    std::string pin = r.field("AD");
    std::string item = r.field("AB"), title = r.field("AJ");
    r.field("AC");

    auto m = std::make_unique<C1305Message>();
    IFC_IniC1305(m.get());
    DBA_Prepare(m->header, "C1305", institution.c_str());
    // The sign picks the action: + is NEW, - is DELETE, * is MODIFY. Any other character sends an
    // empty action and leaves the decision to Server.
    put(m->header.action, mode == "+" ? "NEW" : mode == "-" ? "DELETE" : mode == "*" ? "MODIFY" : "");
    put(m->patron_id, patron);
    put(m->patron_password, pin);
    std::fill(pin.begin(), pin.end(), '\0');
    put(m->hold_type, type);
    put(m->item_id, item);
    put(m->title, title);
    put(m->expiration_date, expiration);
    put(m->pickup_location, pickup);
    std::string screen;
    int rc = callServer(*m, 15, false, IFC_PutC1305, IFC_GetC1305, screen);
    std::memset(m->patron_password, 0, sizeof m->patron_password);

    Answer a(buffer, length, responseId);
    a.raw(std::to_string(std::atoi(m->ok) % 10));
    // An empty value becomes a blank and not N, which is why flag() is not used here.
    a.raw(m->available[0] != 0 ? std::string(1, m->available[0]) : " ");
    a.raw(dateOr(m->transaction_date));
    // The width forces 18 characters, so a hold without an expiration date still sends BW, filled
    // with blanks.
    a.field("BW", STR_TrimEnd(m->expiration_date), 18);
    a.field("BR", STR_TrimEnd(m->queue_position));
    a.field("BS", STR_TrimEnd(m->pickup_location));
    a.field("AO", institution);
    a.field("AA", patron);
    a.field("AB", STR_TrimEnd(m->item_id));
    a.field("AJ", STR_TrimEnd(m->title));
    screenFields(a, screen, m->info_lines);
    MEM_DataFree(&m->info_lines);
    return rc;
}

int SIP2_ItemInformation(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    r.fixed(18);
    std::string institution = r.field("AO"), item = r.field("AB");
    r.field("AC");

    auto m = std::make_unique<C1303Message>();
    IFC_IniC1303(m.get());
    DBA_Prepare(m->header, "C1303", institution.c_str());
    put(m->header.action, "INFO");
    put(m->item_id, item);
    std::string screen;
    int rc = callServer(*m, 17, false, IFC_PutC1303, IFC_GetC1303, screen);

    // Two digits for a fixed position: 3 gives 03, 103 gives 03 and a negative number gives 00.
    auto two = [](long n) {
        char out[8];
        std::snprintf(out, sizeof out, "%02ld", n < 0 ? 0 : n % 100);
        return std::string(out);
    };
    Answer a(buffer, length, responseId);
    // A status of 0 is sent as 01, and so is a fee type of 0 below, while a security marker of 0
    // stays 00.
    a.raw(two(m->circulation_status != 0 ? m->circulation_status : 1));
    a.raw(two(m->security_marker));
    a.raw(two(m->fee_type != 0 ? m->fee_type : 1));
    a.raw(SIP2_Now());
    std::string id = STR_TrimEnd(m->item_id);
    // Falls back to the id the machine asked about, so AB is not empty when the record has none
    // but the request did.
    a.field("AB", !id.empty() ? id : item);
    std::string title = STR_TrimEnd(m->title);
    // AJ always has text: a question mark stands for an unknown title.
    a.field("AJ", !title.empty() ? title : "?");
    a.field("CF", digits4(m->hold_queue_length));
    a.fieldIf("AH", STR_TrimEnd(m->due_date));
    a.fieldIf("CJ", STR_TrimEnd(m->recall_date), 18);
    a.fieldIf("CM", STR_TrimEnd(m->hold_pickup_date), 18);
    a.fieldIf("BG", STR_TrimEnd(m->owner));
    a.fieldIf("BH", STR_TrimEnd(m->currency_type), 3);
    a.fieldIf("BV", STR_TrimEnd(m->fee_amount));
    a.fieldIf("CK", STR_TrimEnd(m->media_type), 3);
    a.fieldIf("AQ", STR_TrimEnd(m->permanent_location));
    a.fieldIf("AP", STR_TrimEnd(m->current_location));
    screenFields(a, screen, m->info_lines);
    // Only after screenFields, which still reads this area. The message is a plain unique_ptr,
    // which frees the struct but not the area it points to.
    MEM_DataFree(&m->info_lines);
    return rc;
}
