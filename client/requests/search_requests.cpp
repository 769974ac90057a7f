/*
 * Sends the search requests: finding, combining and loading sets, turning record numbers into sets
 * and back, sorting, saving to file, and browsing an index. A method resets its record, fills
 * header and fields, and runs Exchange, which packs the message, calls the server and unpacks the
 * reply into the same message. Reply values are therefore read from the fields the request was
 * written to, and only when Exchange returns 0; after a failure, stored set numbers and links keep
 * their earlier values, while line lists are emptied before the call. The find variants share one
 * sender, and so do the two index scans, whose links and index code carry over from one call to
 * the next.
 */
#include "client/requests/search_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/foundation/lst.h"

namespace {

// Building a std::string from a null pointer is undefined, so optional C-string arguments pass
// through here and null counts as empty.
std::string orEmpty(const char *text) { return text != nullptr ? text : ""; }

// Offset in the wire buffer that RequestC1010Record::Pack starts from; with the 38 characters
// added there, the document numbers begin at 2255 + 38 = 2293.
constexpr size_t kHeaderSize = 2255;

} // namespace

// ---- C1011 ----

void RequestC1011::ClearSets() {
    // Find and FindCcl send these languages with every query, so they stay in force until cleared
    // here.
    std::memset(languages_, 0, sizeof languages_);
    languageCount_ = 0;
}

// Codes are cut to 3 characters; once kLanguages are held, further ones are dropped without an
// error.
void RequestC1011::AddLanguage(const std::string &code) {
    if (languageCount_ >= kLanguages) return;
    SetRequestField(languages_[languageCount_++], 3, code);
}

// Common sender of Find, FindCcl, FindInSet and CombineSets. The query refers to earlier sets by
// their place in the list sets, counting from 1, not by their server numbers. Null languages
// leaves the language fields as Reset left them.
RequestResult RequestC1011::Send(RequestResult &out, const char *action,
                                 const std::string &library, const std::string &base,
                                 const std::string &query, const std::string &queryAlpha,
                                 bool adjacent, const std::vector<int32_t> &sets, int32_t set,
                                 const char (*languages)[4]) {
    record_.Reset();
    FillHeader(record_, action, library);
    C1011Message &m = record_.Msg();
    SetRequestField(m.base, 20, base);
    if (languages != nullptr)
        for (int i = 0; i < kLanguages; ++i)
            SetRequestField(m.lng_ln[i], 3, languages[i]);
    m.set = set;
    m.maxres = kMaxResults;
    // Whatever list the message holds is released before a new one is allocated over it.
    LST_Free(&m.setnumbers);
    // The list always gets kSetSlots slots, however few numbers are put in, and numbers beyond
    // that are left out. With no sets, or when the allocation fails, no numbers are put in.
    if (!sets.empty() && LST_Alloc(&m.setnumbers, kSetSlots) == 0)
        for (size_t i = 0; i < sets.size() && i < static_cast<size_t>(kSetSlots); ++i)
            LST_Put(&m.setnumbers, sets[i]);
    SetRequestField(m.query_alpha, 1, queryAlpha);
    SetRequestField(m.query, 500, query);
    SetRequestField(m.adjacent, 1, adjacent ? "Y" : "N");
    // A failed find leaves info_ describing the last set that was found or loaded.
    if (Exchange(record_, library, false) == 0) TakeSetInfo();
    return ResultOf(out, record_);
}

// The set of a successful find, from the reply.
void RequestC1011::TakeSetInfo() {
    const C1011Message &m = record_.Msg();
    {
        // Filled as a fresh local and assigned at the end, so that nothing of the previous set
        // survives in info_. The message has been unpacked again by now, so base, languages and
        // query are those in the buffer after the call.
        SearchSetInfo info;
        SetRequestField(info.library, 5, m.header.library);
        SetRequestField(info.base, 20, m.base);
        for (int i = 0; i < kLanguages; ++i)
            SetRequestField(info.languages[i], 3, m.lng_ln[i]);
        info.position = 0;
        info.set = m.set;
        SetRequestField(info.query_alpha, 1, m.query_alpha);
        SetRequestField(info.query, 500, m.query);
        SetRequestField(info.set_kind, 1, "L");
        SetRequestField(info.query_long, 2000, m.query_long);
        info.no_results = m.no_results;
        info.no_results_2 = m.no_results_unfiltered;
        info.set_number = m.set_number;
        info_ = info;
    }
}

// Builds one query from up to three index and term pairs. Index TIT with term war, then AUT with
// smith and a null operator, gives "(TIT = (war)) AND (AUT = (smith))". Pairs without a term are
// left out along with their operator.
RequestResult RequestC1011::Find(RequestResult &out, const std::string &library,
                                 const std::string &base, const char *index1,
                                 const char *queryAlpha, const char *term1, bool adjacent,
                                 const char *index2, const char *term2, const char *index3,
                                 const char *term3, const char *operator2,
                                 const char *operator3) {
    std::string i1 = orEmpty(index1), t1 = orEmpty(term1), i2 = orEmpty(index2),
                t2 = orEmpty(term2), i3 = orEmpty(index3), t3 = orEmpty(term3);
    // An empty first term takes the first later pair that has one.
    if (t1.empty()) {
        if (!t2.empty()) {
            // After the swap the later pair is cleared, so its clause below is skipped and the
            // term is not sent twice. The operator that stood before it goes too, as the first
            // pair has none.
            i1.swap(i2);
            t1.swap(t2);
            i2.clear();
            t2.clear();
        } else if (!t3.empty()) {
            i1.swap(i3);
            t1.swap(t3);
            i3.clear();
            t3.clear();
        }
    }
    std::string query = "(" + i1 + " = (" + t1 + "))";
    // Appends to query by reference; an empty or null operator becomes AND, and an empty term adds
    // nothing.
    auto clause = [&query](const char *op, const std::string &index, const std::string &term) {
        if (term.empty()) return;
        std::string word = orEmpty(op);
        query += " " + (word.empty() ? std::string("AND") : word) + " (" + index + " = (" +
                 term + "))";
    };
    clause(operator2, i2, t2);
    clause(operator3, i3, t3);
    return Send(out, "", library, base, query.substr(0, 500), orEmpty(queryAlpha), adjacent, {},
                0, languages_);
}

// The query goes out as the caller wrote it, cut to the field's 500 characters, with the languages
// gathered by AddLanguage.
RequestResult RequestC1011::FindCcl(RequestResult &out, const std::string &library,
                                    const std::string &base, const std::string &ccl,
                                    const std::string &queryAlpha, bool adjacent) {
    return Send(out, "", library, base, ccl, queryAlpha, adjacent, {}, 0, languages_);
}

RequestResult RequestC1011::FindInSet(RequestResult &out, const std::string &library,
                                      const std::string &base, const SearchSetInfo &set,
                                      const std::string &index, const std::string &op,
                                      const std::string &term, bool adjacent) {
    // SET = 1 means the first entry of the one-element list passed below, not server set 1. For
    // set number 42, op AND, index AUT and term smith, the query is "SET = 1 AND AUT = (smith)"
    // and the list holds 42.
    std::string query = "SET = 1 " + op + " " + index + " = (" + term + ")";
    // The languages and query_alpha come from the set being refined, not from languages_, so the
    // narrower search keeps the terms of the first one.
    return Send(out, "", library, base, query, set.query_alpha, adjacent, {set.set_number},
                set.set, set.languages);
}

RequestResult RequestC1011::CombineSets(RequestResult &out, const std::string &library,
                                        const std::string &base, const SearchSetInfo *sets,
                                        int count, const std::string &op) {
    // Limited to the slots Send can fill, so the query names no place beyond the end of the list.
    count = std::clamp(count, 0, kSetSlots);
    std::vector<int32_t> numbers;
    std::string query;
    char part[64];
    // Covers all sets but the last, which is added after the loop without an operator. Three sets
    // with OR give "SET = 1 OR SET = 2 OR SET = 3", and numbers holds their server numbers in that
    // same order.
    for (int i = 1; i < count; ++i) {
        std::snprintf(part, sizeof part, "SET = %d %s ", i, op.c_str());
        query += part;
    }
    std::snprintf(part, sizeof part, "SET = %d", count);
    query += part;
    for (int i = 0; i < count; ++i)
        numbers.push_back(sets[i].set_number);
    return Send(out, "", library, base, query, "L", false, numbers, 0, nullptr);
}

// Only the set number is sent; the description in info_ is then taken from the reply just as after
// a find.
RequestResult RequestC1011::LoadSet(RequestResult &out, const std::string &library,
                                    int32_t setNumber) {
    record_.Reset();
    FillHeader(record_, "LOAD-SET", library);
    C1011Message &m = record_.Msg();
    m.set_number = setNumber;
    if (Exchange(record_, library, false) == 0) TakeSetInfo();
    return ResultOf(out, record_);
}

// ---- C1010 ----

int RequestC1010Record::Pack() {
    // The slots after the numbers written (the write releases the list): zeros to the end of
    // the 4000.
    const C1010Message &m = Msg();
    // Counted before the base Pack, while the list is still there. The max keeps a negative
    // number_of_docs from turning into a huge unsigned value; the smaller of the list's count and
    // that number is used.
    size_t used = m.doc_numbers.ids != nullptr
                      ? std::min<size_t>(m.doc_numbers.count,
                                         static_cast<size_t>(std::max(m.number_of_docs, 0)))
                      : 0;
    int rc = RequestRecordBase::Pack();
    // Each number takes 9 characters: with 3 numbers the fill starts at 2293 + 27 = 2320, with
    // none at 2293.
    size_t from = kHeaderSize + 38 + 9 * std::min<size_t>(used, RequestC1010::kMaxDocs);
    if (from < static_cast<size_t>(Size())) std::fill(Wire() + from, Wire() + Size(), '0');
    return rc;
}

// Fetches up to kMaxDocs document numbers of a set, starting from setEntry, into docs_. No numbers
// are put in the request, so Pack fills the whole number area with zeros.
RequestResult RequestC1010::GetSet(RequestResult &out, const std::string &library,
                                   int32_t setNumber, int32_t setEntry) {
    record_.Reset();
    FillHeader(record_, "GET-SET", library);
    C1010Message &m = record_.Msg();
    m.set_number = setNumber;
    m.set_entry = setEntry;
    m.number_of_docs = kMaxDocs;
    if (Exchange(record_, library, false) == 0) {
        uint32_t n = m.doc_numbers.ids != nullptr ? m.doc_numbers.count : 0;
        // Takes the smaller of the entries unpacked and the number the reply reports: 10 entries
        // with number_of_docs 7 give 7. Clamping first keeps a negative report from becoming a
        // huge unsigned count.
        n = std::min<uint32_t>(n, static_cast<uint32_t>(std::clamp(m.number_of_docs, 0, kMaxDocs)));
        // The numbers are copied out because the list is freed right after; on failure docs_ keeps
        // the previous page.
        docs_.assign(m.doc_numbers.ids, m.doc_numbers.ids + n);
    }
    LST_Free(&m.doc_numbers);
    return ResultOf(out, record_);
}

RequestResult RequestC1010::CreateSet(RequestResult &out, const std::string &library,
                                      const std::string &base, int32_t count,
                                      const int32_t *numbers) {
    record_.Reset();
    FillHeader(record_, "CREATE-SET", library);
    C1010Message &m = record_.Msg();
    SetRequestField(m.base, 20, base);
    // numbers must hold at least this many entries; those beyond kMaxDocs are not sent.
    count = std::clamp(count, 0, kMaxDocs);
    m.number_of_docs = count;
    LST_Free(&m.doc_numbers);
    if (count > 0 && LST_Alloc(&m.doc_numbers, static_cast<uint32_t>(count)) == 0)
        for (int32_t i = 0; i < count; ++i)
            LST_Put(&m.doc_numbers, numbers[i]);
    if (Exchange(record_, library, false) == 0) created_ = m.set_number;
    // Freed whether or not the call succeeded, so no list stays in the record between calls.
    LST_Free(&m.doc_numbers);
    return ResultOf(out, record_);
}

// ---- C1009, C1021, C1018, C1019 ----

RequestResult RequestC1009::CreateSet(RequestResult &out, const std::string &library,
                                      int32_t recordNumber, const std::string &code) {
    record_.Reset();
    FillHeader(record_, "CREATE-SET", library);
    C1009Message &m = record_.Msg();
    m.doc_number = recordNumber;
    SetRequestField(m.code, 5, code);
    // setNumber_ changes only on success, so callers should check the result before using it.
    if (Exchange(record_, library, false) == 0) setNumber_ = m.set_number;
    return ResultOf(out, record_);
}

RequestResult RequestC1021::Sort(RequestResult &out, const std::string &library,
                                 int32_t setNumber, const std::string &sequence,
                                 const std::string &code1, const std::string &code2,
                                 const std::string &code3) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1021Message &m = record_.Msg();
    m.set_number = setNumber;
    SetRequestField(m.sort_code[0], 5, code1);
    SetRequestField(m.sort_code[1], 5, code2);
    SetRequestField(m.sort_code[2], 5, code3);
    SetRequestField(m.sequence, 1, sequence);
    // The return value is not needed: Exchange leaves the status in the record's header, and
    // ResultOf reads it from there.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC1018::Send(RequestResult &out, const std::string &library,
                                 int32_t setNumber, const std::string &requestAlpha,
                                 const std::string &request) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1018Message &m = record_.Msg();
    m.set_number = setNumber;
    SetRequestField(m.request_alpha, 1, requestAlpha);
    SetRequestField(m.request, 500, request);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// The library comes from set, but the set to save is the one given by setNumber.
RequestResult RequestC1019::SetToFile(RequestResult &out, const SearchSetInfo &set,
                                      int32_t setNumber, const std::string &fileName,
                                      bool force) {
    record_.Reset();
    FillHeader(record_, "SETTOFILE", set.library);
    C1019Message &m = record_.Msg();
    m.set_number = setNumber;
    SetRequestField(m.set_fname, 10, fileName);
    SetRequestField(m.force, 1, force ? "Y" : "N");
    // Read only from a successful reply; either case of Y counts as yes.
    if (Exchange(record_, set.library, false) == 0)
        fileExists_ = m.file_exists[0] == 'Y' || m.file_exists[0] == 'y';
    return ResultOf(out, record_);
}

RequestResult RequestC1019::FileToSet(RequestResult &out, const std::string &library,
                                      const std::string &fileName) {
    // The counterpart of SetToFile: the file name goes out and the number of the set made from it
    // comes back into setNumber_.
    record_.Reset();
    FillHeader(record_, "FILETOSET", library);
    SetRequestField(record_.Msg().set_fname, 10, fileName);
    if (Exchange(record_, library, false) == 0) setNumber_ = record_.Msg().set_number;
    return ResultOf(out, record_);
}

// ---- C1020 ----

RequestResult RequestC1020::Send(RequestResult &out, const char *action,
                                 const std::string &library, const std::string &base,
                                 int before, int after, bool updatePrevious, bool updateNext) {
    // There is no Reset here: ScanText and Scan have already reset the record and put their own
    // fields in it, and a Reset now would wipe them. The line count is zeroed first so that a
    // failed call shows no lines.
    lineCount_ = 0;
    FillHeader(record_, action, library);
    C1020Message &m = record_.Msg();
    SetRequestField(m.include_aut_data, 1, include_authority ? "Y" : "N");
    SetRequestField(m.base, 20, base);
    m.set = 0;
    m.no_prev_acc = before;
    m.no_next_acc = after;
    // The split works in place, so lines_ points into the message's reply text and is good only
    // until the record is used again. A no_acc of 16 asks for 17 entries; 0 asks for none, not
    // even the caption.
    if (Exchange(record_, library, false) == 0) {
        // The list's caption line comes on top of its no_acc entries.
        lineCount_ = SplitListField(m.reply, m.no_acc > 0 ? m.no_acc + 1 : 0, lines_, kLines);
        // The flags say which ends of the stored range this page renews. An empty link in the
        // reply clears the has-flag but leaves the old link text in place.
        if (updatePrevious) {
            hasPrevious_ = m.prev_link[0] != '\0';
            if (hasPrevious_) previousLink_ = m.prev_link;
        }
        if (updateNext) {
            hasNext_ = m.next_link[0] != '\0';
            if (hasNext_) nextLink_ = m.next_link;
        }
        // Kept for later scans: Scan sends reqCode_ back when it is to stay in the same index.
        reqAlpha_ = m.req_alpha;
        reqCode_ = m.req_code;
        reqText_ = m.req_text;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC1020::ScanText(RequestResult &out, const std::string &library,
                                     const std::string &base, const std::string &reqCode,
                                     const std::string &reqAlpha, const std::string &reqText) {
    record_.Reset();
    C1020Message &m = record_.Msg();
    SetRequestField(m.req_alpha, 1, reqAlpha);
    SetRequestField(m.req_code, 5, reqCode);
    SetRequestField(m.req_text, 2000, reqText);
    // One entry before the requested text and 15 from it on; a fresh start, so both links are
    // renewed.
    return Send(out, "TEXT", library, base, 1, 15, true, true);
}

// Direction 0 pages back, any other value forward. An empty link continues from the stored next or
// previous link, so a ScanText or earlier Scan must have set it.
RequestResult RequestC1020::Scan(RequestResult &out, const std::string &library,
                                 const std::string &base, const std::string &link, int direction,
                                 bool sameIndex) {
    record_.Reset();
    C1020Message &m = record_.Msg();
    if (sameIndex) SetRequestField(m.req_code, 5, reqCode_);
    bool forward = direction != 0;
    std::string from = !link.empty() ? link : forward ? nextLink_ : previousLink_;
    SetRequestField(m.request_link, 2000, from);
    // Only the link on the side being moved to is renewed, so the other still marks the far end of
    // what has been read. Direction -1 goes forward but renews both, as for a page that replaces
    // the whole view.
    return forward ? Send(out, "SEQ", library, base, 0, 16, direction == -1, true)
                   : Send(out, "SEQ", library, base, 15, 1, true, false);
}

// ---- C1012, C1026, C1030, C1004 ----

RequestResult RequestC1012::Browse(RequestResult &out, const std::string &library,
                                   const std::string &base, const int32_t *entries, int count,
                                   bool heading) {
    record_.Reset();
    FillHeader(record_, heading ? "HEADING" : "", library);
    C1012Message &m = record_.Msg();
    SetRequestField(m.base, 20, base);
    m.set = 0;
    count = std::clamp(count, 0, kEntries);
    // All kEntries slots are written: entries 5 and 9 go out as 5, 9, 0, 0 and so on, and entries
    // is not read past count.
    for (int i = 0; i < kEntries; ++i)
        m.req_acc_seq[i] = i < count ? entries[i] : 0;
    if (Exchange(record_, library, false) == 0) setNumber_ = m.set_no;
    const MessageHeader &h = record_.Header();
    // ResultOf would leave message_text empty, so the header's fields are passed on here together
    // with its message text.
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha,
                             h.error_text, h.message_text);
}

RequestResult RequestC1026::Send(RequestResult &out, const std::string &library,
                                 const std::string &base, const int32_t *numbers, int count,
                                 const std::string &code) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1026Message &m = record_.Msg();
    SetRequestField(m.base, 20, base);
    m.set = 0;
    SetRequestField(m.code, 5, code);
    count = std::clamp(count, 0, kNumbers);
    // Unused slots go out as zero, and a count above kNumbers is cut so that the array is not
    // overrun.
    for (int i = 0; i < kNumbers; ++i)
        m.doc_numbers[i] = i < count ? numbers[i] : 0;
    m.set_number = 0;
    if (Exchange(record_, library, false) == 0) setNumber_ = m.set_number;
    return ResultOf(out, record_);
}

RequestResult RequestC1030::Send(RequestResult &out, const std::string &library,
                                 int32_t setNumber, const std::string &findString, bool heading) {
    record_.Reset();
    FillHeader(record_, heading ? "HEADING" : "", library);
    C1030Message &m = record_.Msg();
    m.set_number = setNumber;
    SetRequestField(m.find_string, 100, findString);
    // The line found stays in lineNumber_ from the last successful call; a failed search does not
    // reset it.
    if (Exchange(record_, library, false) == 0) lineNumber_ = m.line_number;
    return ResultOf(out, record_);
}

RequestResult RequestC1004::Send(RequestResult &out, const std::string &library,
                                 const std::string &base, int32_t accSeq) {
    // Zeroed before the call so that a failure leaves an empty list rather than the last one's
    // lines. On success number_lines is the limit for the split, with no extra entry for a caption
    // as in C1020.
    lineCount_ = 0;
    record_.Reset();
    FillHeader(record_, "", library);
    C1004Message &m = record_.Msg();
    SetRequestField(m.base, 20, base);
    m.set = 0;
    m.req_acc_seq = accSeq;
    if (Exchange(record_, library, false) == 0)
        lineCount_ = SplitListField(m.reply, m.number_lines, lines_, kLines);
    return ResultOf(out, record_);
}
