// C0315: the next run of a title's publication schedule. "OPEN" creates the expected items
// of the run's issues for every subscription, advances the schedule and logs the items per
// subscription; "PREVIEW" lists the run's issues with the list form "ISSPREV" of PUBLI.
//
// A run has 108 issues numbered from 105 on and dated 106, 106 + 110, 106 + 2 x 110 ...,
// each counted from 106 so that month steps keep their day.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {

// Expands a title's stored schedule into numbered, dated issues, which are either turned into
// items or shown as list lines. Both actions read the PUBLI record through the C0325 table into
// the structure s, and every later step works on s. walkRun yields the issues one by one, and
// buildIssue makes each into a record whose text comes from SERR_Describe. Only OPEN changes s:
// advance moves it on after the walk, and the same table then writes it back. Preview and creation
// share the walk, so they show and create the same numbers and dates.
bool is(const C0315Message *m, const char *word) {
    // Only the length of word is compared, so an action with padding or more text after the word
    // still matches.
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

// Numbers outside 1 to 24 have no name and give an empty text, so $N then adds nothing to the
// description.
const char *issueName(const C0325Message *s, long number) {
    const char *const names[] = {s->f120_1,  s->f120_2,  s->f120_3,  s->f120_4,  s->f120_5,
                                 s->f120_6,  s->f120_7,  s->f120_8,  s->f120_9,  s->f120_10,
                                 s->f120_11, s->f120_12, s->f120_13, s->f120_14, s->f120_15,
                                 s->f120_16, s->f120_17, s->f120_18, s->f120_19, s->f120_20,
                                 s->f120_21, s->f120_22, s->f120_23, s->f120_24};
    return number >= 1 && number <= 24 ? names[number - 1] : "";
}

// One issue of a run: number and date.
struct Issue {
    long number;
    // Eight digits and the terminator, the nine bytes SERR_Step fills.
    char date[9];
};

// Walks the run: fn(issue) for each of its 108 issues, stopping at a non-zero answer.
// SERR_NO_ISSUE_DATE when a date cannot be stepped.
template <typename Fn> int walkRun(const C0325Message *s, Fn fn) {
    // One below the first number, since the loop increments before use: 105 of 5 starts at 4 and
    // yields 5 first, and 105 of 0 yields 1.
    long number = s->f105 > 0 ? s->f105 - 1 : 0;
    long distance = 0;
    for (long counter = 1; counter <= s->f108; ++counter) {
        Issue issue{};
        ++number;
        issue.number = number;
        if (SERR_Step(s->f106, static_cast<int>(distance), s->f110_b[0], issue.date) != 0)
            return SERR_NO_ISSUE_DATE;
        // The distance grows while the base date stays. With 106 = 20240101 and 110 = 2 W the
        // steps are 0, 2 and 4 weeks: 20240101, 20240115, 20240129.
        distance += s->f110_a;
        int rc = fn(issue);
        if (rc != 0) return rc;
    }
    return 0;
}

// The issue record of the issue.
void buildIssue(const C0325Message *s, const Issue &issue, Record *rec) {
    char text[16];
    std::snprintf(text, sizeof text, "%09ld", static_cast<long>(s->doc_number));
    RCS_Put(rec, "BIB$L", text);
    RCS_Put(rec, "101", SERR_Describe(s, issue.number, issue.date).c_str());
    RCS_Put(rec, "106", issue.date);
    // Blank fields are left out of the record instead of being stored empty.
    auto put = [&](const char *ref, const char *value) {
        std::string v = STR_TrimEnd(value);
        if (!v.empty()) RCS_Put(rec, ref, v.c_str());
    };
    put("102", s->f102);
    put("103", s->f103);
    put("104", s->f104);
    RCS_Put(rec, "105", std::to_string(issue.number).c_str());
}

// Grows the years of 102 ("YYYY" or "YYYY/YYYY") by years.
void growYears(C0325Message *s, int years) {
    std::string y = STR_TrimEnd(s->f102);
    if (years <= 0 || y.size() < 4) return;
    auto bump = [&](size_t at) {
        int v = std::atoi(y.substr(at, 4).c_str());
        if (v <= 0) return;
        char t[16];
        std::snprintf(t, sizeof t, "%04d", v + years);
        y.replace(at, 4, t);
    };
    bump(0);
    if (y.size() == 9) bump(5);
    std::snprintf(s->f102, sizeof s->f102, "%s", y.c_str());
}

// Moves the schedule on past the run that ended with issue number last.
int advance(C0325Message *s, long last) {
    s->f105 = static_cast<int32_t>(last + 1);
    std::string date = STR_TrimEnd(s->f106);
    if (date.size() >= 4) {
        char next[9];
        if (SERR_Step(date.c_str(), s->f107_a, s->f107_b[0], next) != 0) return SERR_NO_ISSUE_DATE;
        growYears(s,
                  std::atoi(std::string(next, 4).c_str()) - std::atoi(date.substr(0, 4).c_str()));
        std::snprintf(s->f106, sizeof s->f106, "%s", next);
    }
    long volume = std::atol(STR_TrimEnd(s->f103).c_str());
    // The volume grows once: when the numbering restarts, or with every run for 999.
    bool grow = false;
    // With 109 = 12 and a run ending at issue 12, 105 becomes 13, exceeds 12 and restarts at 1.
    // With 999 the numbers run on without a restart.
    if (s->f109 != 999 && s->f105 > s->f109) {
        s->f105 = 1;
        grow = true;
    } else if (s->f109 == 999) {
        grow = true;
    }
    // A volume that does not start with a number reads as 0 and is left unchanged.
    if (grow && volume > 0)
        std::snprintf(s->f103, sizeof s->f103, "%.15s", std::to_string(volume + 1).c_str());
    return 0;
}

int open(C0315Message *m, C0325Message *s) {
    OwnedRecord rec;
    int rc = SER_ReadPubl(m->doc_number, &rec.rec);
    if (rc != 0) return rc;
    FixedField *table = IFC_GetFixC0325();
    // Cleared first, so that no value of a title read earlier stays in s.
    FIX_ClearAll(table);
    rc = FIX_ReadRecord(&rec.rec, table);
    if (rc != 0) return rc;
    if (s->f108 == 0) return 0;
    OwnedList counts{OwnedList::Allocated};
    // Taken before the run, because SER_LogItemsCreated gets these counts at the end; counts taken
    // later would already include the new items.
    rc = SER_GetItemCount(m->doc_number, &counts.list);
    if (rc != 0) return rc;
    long last = s->f105 > 0 ? s->f105 - 1 : 0;
    rc = walkRun(s, [&](const Issue &issue) {
        OwnedRecord made;
        int r = REC_Init(&made.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (r != 0) return r;
        buildIssue(s, issue, &made.rec);
        r = SER_CreateItems(&made.rec, 0);
        // Only an issue whose creation answered 0 is counted and moves last on, so advance
        // continues the numbering after the last such issue.
        if (r == 0) {
            ++m->total_no_lines;
            last = issue.number;
        }
        return r;
    });
    // These outcomes leave before advance, so the stored schedule keeps its number and date.
    if (rc < 0 || rc == SERR_NO_ISSUE_DATE) return rc;
    // A soft outcome of the item creation ends the run as a success.
    rc = advance(s, last);
    if (rc != 0) return rc;
    // The stored record is read again: the read above left PUBLI current with it.
    OwnedRecord stored;
    rc = SER_ReadPubl(m->doc_number, &stored.rec);
    if (rc != 0) return rc;
    // What the update puts into a header stays out of the reply; IFC_C0315 sets the reply's
    // message from the return code.
    MessageHeader scratch{};
    rc = FIX_CSUpdateRecord(&stored.rec, table, &scratch, "UPD");
    if (rc != 0) return rc;
    return SER_LogItemsCreated(m->doc_number, &counts.list);
}

// Reads the schedule as open does but stores nothing.
int preview(C0315Message *m, C0325Message *s) {
    OwnedRecord rec;
    int rc = SER_ReadPubl(m->doc_number, &rec.rec);
    if (rc != 0) return rc;
    FixedField *table = IFC_GetFixC0325();
    FIX_ClearAll(table);
    rc = FIX_ReadRecord(&rec.rec, table);
    if (rc != 0) return rc;
    UTL_SetFile("PUBLI");
    ApplDictFormat *form = FRM_GetListForm("ISSPREV");
    if (form == nullptr) return FRM_E_FORMAT;
    int flag = 0;
    rc = FRM_RecList(&m->list_lines, form, nullptr, &flag, ' ');
    if (rc != 0) return rc;
    m->no_lines = 0;
    m->total_no_lines = 0;
    m->line_number = 1;
    if (m->start == 0) m->start = 1;
    return walkRun(s, [&](const Issue &issue) {
        // total_no_lines + 1 is the issue's place in the run, not its number. Lines are added from
        // place start on until 40 are reached: at one line per issue, start 41 in a run of 52
        // shows places 41 to 52.
        if (m->total_no_lines + 1 >= m->start && m->no_lines <= 39) {
            OwnedRecord made;
            int r = REC_Init(&made.rec, REC_MaxRecLen(), REC_EXTERNAL);
            if (r != 0) return r;
            buildIssue(s, issue, &made.rec);
            int written = 0;
            r = FRM_RecList(&m->list_lines, form, &made.rec, &written, ' ');
            if (r != 0) return r;
            m->no_lines += written;
        }
        // Issues outside the window count too, so the client learns the length of the whole run.
        // Their dates are also computed, so one that cannot be stepped fails the preview even when
        // it is not shown.
        ++m->total_no_lines;
        return 0;
    });
}

} // namespace

// The out buffer needs nine bytes. Month and year steps are written into it directly, while week
// and day steps go through next, so a failed one leaves out untouched. Any unit other than M, Y or
// W counts as days.
int SERR_Step(const char *date, int amount, char unit, char *out) {
    char next[DAT_MAXTEXT];
    switch (unit) {
    case 'M':
        return F853_AddMonths(date, out, amount);
    case 'Y':
        return F853_AddMonths(date, out, 12 * amount);
    case 'W':
        if (DAT_AddDays(6, 6, date, next, 7 * amount) != 0) return -1;
        break;
    default:
        if (DAT_AddDays(6, 6, date, next, amount) != 0) return -1;
        break;
    }
    std::memcpy(out, next, 9);
    return 0;
}

// Replaces each $ and capital letter in template 100 by its value. A $ before anything else is
// copied as it stands, and an unknown capital letter vanishes together with its $.
std::string SERR_Describe(const C0325Message *s, long number, const char *date) {
    std::string tmpl = STR_TrimEnd(s->f100);
    std::string out;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        if (c != '$' || i + 1 >= tmpl.size() ||
            !std::isupper(static_cast<unsigned char>(tmpl[i + 1]))) {
            out += c;
            continue;
        }
        char letter = tmpl[++i];
        std::string value;
        switch (letter) {
        case 'D':
            value = DAT_Format(date, "");
            break;
        case 'I': {
            value = std::to_string(number);
            // An optional width follows as in "$I%03d": issue 7 gives "007", while "%3d" pads with
            // blanks to "  7". Longer numbers are not cut.
            if (i + 1 < tmpl.size() && tmpl[i + 1] == '%') {
                size_t d = i + 2;
                while (d < tmpl.size() && std::isdigit(static_cast<unsigned char>(tmpl[d])))
                    ++d;
                std::string digits = tmpl.substr(i + 2, d - i - 2);
                int width = digits.empty() ? 0 : std::atoi(digits.c_str());
                char fill = !digits.empty() && digits[0] == '0' ? '0' : ' ';
                if (width > 40) width = 40;
                if (static_cast<int>(value.size()) < width)
                    value.insert(0, static_cast<size_t>(width) - value.size(), fill);
                // The loop's own increment then steps past that character, so the "d" of "%03d" is
                // not printed. When the template ends with the digits, the last digit is taken
                // instead.
                i = d < tmpl.size() ? d : tmpl.size() - 1; // the character after the digits
            }
            break;
        }
        case 'N':
            value = STR_TrimEnd(issueName(s, number));
            break;
        case 'P':
            value = STR_TrimEnd(s->f104);
            break;
        case 'V':
            value = STR_TrimEnd(s->f103);
            break;
        case 'Y':
            value = STR_TrimEnd(s->f102);
            break;
        default:
            break;
        }
        // A field holding just "-" adds nothing; hyphens in the template itself are kept.
        if (value != "-") out += value;
    }
    if (out.size() > 119) out.resize(119);
    return out;
}

// The reply overwrites the request in record, so decoding has to be finished before IFC_PutC0315
// runs. An action other than the two leaves result at 0 and the reply goes out without a message.
int IFC_C0315(int32_t &length, char *record) {
    CodecOwned<C0315Message> runMsg(CDC_DescC0315);
    C0315Message *m = &runMsg;
    IFC_IniC0315(m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0315(remaining, in, m);
    C0325Message *s = IFC_GetReqC0325();
    int result = 0;
    if (is(m, "OPEN"))
        result = open(m, s);
    else if (is(m, "PREVIEW"))
        result = preview(m, s);
    // Negative codes take their text from "Common", positive ones from "C03".
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0315(written, out, m);
    length = written;
    return result;
}
