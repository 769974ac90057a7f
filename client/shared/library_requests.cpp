/*
 * Fills request records for the library start, title lines, shelf list, cataloguing form and order
 * index, exchanges them with the server and keeps what the replies carry. A request writes its
 * header and fields into the object's one record, calls Exchange, and on a zero return copies the
 * reply's values into members that the getters read. Lists arrive as one data buffer that
 * splitRows divides into row pointers, with the count bounded by the room for them. The objects
 * are used through one shared instance, so a new request replaces the answer an earlier caller
 * got. For C0509 the index keys at both ends of the list also stay between calls, so Start has to
 * come before Direct.
 */
#include "client/shared/library_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/frame/request_errors.h"
#include "client/shared/request_fields.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

using RequestFields::ClearErrors;
using RequestFields::SetField;

namespace {

// Characters from..to (1-based) of a text, without trailing blanks and tabs.
std::string part(const char *text, size_t from, size_t to) {
    // With "  500 3", characters 1 to 3 give "  5", 4 to 5 give "00" and 6 to 7 give " 3"; leading
    // blanks stay.
    std::string s(text);
    // substr throws when its start lies beyond the end, so a text that is too short yields an
    // empty string here.
    if (s.size() < from)
        return {};
    s = s.substr(from - 1, to - from + 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string trimmed(const char *text, size_t width) {
    // A field in the wire buffer may fill its whole width without a terminating zero, so the scan
    // stops at width.
    std::string s(text, strnlen(text, width));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Callers may pass the server's count as it came: a missing buffer or a count of zero or less
// gives 0 rows. The return value is the number of rows to rely on, not the count asked for.
int32_t splitRows(DataBuffer &list, int32_t count, char **rows, int32_t room) {
    if (list.data == nullptr || count <= 0)
        return 0;
    return SplitList(list.data, static_cast<int32_t>(list.length), count, rows, room);
}

// The place of the relation libraries in the wire buffer: after the relation type and count.
constexpr int32_t kRelationPlaces = IFC_HDR_LEN + 3 + 3;

} // namespace

// ---- C0101 ----

void RequestC0101::Prepare(const char *action, const std::string &library,
                           const std::string &type) {
    record_.Reset();
    FillHeader(record_, action, library);
    C0101Message &m = record_.Msg();
    SetField(m.relation_type, 3, type);
    LanguageTable languages;
    // The record has ten language places. With twelve languages the first ten are sent and
    // no_languages says 10.
    int n = languages.Count() < 10 ? languages.Count() : 10;
    m.no_languages = n;
    for (int i = 0; i < n; ++i)
        SetField(m.languages[i], 3, languages.CodeAt(i));
}

void RequestC0101::TakeRelations() {
    const C0101Message &m = record_.Msg();
    relationCount_ = m.number_relations;
    // The reply has 500 places of 5 (the record names the first); the first 200 are taken.
    for (int i = 0; i < kRelations; ++i) {
        int32_t at = kRelationPlaces + 5 * i;
        // Places beyond the end of the record become empty strings. Every slot is written on each
        // reply, so no name from an earlier library survives.
        relations_[i] = at + 5 <= record_.Size() ? trimmed(record_.Wire() + at, 5) : std::string();
    }
}

RequestResult RequestC0101::Send(RequestResult &out, const std::string &library,
                                 const std::string &relationType) {
    Prepare("", library, relationType);
    C0101Message &m = record_.Msg();
    // The members change only after a successful exchange; after a failure the getters still
    // return the values of the last good reply.
    if (Exchange(record_, library, false) == 0) {
        TakeRelations();
        dateStyle_ = m.date_display_style;
        timeStyle_ = m.time_display_style;
        // Server writes its version digits into the action ("%3d%02d%2d"); each part loses
        // its trailing blanks and tabs only.
        version_ = part(m.header.action, 1, 3) + "." + part(m.header.action, 4, 5);
        build_ = part(m.header.action, 6, 7);
        // The count is held between 0 and kCodes, the size of the arrays: 12 becomes 8 and -1
        // becomes 0.
        findCount_ = m.no_find_codes < kCodes ? (m.no_find_codes > 0 ? m.no_find_codes : 0) : kCodes;
        for (int i = 0; i < findCount_; ++i)
            findCodes_[i] = {m.find_code[i], m.find_code_text[i]};
        scanCount_ = m.no_scan_codes < kCodes ? (m.no_scan_codes > 0 ? m.no_scan_codes : 0) : kCodes;
        for (int i = 0; i < scanCount_; ++i)
            scanCodes_[i] = {m.scan_code[i], m.scan_code_text[i]};
    }
    // The header is read whatever Exchange returned, because its texts matter after a success too.
    const MessageHeader &h = m.header;
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

RequestResult RequestC0101::GetRelations(RequestResult &out, const std::string &library,
                                         const std::string &relationType) {
    // The version, display styles and index codes from an earlier Send stay as they are; only the
    // relations are renewed.
    Prepare("GET-REL", library, relationType);
    if (Exchange(record_, library, false) == 0)
        TakeRelations();
    return ResultOf(out, record_);
}

// ---- C0102 ----

RequestResult RequestC0102::List(RequestResult &out, const char *action,
                                 const std::string &library, int32_t bibDocNo,
                                 const std::string &bibLibrary, bool forceCreate,
                                 const std::string &holText, int32_t selectDocNo) {
    record_.Reset();
    FillHeader(record_, action, library);
    C0102Message &m = record_.Msg();
    SetField(m.bib_library, 5, bibLibrary);
    m.bib_doc_no = bibDocNo;
    SetField(m.force_create, 1, forceCreate ? "Y" : "N");
    SetField(m.hol_text, 50, holText);
    m.select_doc_no = selectDocNo;
    if (Exchange(record_, library, false) == 0) {
        // A new array to the count on every reply, bounded by what the list holds.
        int32_t want = m.no_lines > 0 ? m.no_lines : 0;
        // A line is reckoned at four bytes or more, so 50000 bytes hold 12500 at most. A reply
        // claiming 20000 lines gets an array of 12500, and a wrong count can't ask for a huge
        // allocation.
        std::vector<char *> rows(static_cast<size_t>(want < 50000 / 4 ? want : 50000 / 4), nullptr);
        int32_t kept = splitRows(m.reply, want, rows.data(), static_cast<int32_t>(rows.size()));
        // Cut to the rows really split, so that LineCount doesn't include null pointers at the
        // end.
        rows.resize(static_cast<size_t>(kept));
        lines_ = std::move(rows);
        itemLink_ = m.has_item_link[0] == 'Y';
        selected_ = m.selected_line;
        key_ = 0;
        if (lines_.size() >= 2) {
            // Line 1: a three-digit segment count, the line type, the segments, then the key.
            const char *line = lines_[1];
            size_t length = std::strlen(line);
            if (length >= 4) {
                int segments = 0;
                std::sscanf(line, "%3d", &segments);
                size_t at = 4;
                // A segment starts with a four-digit length that counts those digits too. In
                // "002X0007abc0006de000000123" the two segments move the position from 4 to 11 and
                // then to 17, where the key's nine digits give 123.
                for (int s = 0; s < segments && at + 4 <= length; ++s) {
                    int n = 0;
                    // A length below 4 doesn't even cover its own digits and could keep the walk
                    // from advancing, so it ends the loop.
                    if (std::sscanf(line + at, "%4d", &n) != 1 || n < 4)
                        break;
                    at += static_cast<size_t>(n);
                }
                if (at + 9 <= length) {
                    char digits[10];
                    // The nine digits are copied out and terminated because strtol would otherwise
                    // read on into digits that follow the key.
                    std::memcpy(digits, line + at, 9);
                    digits[9] = '\0';
                    key_ = static_cast<int32_t>(std::strtol(digits, nullptr, 10));
                }
            }
        }
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0102::ListAdm(RequestResult &out, const std::string &library,
                                    int32_t bibDocNo, const std::string &bibLibrary,
                                    bool forceCreate, int32_t selectDocNo) {
    return List(out, "ADM", library, bibDocNo, bibLibrary, forceCreate, "", selectDocNo);
}

RequestResult RequestC0102::ListHol(RequestResult &out, const std::string &library,
                                    int32_t bibDocNo, const std::string &bibLibrary,
                                    bool forceCreate, const std::string &holText,
                                    int32_t selectDocNo) {
    return List(out, "HOL", library, bibDocNo, bibLibrary, forceCreate, holText, selectDocNo);
}

namespace {

std::function<bool()> itemLinkQuestion;

bool askItemLink() {
    // With no question set, the message box decides; passing an empty function to
    // SetItemLinkQuestion brings that default back.
    if (itemLinkQuestion)
        return itemLinkQuestion();
    return ShowMessage(nullptr, "BIBHasITMLink", "") == IDYES;
}

bool shown(const RequestResult &result) {
    // Stored for successes too, so LastRequestResult reflects the latest request and not just the
    // latest failure.
    LastRequestResult = result;
    if (result.error_code == 0)
        return false;
    ShowRequestResult(nullptr, result);
    return true;
}

} // namespace

void SetItemLinkQuestion(std::function<bool()> question) { itemLinkQuestion = std::move(question); }

// Works in up to two requests. The first lists without forcing a creation; only if the reply
// reports item links and the question is answered with yes does a second one go out with
// force_create "Y". On a failure or a refusal *recordNumber is left untouched.
int GetAdmRecordNumber(const std::string &library, int32_t bibDocNo,
                       const std::string &bibLibrary, int32_t *recordNumber) {
    RequestC0102 &adm = *RequestC0102::Instance();
    RequestResult result;
    adm.ListAdm(result, library, bibDocNo, bibLibrary, false, 0);
    if (shown(result))
        return 0;
    if (adm.ItemLink()) {
        if (!askItemLink())
            return 0;
        // This reply replaces the first one in the shared object, so the key is read only after
        // it.
        adm.ListAdm(result, library, bibDocNo, bibLibrary, true, 0);
        if (shown(result))
            return 0;
    }
    *recordNumber = adm.KeyOfLine1();
    return 1;
}

// ---- C0142 ----

RequestResult RequestC0142::Send(RequestResult &out, const std::string &library,
                                 const std::string &listStart, int32_t contDocNumber,
                                 int32_t contItemSequence, char mode, char location) {
    record_.Reset();
    FillHeader(record_, mode == 'S' ? "START" : mode == 'C' ? "CONTINUE" : "", library);
    C0142Message &m = record_.Msg();
    // SetField takes a string, so the single character gets its own terminator; a location of '\0'
    // sends an empty field.
    char loc[2] = {location, '\0'};
    SetField(m.location_number, 1, loc);
    SetField(m.list_start, 80, listStart);
    m.cont_doc_number = contDocNumber;
    m.cont_item_sequence = contItemSequence;
    if (Exchange(record_, library, false) == 0) {
        // lines_ has a fixed size, and kLines is passed as the room. count_ is what was split,
        // which can be less than no_lines.
        count_ = splitRows(m.reply, m.no_lines, lines_, kLines);
        more_ = m.have_more[0] == 'Y';
    }
    return ResultOf(out, record_);
}

// ---- C0161 ----

void RequestC0161::Take() {
    // Serves Get and Write alike, so the numbers and lines belong to whichever of them last
    // succeeded.
    C0161Message &m = record_.Msg();
    // The record holds 50 entries: a reply counting more is cut to them.
    m.no_entries = std::clamp(m.no_entries, 0, 50);
    recordNumber_ = m.bib_link;
    secondNumber_ = m.extra_3;
    // A new array to the count on every reply, bounded by what the lines' field holds.
    int32_t want = m.no_lines > 0 ? m.no_lines : 0;
    // The same reckoning as for the title lines: 10000 bytes at four or more a line make 2500 rows
    // at most.
    std::vector<char *> rows(static_cast<size_t>(want < 10000 / 4 ? want : 10000 / 4), nullptr);
    int32_t kept = splitRows(m.reply, want, rows.data(), static_cast<int32_t>(rows.size()));
    rows.resize(static_cast<size_t>(kept));
    lines_ = std::move(rows);
}

RequestResult RequestC0161::Get(RequestResult &out, const std::string &library,
                                const std::string &code, const std::string &text) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0161Message &m = record_.Msg();
    SetField(m.extra_1, 5, code);
    SetField(m.extra_4, 10, text);
    if (Exchange(record_, library, false) == 0)
        Take();
    return ResultOf(out, record_);
}

RequestResult RequestC0161::Write(RequestResult &out, const std::string &library,
                                  const std::string &code) {
    // The entries as the caller filled them after the Get: nothing blanked.
    ClearErrors(record_.Header());
    // The record isn't reset here, as that would lose the form entries. Only the error fields, the
    // header and the code are renewed.
    FillHeader(record_, "WRITE", library);
    SetField(record_.Msg().extra_1, 5, code);
    if (Exchange(record_, library, false) == 0)
        Take();
    return ResultOf(out, record_);
}

// ---- C0509 ----

RequestResult RequestC0509::Start(RequestResult &out, const std::string &library, const std::string &kind,
                                  const std::string &type, const std::string &text,
                                  const std::string &flag, int32_t *count, bool *moreBefore,
                                  bool *moreAfter) {
    library_ = library;
    kind_ = kind;
    type_ = type;
    text_ = text;
    flag_ = flag;
    // Emptied before the exchange, so that a start that fails leaves no keys of the previous
    // search to page from.
    previous_.clear();
    next_.clear();
    return Send(out, library, "START", "", 0, kPage, count, moreBefore, moreAfter);
}

RequestResult RequestC0509::Direct(RequestResult &out, const std::string &library,
                                   const std::string &direction, int32_t *count, bool *moreBefore,
                                   bool *moreAfter) {
    // Anything but "P" counts as a page on.
    bool back = direction == "P";
    const std::string &position = back ? previous_ : next_;
    return Send(out, library, "DIRECT", position, back ? kPage : 0, back ? 0 : kPage, count, moreBefore,
                moreAfter);
}

RequestResult RequestC0509::Send(RequestResult &out, const std::string &library, const char *mode,
                                 const std::string &position, int32_t before, int32_t wanted,
                                 int32_t *count, bool *moreBefore, bool *moreAfter) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0509Message &m = record_.Msg();
    SetField(m.start_mode, 10, mode);
    SetField(m.extra_2, 1, kind_);
    SetField(m.index_code, 5, type_);
    SetField(m.index_term, 35, text_);
    SetField(m.extra_5, 1, flag_);
    m.extra_6 = before;
    m.no_entries = wanted;
    // position may refer to previous_ or next_ itself, so it must be in the record before the
    // reply changes those members.
    SetField(m.position, 54, position);
    SetField(m.filter_sub_library, 5, filter_.sub_library);
    SetField(m.filter_103, 3, filter_.order_status);
    SetField(m.filter_106, 10, filter_.order_group);
    SetField(m.filter_100, 1, filter_.order_type);
    SetField(m.filter_111, 2, filter_.order_method);
    // Dates of eight digits; 0 (no bound) travels empty.
    char date[16] = "";
    std::snprintf(date, sizeof date, "%ld", filter_.from_date > 0 && filter_.from_date <= 99999999 ? filter_.from_date : 0L);
    SetField(m.filter_105_from, 8, filter_.from_date > 0 ? date : "");
    std::snprintf(date, sizeof date, "%ld", filter_.to_date > 0 && filter_.to_date <= 99999999 ? filter_.to_date : 0L);
    // Each bound is sent on its own: a from_date of 20240131 with a to_date of 0 fills the first
    // field and leaves this one empty.
    SetField(m.filter_105_to, 8, filter_.to_date > 0 ? date : "");
    SetField(m.filter_116, 1, filter_.arrival_status);
    SetField(m.filter_115, 1, filter_.invoice_status);
    SetField(m.filter_126, 1, filter_.rush);
    // Set to 0 first, so a failed exchange reports no lines.
    count_ = 0;
    if (Exchange(record_, library, false) == 0) {
        count_ = splitRows(m.dsp, std::min(m.no_lines, kLines), lines_, kLines);
        // The list grows at one end: a page back moves only its top's key, a page on only its
        // bottom's; the start sets both. An empty key is Server's word that the list reached
        // that end of the index.
        if (wanted == 0 || std::strncmp(mode, "START", 5) == 0)
            previous_ = trimmed(m.previous_position, 54);
        // A start asks for 20 lines in mode START and passes both tests. A page back has wanted 0
        // and passes only the first, a page on passes only this one.
        if (wanted > 0)
            next_ = trimmed(m.next_position, 54);
    }
    RequestResult r = ResultOf(out, record_);
    if (count) *count = count_;
    // Both flags come from the kept keys, including the end this page didn't move. After an error
    // they are false although the keys remain, so a caller that wants its old flags has to keep
    // them itself.
    if (moreBefore) *moreBefore = r.error_code == 0 && !previous_.empty();
    if (moreAfter) *moreAfter = r.error_code == 0 && !next_.empty();
    return r;
}
