// Report output (format in xprt.h): settings, printouts of records and lists with their heads
// and feet, the HTML step, and the print file with its header lines.
#include "server/interchange/report/xprt.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <strings.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/bio.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/set_file.h"
#include "server/foundation/trl.h"
#include "server/foundation/xmlw.h"
#include "server/records/format_lookup.h"
#include "server/records/linked_retrieval.h"
#include "server/records/outside_services.h"
#include "server/records/rec.h"
#include "server/records/xml_print.h"

namespace {

// Longest texts held.
constexpr size_t kActionMax = 20, kCommandMax = 20, kStyleMax = 50, kAddressMax = 100,
                 kSubjectMax = 254, kFormMax = 20, kLanguageMax = 11, kEncodingMax = 23;
constexpr int kLinkDepthMax = 4; // linked records of linked records: no endless cycle of links
const char *const kRawXml = "RAW_XML\n";
const char *const kHeader = "## - ";

// Holds the settings and progress of one printout. An empty string means the setting was not
// given, which is what lets form defaults fill in only the mode and style nobody chose.
struct State {
    std::string mode, action, command, style, address, subject, file, form, language, encoding;
    // The language in force before the first switch; empty means there is nothing to switch back.
    std::string savedLanguage;
    // 0 when no output is open, 1 after XPRT_Open, 2 after XPRT_Reopen. The value 2 selects the
    // other open mode in writeFile.
    int open = 0;
    bool transform = true, columnHeader = true, pageHead = true, pageFoot = true;
    // Its memory goes back through MEM_DataFree, so code that replaces a State has to carry this
    // buffer over or free it first.
    DataBuffer content{};
    int depth = 0;        // nesting of linked-record lists
    bool finishing = false; // the printout is being finished: nothing more begins
};

// The process's report output; a request with one of its own names it in its request context.
State processState;
// Resolved anew on each call, so changing COMM.report redirects the whole module at once. A
// non-null COMM.report must come from XPRT_NewState, because it is cast without a check.
State &current() {
    return COMM.report != nullptr ? *reinterpret_cast<State *>(COMM.report) : processState;
}
// One hook for the process, shared by all States; a negative result ends the list.
int (*listStep)() = nullptr; // before each record of a list

std::string cut(const char *value, size_t max) {
    std::string s = value ? value : "";
    if (s.size() > max) s.resize(max);
    return s;
}

// A value for a header line: control bytes (line ends among them) removed.
std::string headerValue(const char *value, size_t max) {
    std::string out;
    // A line feed left in a value would begin a new line in the head of the print file. Removal
    // comes before the cut, so max counts only the bytes kept.
    for (const char *p = value ? value : ""; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) out.push_back(*p);
    if (out.size() > max) out.resize(max);
    return out;
}

// An unset mode counts as not plain: the content is then built as XML and the file is headed HTML.
bool plain() {
    return current().mode == "PLAIN";
}

std::string currentLanguage() {
    char code[4] = "";
    GTX_GetLanguage(code);
    return code;
}

void switchLanguage() {
    if (current().language.empty()) return;
    std::string now = currentLanguage();
    // Saved on the first switch only. If ENG was in force and GER then FRE are asked for, ENG
    // stays saved and is what comes back.
    if (current().savedLanguage.empty()) current().savedLanguage = now;
    if (strcasecmp(now.c_str(), current().language.c_str()) != 0) GTX_Get(current().language.c_str());
}

void restoreLanguage() {
    if (current().savedLanguage.empty()) return;
    if (strcasecmp(currentLanguage().c_str(), current().savedLanguage.c_str()) != 0)
        GTX_Get(current().savedLanguage.c_str());
    // Clearing it makes a second call do nothing, so XPRT_Close can call this again after finish
    // has done so.
    current().savedLanguage.clear();
}

void defaultSubject() {
    // A subject already set wins. Form and address may arrive in either order, so this runs when
    // the address is set and again in writeFile.
    if (current().form.empty() || current().address.empty() || !current().subject.empty()) return;
    const char *text = GTX_Text("Header", current().form.c_str());
    // Getting the name itself back is taken to mean that the form has no subject text of its own;
    // the general one is used instead.
    if (std::strcmp(text, current().form.c_str()) == 0) text = GTX_Text("Header", "MAILSUBJECT");
    current().subject = headerValue(text, kSubjectMax);
}

// Every setting and flag back to its start, except what keep names.
void reset(bool keepFileAndState) {
    std::string file = current().file;
    int open = current().open;
    // The buffer is carried across the assignment of a fresh State, otherwise its memory could no
    // longer be reached and freed.
    DataBuffer content = current().content;
    current() = State();
    current().content = content;
    if (keepFileAndState) {
        current().file = file;
        current().open = open;
    }
}

int setOption(int option, char *value);

// With the current form: the mode of its TYPE=, its STYLE=, its COMMAND=.
void formDefaults() {
    if (current().form.empty() || COMM.current_file == nullptr) return;
    ApplDictFormat *f = FRM_GetPrintForm(current().form.c_str());
    if (f == nullptr) return;
    // With an empty value XPRT_OPT_HTML sets the mode and leaves the style alone.
    char none[1] = "";
    // A mode set earlier wins over the one of the form, and the same holds for the style below.
    if (current().mode.empty()) {
        if (f->output_type == 'H') setOption(XPRT_OPT_HTML, none);
        if (f->output_type == 'P') setOption(XPRT_OPT_PLAIN, none);
        if (f->output_type == 'X') setOption(XPRT_OPT_RAW_XML, none);
    }
    if (current().style.empty() && f->style != nullptr) current().style = cut(f->style, kStyleMax);
    // Unlike mode and style, a usable command of the form replaces the action set before and
    // clears the address, each time the defaults are applied.
    if (f->command != nullptr && f->command[0] != '\0') {
        std::string command = f->command;
        setOption(XPRT_OPT_EXECUTE, command.data());
    }
}

void nameForm(const char *form) {
    // A null or empty name keeps the form named before, whose defaults are then applied again.
    if (form != nullptr && form[0] != '\0') current().form = cut(form, kFormMax);
    formDefaults();
}

// Callers go on to use dd_pool and dd_file without testing them, so this has to pass before any
// record is read.
int checkContext() {
    if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) return XPRT_E_POOL;
    if (COMM.current_file == nullptr || COMM.current_file->dd_file == nullptr) return XPRT_E_FILE;
    return 0;
}

// The start of an XML printout: the declaration and the element PRINTOUT (not in PLAIN).
void xmlStart() {
    if (plain()) return;
    XML_DocOpen(&current().content, current().encoding.empty() ? nullptr : current().encoding.c_str());
    // PRINTOUT stays open here while the records are written into it; finish ends the document
    // with XML_DocClose.
    XML_TagOpen(&current().content, "PRINTOUT");
}

// A printout begun plain whose mode turns to HTML or XML before anything was written: it gets
// the start of an XML printout, as if it had begun in that mode.
void xmlStartLate() {
    // A printout begun as XML already has content, so the length test prevents a second start. The
    // finishing flag does the same while finish applies the form defaults to a document already
    // closed.
    if (current().open != 0 && !current().finishing && current().content.length == 0) xmlStart();
}

int begin() {
    // The defaults come first because they can set the mode, and xmlStart looks at the mode to
    // decide whether anything is written.
    formDefaults();
    int rc = checkContext();
    if (rc != 0) return rc;
    // Switched only after the context check, so a call that fails there does not change the
    // language here.
    switchLanguage();
    if (current().content.size == 0) MEM_DataInit(&current().content, REC_MaxRecLen());
    MEM_DataClear(&current().content);
    xmlStart();
    return 0;
}

// A content line beginning like a header line gets a blank in front.
std::string guarded(const char *data, size_t n) {
    std::string out;
    out.reserve(n);
    const size_t h = std::strlen(kHeader);
    for (size_t i = 0; i < n; ++i) {
        // Tested at the first byte and after each line feed. In the 8 bytes "x\n## - y" the match
        // is at i = 2, where 6 bytes remain and 5 are needed, giving "x\n ## - y". The length test
        // keeps memcmp inside the data.
        if ((i == 0 || data[i - 1] == '\n') && n - i >= h && std::memcmp(data + i, kHeader, h) == 0)
            out.push_back(' ');
        out.push_back(data[i]);
    }
    return out;
}

int writeFile() {
    if (current().file.empty()) return XPRT_E_FILE;
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, current().file.c_str(), current().open == 2 ? 'E' : 'O', 'B') != 0)
        return XPRT_E_OPEN;
    // RAW_XML carries its own line feed: an empty line follows its header line.
    std::string head = kHeader + (current().mode.empty() ? std::string("HTML") : current().mode) + "\n";
    // Mode PLAIN with action EXECUTE and command lp gives the two lines "## - PLAIN" and "## -
    // EXECUTE lp". An address takes precedence over a command.
    if (!current().action.empty()) {
        head += kHeader + current().action;
        if (!current().address.empty())
            head += " " + current().address;
        else if (!current().command.empty())
            head += " " + current().command;
        head += "\n";
    }
    // Looks up its text in the language of the printout, so finish restores the earlier language
    // only after the file is written.
    defaultSubject();
    if (!current().subject.empty()) head += std::string(kHeader) + "SUBJECT " + current().subject + "\n";
    const char *data = current().content.data ? current().content.data : "";
    int length = static_cast<int>(current().content.length);
    char *converted = nullptr;
    if (!current().encoding.empty() && length > 0) {
        int n = 0;
        // Only the content is converted, not the header lines. If the conversion fails, the
        // content is written as it stands.
        if (TRU_Buf(data, &converted, length, &n, current().encoding.c_str()) >= 0 && converted) {
            data = converted;
            length = n;
        }
    }
    // Guarding comes after conversion, so the bytes tested are the ones that reach the file.
    std::string body = guarded(data, static_cast<size_t>(length));
    if (converted != nullptr) MEM_Free(converted);
    int rc = BIO_Write(&f, head.data(), static_cast<int>(head.size()));
    if (rc == 0 && !body.empty()) rc = BIO_Write(&f, body.data(), static_cast<int>(body.size()));
    // A failed close makes the whole write fail, even when both writes went well.
    if (BIO_Close(&f) != 0) rc = -1;
    return rc == 0 ? 0 : XPRT_E_OPEN;
}

std::string first3(const char *name) {
    return std::string(name ? name : "").substr(0, 3);
}

int finish() {
    // The document must be complete before XML_Transform reads it below.
    if (!plain()) XML_DocClose(&current().content);
    current().finishing = true;
    formDefaults();
    current().finishing = false;
    int rc = 0;
    if (current().transform) {
        std::string style = current().style;
        // Without a style the name is built from file and form: file CUSTOMER with form LABEL
        // gives CUS_LABEL.
        if (style.empty()) {
            style = first3(COMM.current_file ? COMM.current_file->name : "") + "_" + current().form;
            if (!current().mode.empty() && current().mode != "HTML") style += "_" + current().mode;
        }
        DataBuffer result;
        MEM_DataInit(&result, 0);
        rc = XML_Transform(&current().content, style.c_str(), &result);
        if (rc == 0 || rc == IFS_E_TRANSFORM) { // a failed transformation prints its error text
            MEM_DataClear(&current().content);
            if (result.length > 0) MEM_DataMove(&current().content, result.length, result.data);
            rc = 0;
        }
        MEM_DataFree(&result);
    }
    // Any other error of the transformation skips the file, but the language, settings and buffer
    // are still put back below.
    if (rc == 0) rc = writeFile();
    restoreLanguage();
    // The file name has to survive because XPRT_Reopen continues the same file; form, mode, action
    // and the other settings are gone afterwards.
    reset(true);
    MEM_DataFree(&current().content);
    return rc;
}

// ---- Heads, feet, records and lists ----

// A list of form steps: the texts of its steps when the first carries one, else each step
// as an editing procedure on the record; in XML inside the element.
int steps(ApplDictFormat *form, ApplDictColumn *list, const char *element, Record *rec) {
    // No steps means no element either, not an empty one.
    if (list == nullptr) return 0;
    DataBuffer *out = &current().content;
    bool xml = !plain();
    if (xml) XML_TagOpen(out, element);
    int rc = 0;
    // The first step decides for the whole list: if it has a text, later steps without one are
    // skipped instead of being run as procedures.
    bool texts = list->head != nullptr && list->head[0] != '\0';
    for (ApplDictColumn *c = list; c != nullptr && rc >= 0; c = c->next) {
        if (texts) {
            if (c->head == nullptr || c->head[0] == '\0') continue;
            const char *text = GTX_Text("Header", c->head);
            if (xml)
                XML_TaggedOut(out, "TEXT", text);
            else
                rc = PFRM_PutText(out, text, static_cast<uint32_t>(std::strlen(text)));
            continue;
        }
        // The format's own column list runs whole in one call.
        rc = xml ? XFRM_RecEdit(out, form, c, rec) : PFRM_RecEdit(out, form, c, rec);
        // Going on would print the whole column list once more for each further column: three
        // times for a form with three columns.
        if (c == form->columns && form->column_count > 1) break;
    }
    // Reached after a failed step too, so the element is closed in any case.
    if (xml) XML_TagClose(out);
    return rc < 0 ? rc : 0;
}

// Declared ahead because writeList and linkedRecords call each other.
int writeList(IdList *ids, ApplDictFormat *form);

// The records linked to rec by the form's LINK=, as a list with the form of LIST= of the
// target file. Whatever fails on the way leaves them out.
void linkedRecords(ApplDictFormat *form, Record *rec) {
    // A record printed at the top has depth 0, so lists nest four deep; records in the fourth list
    // are printed without their own links.
    if (form->link == nullptr || form->link[0] == '\0' || form->list == nullptr ||
        form->list[0] == '\0' || current().depth >= kLinkDepthMax)
        return;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    ApplDictLink *link = GEN_ADLink(file->links, form->link);
    if (link == nullptr) return;
    // A link without a file number belongs to the current file. If that is file 5, number 0
    // becomes 5 and the link's target file is listed; with number 7 the records of file 7 are
    // listed.
    uint16_t fileNo = link->dd_file_no ? link->dd_file_no : file->dd_file->number;
    DataDictFile *source = GEN_DDFile(pool->dd_pool->files, fileNo);
    if (source == nullptr) return;
    DataDictLink *ddLink = GEN_DDLink(source->links, link->dd_link_no);
    if (ddLink == nullptr) return;
    // A link of the file itself leads to its target file; a link of another file (followed
    // backwards) leads to the records of that file.
    DataDictFile *dest = fileNo == file->dd_file->number ? ddLink->target_file : source;
    ApplDictFile *target = nullptr;
    // Finds the application's entry for that data file, since forms and COMM.current_file work
    // with the entry and not with the data file itself.
    for (ApplDictFile *f = pool->files; f != nullptr && target == nullptr; f = f->next)
        if (dest != nullptr && f->dd_file == dest) target = f;
    if (target == nullptr) return;
    IdList ids{};
    if (LST_Alloc(&ids, 0) != 0) return;
    if (RET_GetLinkList(pool, source, ddLink, static_cast<int32_t>(rec->id), &ids, link->direct) ==
        0) {
        // writeList overwrites both counters and reads its records through COMM.current_file. All
        // three are put back below, or the outer list would go on in the wrong file with wrong
        // numbers.
        int32_t no = COMM.list_record_no, count = COMM.list_record_count;
        COMM.current_file = target;
        // Looked up after the switch of file, because the form belongs to the target file.
        ApplDictFormat *listForm = FRM_GetPrintForm(form->list);
        if (listForm != nullptr) {
            ++current().depth;
            writeList(&ids, listForm);
            --current().depth;
        }
        COMM.current_file = file;
        COMM.list_record_no = no;
        COMM.list_record_count = count;
    }
    LST_Free(&ids);
}

int writeRecord(ApplDictFormat *form, Record *rec) {
    DataBuffer *out = &current().content;
    int rc;
    if (!plain()) {
        // In XML the column headings stand before REPREC, outside the record; in PLAIN they follow
        // the head of the record.
        if (form->head == 'Y' && current().columnHeader) steps(form, form->columns, "HEADER", rec);
        XML_TagOpen(out, "REPREC");
        steps(form, form->rec_head, "HEADER", rec);
        rc = XFRM_RecBody(out, form, rec);
        // A failed body leaves out the linked records, but the foot and the closing tag still
        // follow, so the XML stays balanced.
        if (rc >= 0) linkedRecords(form, rec);
        steps(form, form->rec_foot, "FOOTER", rec);
        XML_TagClose(out);
    } else {
        steps(form, form->rec_head, "HEADER", rec);
        if (form->head == 'Y' && current().columnHeader) steps(form, form->columns, "HEADER", rec);
        rc = PFRM_RecBody(out, form, rec);
        if (rc >= 0) linkedRecords(form, rec);
        steps(form, form->rec_foot, "FOOTER", rec);
    }
    return rc < 0 ? rc : 0;
}

int writeList(IdList *ids, ApplDictFormat *form) {
    DataBuffer *out = &current().content;
    bool xml = !plain();
    uint32_t count = ids ? ids->count : 0;
    // An empty list leaves no trace in XML, while in PLAIN the page head, column headings and page
    // foot are still printed.
    if (xml && count == 0) return 0;
    // Stands in as the record for heads and feet that belong to the list and not to one of its
    // records.
    Record empty{};
    REC_Init(&empty, REC_HEAD_SIZE, REC_EXTERNAL);
    // The flag is off once XPRT_PageHead has written a head itself.
    if (form->page_head && current().pageHead) steps(form, form->page_head, "HEADER", &empty);
    if (xml) XML_TagOpen(out, "REPLIST");
    if (form->head == 'Y') steps(form, form->columns, "HEADER", &empty);
    COMM.list_record_count = static_cast<int32_t>(count);
    ApplDictPool *pool = COMM.current_pool;
    int stopped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Asked before the record is read. A negative answer ends the loop, yet the foot and
        // closing tag are still written and the answer is returned.
        if (listStep != nullptr && (stopped = listStep()) < 0) break;
        // Counts positions in the list, not records printed: if the second of three cannot be
        // read, the others are numbered 1 and 3 of 3.
        COMM.list_record_no = static_cast<int32_t>(i + 1);
        int32_t id = 0;
        LST_Get(ids, i, &id);
        Record rec{};
        if (id < 1 || REC_Read(pool->dd_pool, COMM.current_file->dd_file, static_cast<uint32_t>(id),
                               &rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) {
            REC_Free(&rec);
            continue; // records that cannot be read are passed over
        }
        if (xml) XML_TagOpen(out, "ENTRY");
        steps(form, form->rec_head, "HEADER", &rec);
        if (xml)
            XFRM_RecBody(out, form, &rec);
        else
            PFRM_RecBody(out, form, &rec);
        int32_t no = COMM.list_record_no, total = COMM.list_record_count;
        linkedRecords(form, &rec);
        COMM.list_record_no = no;
        COMM.list_record_count = total;
        steps(form, form->rec_foot, "FOOTER", &rec);
        if (xml) XML_TagClose(out);
        REC_Free(&rec);
    }
    if (form->page_foot && current().pageFoot) steps(form, form->page_foot, "FOOTER", &empty);
    if (xml) XML_TagClose(out);
    REC_Free(&empty);
    return stopped < 0 ? stopped : 0;
}

// The print form of that name for a write: -453, -454, -455.
int lookup(const char *name, ApplDictFormat **form) {
    int rc = checkContext();
    if (rc != 0) return rc;
    // Done before the output begins, so that begin already finds the mode this form asks for.
    nameForm(name);
    *form = FRM_GetPrintForm(name ? name : "");
    return *form ? 0 : XPRT_E_FORM;
}

// Runs one write: inside an open output, or as a whole printout of its own.
template <typename Write> int printout(Write write) {
    // Taken before begin and kept, since open stays 0 throughout a printout of its own.
    bool whole = current().open == 0;
    if (whole) {
        int rc = begin();
        if (rc != 0) return rc;
    }
    int rc = write();
    // A write that fails or is stopped does not reach finish, so such a printout produces no file.
    if (whole && rc == 0) rc = finish();
    return rc;
}

int setOption(int option, char *value) {
    const char *v = value ? value : "";
    switch (option) {
    case XPRT_OPT_TYPE: {
        // Any type other than PLAIN or XML, an empty one included, is treated as HTML.
        int to = XPRT_OPT_HTML;
        if (strcasecmp(v, "PLAIN") == 0) to = XPRT_OPT_PLAIN;
        if (strcasecmp(v, "XML") == 0) to = XPRT_OPT_RAW_XML;
        return setOption(to, value);
    }
    case XPRT_OPT_PLAIN:
        current().mode = "PLAIN";
        current().transform = false;
        // Drops what an open output has gathered so far, including the XML start, which has no
        // place in plain text.
        if (current().open != 0) MEM_DataClear(&current().content);
        return 0;
    case XPRT_OPT_NO_COLUMNS:
        current().columnHeader = false;
        return 0;
    case XPRT_OPT_ACCEPTED:
        return 0;
    case XPRT_OPT_HTML:
        current().mode = "HTML";
        // Only a value beginning with a letter is taken as a style; otherwise the earlier style
        // stays.
        if (std::isalpha(static_cast<unsigned char>(v[0]))) current().style = cut(v, kStyleMax);
        xmlStartLate();
        return 0;
    case XPRT_OPT_RAW_XML:
        current().mode = kRawXml;
        current().transform = false;
        xmlStartLate();
        return 0;
    case XPRT_OPT_MESSAGE:
        current().action = "MESSAGE";
        return 0;
    case XPRT_OPT_EXECUTE: {
        // One byte more than allowed is kept so that excess shows: a command of 25 bytes is cut to
        // 21, which is over 20 and refused, while one of 20 passes whole.
        std::string command = headerValue(v, kCommandMax + 1);
        if (command.empty() || command.size() > kCommandMax) return 0; // never a cut command
        current().action = "EXECUTE";
        current().command = command;
        // writeFile prefers an address to a command, so one left from an earlier option would hide
        // this command.
        current().address.clear();
        return 0;
    }
    case XPRT_OPT_PREVIEW:
        current().action = "PREVIEW";
        return 0;
    case XPRT_OPT_SAVE_AS:
        current().action = "SAVE_AS";
        return 0;
    case XPRT_OPT_EDIT:
        current().action = "EDIT";
        return 0;
    case XPRT_OPT_EMAIL: {
        std::string address = headerValue(v, kAddressMax);
        // An empty address changes nothing, not even the action.
        if (address.empty()) return 0;
        current().action = "EMAIL_ADDRESS";
        current().address = address;
        defaultSubject();
        return 0;
    }
    case XPRT_OPT_SUBJECT:
        current().subject = headerValue(v, kSubjectMax);
        return 0;
    case XPRT_OPT_LANGUAGE:
        current().language = cut(v, kLanguageMax);
        switchLanguage();
        return 0;
    case XPRT_OPT_FORM:
        // Only notes the name; mode, style and command of the form follow when the defaults are
        // next applied.
        current().form = cut(v, kFormMax);
        return 0;
    case XPRT_OPT_ENCODING:
        // Must be set before the printout begins if the XML declaration is to name it, because
        // xmlStart writes that once.
        current().encoding = cut(v, kEncodingMax);
        return 0;
    case XPRT_OPT_FILE: {
        // Comes before the reset, which would wipe the saved language. Naming a file clears the
        // settings, so other options have to be set after this one.
        restoreLanguage();
        reset(false);
        if (v[0] != '\0') {
            current().file = cut(v, XPRT_NAME_MAX);
            return 0;
        }
        char *name = BIO_TmpFile(PAR_GetString(COMM.config_set, "Directories", "Temp"), 1);
        // A name that is too long is refused, since a cut one would point to a different file.
        if (name == nullptr || std::strlen(name) > XPRT_NAME_MAX) {
            MEM_Free(name);
            return XPRT_E_OPEN;
        }
        current().file = name;
        MEM_Free(name);
        // Hands the chosen name back, so a caller passing an empty, non-null value must provide
        // XPRT_NAME_MAX + 1 writable bytes.
        if (value != nullptr) std::snprintf(value, XPRT_NAME_MAX + 1, "%s", current().file.c_str());
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

int XPRT_Param(int option, char *value) {
    return setOption(option, value);
}

int XPRT_Open(const char *file, const char *form) {
    // A null file keeps the name and options set before through XPRT_Param; any other value, even
    // an empty one, clears them.
    if (file != nullptr) {
        std::string name = cut(file, XPRT_NAME_MAX);
        // A writable copy, because setOption may write a generated name into its value.
        char text[XPRT_NAME_MAX + 1];
        std::snprintf(text, sizeof text, "%s", name.c_str());
        int rc = setOption(XPRT_OPT_FILE, text);
        if (rc != 0) return rc;
    }
    if (form != nullptr && form[0] != '\0') current().form = cut(form, kFormMax);
    int rc = begin();
    if (rc != 0) return rc;
    // Set only once begin has succeeded.
    current().open = 1;
    return 0;
}

int XPRT_Reopen(const char *form) {
    if (current().file.empty()) return XPRT_E_FILE;
    if (current().open != 0) {
        // Writes the pending printout to the file first. It also wipes the form, which is why the
        // new one is named after it.
        int rc = finish();
        if (rc != 0) return rc;
    }
    if (form != nullptr && form[0] != '\0') current().form = cut(form, kFormMax);
    int rc = begin();
    if (rc != 0) return rc;
    current().open = 2;
    return 0;
}

int XPRT_Close() {
    // The first error is kept and returned, but the clean-up below runs either way, also when
    // nothing was open.
    int rc = current().open != 0 ? finish() : 0;
    restoreLanguage();
    reset(false);
    MEM_DataFree(&current().content);
    return rc;
}

const char *XPRT_TagOpen(const char *name) {
    if (!plain() && name != nullptr) XML_TagOpen(&current().content, name);
    // Returns the name whether or not an element was written.
    return name;
}

int XPRT_Record(int32_t id, Record *rec, const char *form) {
    ApplDictFormat *f = nullptr;
    int rc = lookup(form, &f);
    if (rc != 0) return rc;
    Record own{};
    Record *r = rec;
    // A record passed in is used as it is and id is ignored. Without one, an id below 1 prints
    // nothing and counts as success.
    if (r == nullptr) {
        if (id < 1) return 0;
        rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                      static_cast<uint32_t>(id), &own, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) {
            REC_Free(&own);
            return rc == 1 ? XPRT_E_RECORD : rc;
        }
        r = &own;
    }
    rc = printout([&] { return writeRecord(f, r); });
    // Only the record read here is freed; one passed in stays with the caller.
    if (r == &own) REC_Free(&own);
    return rc;
}

int XPRT_VRecord(Record *rec, const char *form) {
    ApplDictFormat *f = nullptr;
    int rc = lookup(form, &f);
    if (rc != 0) return rc;
    if (rec == nullptr) return XPRT_E_RECORD;
    return printout([&] {
        // The form is not used for the body; looking it up above checks that it exists and applies
        // its mode.
        if (plain()) return PFRM_VirtRecBody(&current().content, rec) < 0 ? -1 : 0;
        XML_TagOpen(&current().content, "REPREC");
        int r = XFRM_VirtRecBody(&current().content, rec);
        XML_TagClose(&current().content);
        return r < 0 ? r : 0;
    });
}

int XPRT_List(ResultSet *set, const char *form) {
    ApplDictFormat *f = nullptr;
    int rc = lookup(form, &f);
    if (rc != 0) return rc;
    // A null set is handled as an empty list.
    return printout([&] { return writeList(set ? &set->ids : nullptr, f); });
}

int XPRT_PageHead(const char *form, Record *rec) {
    if (current().open == 0) return 0;
    ApplDictFormat *f = nullptr;
    int rc = lookup(form, &f);
    if (rc != 0) return rc;
    Record empty{};
    REC_Init(&empty, REC_HEAD_SIZE, REC_EXTERNAL);
    steps(f, f->page_head, "HEADER", rec ? rec : &empty);
    REC_Free(&empty);
    // Lists that follow leave out their own page head until the settings are next reset, even if
    // this form had none to write.
    current().pageHead = false;
    return 0;
}

int XPRT_PageFoot(const char *form, Record *rec) {
    if (current().open == 0) return 0;
    ApplDictFormat *f = nullptr;
    int rc = lookup(form, &f);
    if (rc != 0) return rc;
    Record empty{};
    REC_Init(&empty, REC_HEAD_SIZE, REC_EXTERNAL);
    // Written where the call is made, not held back to the end of the page.
    steps(f, f->page_foot, "FOOTER", rec ? rec : &empty);
    REC_Free(&empty);
    current().pageFoot = false;
    return 0;
}

// The state moves whole: a batch task's printout written in slices lives apart from the
// printouts of the requests served between the slices (its request context names it).
XprtState *XPRT_NewState() { return reinterpret_cast<XprtState *>(new State()); }

void XPRT_FreeState(XprtState *state) {
    State *s = reinterpret_cast<State *>(state);
    // The content is released separately, before the State itself. COMM.report must no longer name
    // this State afterwards.
    if (s != nullptr) MEM_DataFree(&s->content);
    delete s;
}

// Takes effect for all printouts of the process; null turns it off.
void XPRT_SetListStep(int (*step)()) { listStep = step; }
