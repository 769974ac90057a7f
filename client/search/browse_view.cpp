/*
 * Scans the headings of a library index, shows them as a list that is paged in both directions,
 * and turns the selected headings into record sets for the other search panes. A scan starts from
 * the typed text or from a heading number. Its reply fills the list, and the links it carries to
 * the neighbouring pages are kept in the view for later paging. The requests are shared instances
 * that hold their last reply, so lines, links and set numbers must be read before the same request
 * is sent again. The base and library codes, and the remote flag derived from them, must change
 * together, because each request uses them.
 */
#include "client/search/browse_view.h"
#include "client/core/fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/search/correct_dialogs.h"
#include "client/search/history_popup.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/search/view_parts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

const char kSection[] = "SearchBrowse";
const char kHistoryList[] = "SEAR_FIND_REQUEST_L";
constexpr int kMsgDropPopup = 31351;  // a closed history popup is destroyed

// The key of the list's one selected line; false when none or more than one is selected.
bool SingleSelectedKey(AListBox *list, std::string *key) {
    // The search stops at the second selected line, so the key is written when exactly one line is
    // selected and is left untouched otherwise.
    int selected = -1;
    for (int i = 0; i < list->Count(); ++i) {
        if (!list->IsSelected(i)) continue;
        if (selected >= 0) return false;
        selected = i;
    }
    if (selected < 0) return false;
    list->GetLineKey(key, selected);
    return true;
}

// A heading number becomes a link of nine digits with leading zeros: 42 gives "000000042". The 16
// bytes hold any int32_t, sign included.
std::string Link(int32_t number) {
    char link[16];
    std::snprintf(link, sizeof link, "%09ld", long(number));
    return link;
}

// The list shows a vertical scroll bar once its lines no longer fit.
bool HasScrollBar(AListBox *list) {
    // An empty list counts as having no scroll bar, so FillPage goes on asking for pages.
    return list->Count() > 0 && list->MaxTopIndex() > 0;
}

// The set's default name: the text "SetName.Title1" with the set number.
std::string DefaultSetName(int32_t set) {
    TextResources local;
    // The local resources stand in when the application has no current ones.
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string out;
    FormatArguments(texts->GetWindowText("SetName", "Title1", "d"), {int64_t(set)}, &out);
    return out;
}

}  // namespace

// Splits a line key by position: kind in 0 to 4, the records flag at 5, the references flag at 6,
// and from 10 on either a nine-digit number or a text. The key "IND  YN   000001234" gives kind
// "IND", records true, references false and number 1234.
ScanHeading ReadScanHeading(const std::string &key) {
    ScanHeading h;
    // The view is given its length of 2 so that the NUL belongs to the characters trimmed; a plain
    // C string would end before it.
    h.kind = TrimmedEnd(key.substr(0, std::min<size_t>(5, key.size())), std::string_view(" \0", 2));
    h.records = key.size() > 5 && key[5] == 'Y';
    h.references = key.size() > 6 && key[6] == 'Y';
    // Number and text are read from the same place, and the heading's kind decides which of them
    // the callers use. A key of ten characters or fewer leaves both as ScanHeading sets them.
    if (key.size() > 10) {
        h.number = int32_t(std::strtol(key.substr(10, 9).c_str(), nullptr, 10));
        h.text = TrimmedEnd(key.substr(10), std::string_view(" \0", 2));
    }
    return h;
}

SearchBrowse::SearchBrowse() : ABaseFormView("SearchBrowse", kTemplate), bases_("SearBase.dat", 0) {
    char value[101];
    ReadCommonZadIviSetting(kSection, "IncludeAUTData", "Y", value, sizeof value, 0, false);
    // Just the exact value "Y" turns the option on. The destructor writes it back as "Y" or "N".
    include_authority_ = std::strcmp(value, "Y") == 0;
    bases_.Load();
    // The first base is taken before the controls are added, because the code combo below is
    // created with its library and base. A library code beginning with EXT in any letter case
    // marks the base as remote.
    if (bases_.count > 0) {
        base_ = bases_.rows[0].code;
        library_ = bases_.rows[0].shortCode;
        remote_ = ::strncasecmp(library_.c_str(), "EXT", 3) == 0;
    }
    AddScreenTabCtrl(kTabs, 1);
    for (int s : {int(kBaseLabel), int(kCodeLabel), int(kTextLabel), int(kSeparator)}) Controls().AddStatic(s, 0);
    Controls().AddCombo(kBase);
    Controls().AddExpandCombo(kCode, library_.c_str(), "SEARCH-BROWSE-CODES", base_.c_str(), 1, 0);
    Controls().AddUnicodeEdit(kText, nullptr, kTextBytes, 0);
    for (int b : {int(kHistory), int(kClear), int(kOk), int(kExpand), int(kSaveSet), int(kShow)})
        Controls().AddButton(b);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

SearchBrowse::~SearchBrowse() {
    // The popups hold a pointer to this view and to popup_value_, so they go first, while both
    // still exist.
    popup_.reset();
    closed_popup_.reset();
    WriteCommonZadIviSetting(kSection, "IncludeAUTData", include_authority_ ? "Y" : "N");
}

void SearchBrowse::SetSearchPanes(SearchPanes *panes) {
    if (!panes) return;
    panes_ = panes;
    SetPaneStack(panes);
}

// ---- Small helpers ----

bool SearchBrowse::Usable(int id) {
    // A control that does not exist counts as not usable, so callers need no null test of their
    // own.
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void SearchBrowse::Beep() {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
}

std::string SearchBrowse::TextOf(size_t max) {
    AUnicodeEdit *edit = GetUnicodeEdit(kText);
    return edit ? Utf8Cut(edit->TextUtf8(), max) : std::string();
}

std::string SearchBrowse::Code() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kCode)) combo->GetSelectedText(&code);
    return code;
}

std::vector<std::string> SearchBrowse::ReplyHeadings() const {
    RequestC1020 &scan = *RequestC1020::Instance();
    std::vector<std::string> lines;
    for (int32_t i = 1; i < scan.LineCount(); ++i) lines.emplace_back(scan.Line(i));
    return lines;
}

// Each flag names an end of the list that the last reply has moved. A forward page renews the next
// link alone and a backward page the previous link alone; a new scan renews both. Renewing the
// other end too would make the list lose its place there.
void SearchBrowse::TakeLinks(bool previous, bool next) {
    RequestC1020 &scan = *RequestC1020::Instance();
    if (previous) {
        has_previous_ = scan.HasPrevious();
        previous_link_ = has_previous_ ? scan.PreviousLink() : std::string();
    }
    if (next) {
        has_next_ = scan.HasNext();
        next_link_ = has_next_ ? scan.NextLink() : std::string();
    }
}

void SearchBrowse::TakeCaption() {
    RequestC1020 &scan = *RequestC1020::Instance();
    if (AListBox *list = GetAListBox(kList))
        if (scan.LineCount() > 0) {
            list->CreateCaption();  // made once; a reply's first line heads the list
            list->SetCaptionLine(scan.Line(0));
        }
}

void SearchBrowse::ClearList() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    // With the lines gone nothing is selected, so the buttons that act on a selection are switched
    // off as well.
    UpdateButtons();
}

// ---- Set-up ----

void SearchBrowse::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab area and the list grow with the window, the buttons that act on the list keep to its
    // right edge, and the input row stays at the top left.
    for (int id : {int(kTabs), int(kList)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kShow), int(kExpand), int(kSaveSet)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kSeparator, ANCHOR_LEFT | ANCHOR_RIGHT);
    for (int id : {int(kBaseLabel), int(kBase), int(kCodeLabel), int(kCode), int(kTextLabel), int(kText),
                   int(kHistory), int(kClear), int(kOk)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

void SearchBrowse::OnInitialUpdate() {
    ABaseFormView::OnInitialUpdate();
    // The base combo is filled and the start state set once; later updates must not throw away the
    // user's choice of base.
    if (!first_update_) return;
    first_update_ = false;
    if (VembaComboBox *box = GetComboBox(kBase)) {
        box->ClearEntries();
        for (int i = 0; i < bases_.count; ++i) box->AddEntry(bases_.rows[i].name, bases_.rows[i].code, nullptr, 0);
        // Row 0 matches the base and library that the constructor took.
        if (bases_.count > 0) box->SetSelection(0);
    }
    // The lines of an earlier scan still held give the list its columns.
    RequestC1020 &scan = *RequestC1020::Instance();
    if (scan.LineCount() > 0) TakeCaption();
    for (int id : {int(kOk), int(kShow), int(kExpand), int(kSaveSet)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    // The index code last scanned with is stored per base, under the base code as key. The buffer
    // has room for five characters and the terminator.
    char code[6];
    ReadCommonZadIviSetting(kSection, base_.c_str(), "", code, sizeof code, 0, false);
    if (AExpand_Combo *combo = GetExpandCombo(kCode)) combo->SelectCode(code);
}

void SearchBrowse::Refresh() {
    SetOverviewText("", nullptr, 1);
}

void SearchBrowse::BaseChanged() {
    VembaComboBox *box = GetComboBox(kBase);
    int sel = box ? box->Selection() : -1;
    // Without a valid selection the former base stays in force.
    if (sel < 0 || sel >= bases_.count) return;
    base_ = bases_.rows[sel].code;
    library_ = bases_.rows[sel].shortCode;
    remote_ = ::strncasecmp(library_.c_str(), "EXT", 3) == 0;
    char code[6];
    ReadCommonZadIviSetting(kSection, base_.c_str(), "", code, sizeof code, 0, false);
    if (AExpand_Combo *combo = GetExpandCombo(kCode)) {
        // The combo gets the new base before the code is selected, since the remembered code
        // belongs to that base's list of codes.
        combo->SetSource(base_.c_str(), library_.c_str());
        combo->SelectCode(code);
    }
}

void SearchBrowse::UpdateOk() {
    if (UiWindow *w = Item(kOk)) w->Enable(!TextOf(1).empty());
}

void SearchBrowse::UpdateNavKeys() {
    RequestC1020 &scan = *RequestC1020::Instance();
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    (void)scan;
    bool previous = has_previous_, next = has_next_;
    // The argument follows the two flags: 1 with pages on both sides, 2 with an earlier page
    // alone, 3 with a later page alone, 0 with neither. It has to be set again after each change
    // of the links.
    list->SetBlockedNavKeys(previous && next ? 1 : previous ? 2 : next ? 3 : 0);
}

void SearchBrowse::UpdateButtons() {
    AListBox *list = GetAListBox(kList);
    // The variable "one" ends as the last selected line, so it is meaningful as the single
    // selection just when the count is 1.
    int selected = 0, one = -1;
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsSelected(i)) {
                ++selected;
                one = i;
            }
    auto enable = [this](int id, bool on) {
        if (UiWindow *w = Item(id)) w->Enable(on);
    };
    if (remote_) {
        enable(kShow, selected > 0);
        enable(kExpand, false);
        enable(kSaveSet, false);
        return;
    }
    enable(kShow, selected > 0);
    enable(kSaveSet, selected > 0);
    bool references = false;
    if (selected == 1) {
        std::string key;
        list->GetLineKey(&key, one);
        // Expand needs one heading whose key carries the references flag; with two or more
        // selected it stays off.
        references = ReadScanHeading(key).references;
    }
    enable(kExpand, references);
}

// ---- Scans and pages ----

void SearchBrowse::Scan(int32_t heading) {
    // The list is emptied before the request goes out, so after a failed scan no headings of the
    // earlier scan remain.
    ClearList();
    std::string text = TextOf(size_t(kTextBytes));
    RequestC1020 &scan = *RequestC1020::Instance();
    scan.include_authority = include_authority_;
    std::string code = Code();
    RequestResult out;
    ServerWaitScope wait;
    if (heading != 0)
        scan.Scan(out, library_, base_, Link(heading), -1, false);
    else
        scan.ScanText(out, library_, base_, code, "", text);
    // The wait ends before a message can appear, so the error is not shown under the wait state.
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    // Links, request fields, caption and lines are all taken before FillPage, which sends further
    // scans through the same request object.
    TakeLinks(true, true);
    if (heading != 0) {
        if (AExpand_Combo *combo = GetExpandCombo(kCode)) combo->SelectCode(TrimmedEnd(scan.ReqCode(), std::string_view(" \0", 2)));
        if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) {
            edit->SetTextUtf8(TrimmedEnd(scan.ReqText(), std::string_view(" \0", 2)).c_str());
            edit->SetEditSelection(0, 0);
        }
        UpdateOk();
    } else {
        // Code and text are remembered after a successful scan of typed text; failed scans and
        // scans by heading number leave the setting and the history alone.
        WriteCommonZadIviSetting(kSection, base_.c_str(), code.c_str());
        history_.Add(text);
    }
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    TakeCaption();
    for (const std::string &line : ReplyHeadings()) list->AddLine(line);
    FillPage();
    UpdateNavKeys();
}

// Fetches pages until the lines overflow the list, first forward and, once no next page is left,
// backward. This matters for a scan near the end of an index, where the first reply may be too
// short to give the user anything to scroll.
void SearchBrowse::FillPage() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    RequestC1020 &scan = *RequestC1020::Instance();
    // Paging notices, which OnCommand turns into NextPage and PreviousPage, are off while lines
    // are added. Every way out of the loop is a break or its condition, so the call after it turns
    // them on again.
    list->SetPagingNotify(false);
    // The guard on the count keeps a list whose lines take no height from reading the index.
    while (!HasScrollBar(list) && list->Count() < kMaxLines) {
        RequestResult out;
        if (has_next_) {
            ServerWaitScope wait;
            scan.Scan(out, library_, base_, next_link_, 1, true);
            wait.End();
            // A failed extra page ends the filling without a message, since the headings already
            // listed remain usable.
            if (out.error_code != 0) break;
            TakeLinks(false, true);
            std::vector<std::string> lines = ReplyHeadings();
            // An empty page would not lengthen the list, and the loop could then go on without
            // end.
            if (lines.empty()) break;
            for (const std::string &line : lines) list->AddLine(line);
        } else if (has_previous_) {
            ServerWaitScope wait;
            scan.Scan(out, library_, base_, previous_link_, 0, true);
            wait.End();
            if (out.error_code != 0) break;
            TakeLinks(true, false);
            std::vector<std::string> lines = ReplyHeadings();
            if (lines.empty()) break;
            // Line i goes in at index i, which keeps the page in order above the old lines: a, b
            // before x gives a, b, x.
            for (size_t i = 0; i < lines.size(); ++i) list->InsertLine(lines[i], int(i));
        } else {
            break;
        }
    }
    list->SetPagingNotify(true);
}

// Fetches one page with direction 0 for backward and 1 for forward. On success paging notices are
// left off, and the caller must turn them on once its lines are in place; on failure they are
// turned on here and the error is shown.
bool SearchBrowse::FetchPage(AListBox *list, const std::string &link, int direction) {
    RequestResult out;
    list->SetPagingNotify(false);
    ServerWaitScope wait;
    RequestC1020::Instance()->Scan(out, library_, base_, link, direction, true);
    wait.End();
    if (out.error_code == 0) return true;
    list->SetPagingNotify(true);
    ShowRequestResult(this, out);
    return false;
}

void SearchBrowse::PreviousPage() {
    AListBox *list = GetAListBox(kList);
    // The request stands last in the test, so it is sent just when there is a list and an earlier
    // page.
    if (!list || !has_previous_ || !FetchPage(list, previous_link_, 0)) return;
    TakeLinks(true, false);
    std::vector<std::string> lines = ReplyHeadings();
    int n = int(lines.size());
    int top = list->TopIndex();
    for (int i = 0; i < n; ++i) list->InsertLine(lines[size_t(i)], i);
    // The lines shown and the selection stay where they were: both move down by n (the
    // selection's marks move with their lines).
    list->SetTopIndex(top + n);
    if (list->Count() > kMaxLines) {
        // The next page now begins at the first heading cut off.
        std::string key;
        list->GetLineKey(&key, list->Count() - n);
        for (int i = 0; i < n && list->Count() > 0; ++i) list->DeleteLine(list->Count() - 1);
        next_link_ = Link(ReadScanHeading(key).number);
        has_next_ = true;
        // The lines cut off may have been selected, so the buttons are worked out again.
        UpdateButtons();
    }
    list->SetPagingNotify(true);
    UpdateNavKeys();
}

void SearchBrowse::NextPage() {
    AListBox *list = GetAListBox(kList);
    if (!list || !has_next_ || !FetchPage(list, next_link_, 1)) return;
    TakeLinks(false, true);
    std::vector<std::string> lines = ReplyHeadings();
    for (const std::string &line : lines) list->AddLine(line);
    int n = int(lines.size());
    if (list->Count() > kMaxLines && n > 0) {
        // As many lines go at the top as came at the bottom, and the top index moves up by
        // exactly that many, so the same headings stay in view and selected.
        int top = list->TopIndex();
        // The previous page now ends at the last heading cut off (a backward page ends at
        // its link, a forward one starts at it).
        std::string key;
        list->GetLineKey(&key, n - 1);
        for (int i = 0; i < n && list->Count() > 0; ++i) list->DeleteLine(0);
        previous_link_ = Link(ReadScanHeading(key).number);
        has_previous_ = true;
        // A top index of 150 becomes 130 after 20 lines are deleted; a view that stood within the
        // deleted lines starts at 0.
        list->SetTopIndex(std::max(top - n, 0));
        UpdateButtons();
    }
    list->SetPagingNotify(true);
    UpdateNavKeys();
}

// ---- The records of the selected headings ----

bool SearchBrowse::SelectedHeadings(Selected *out, bool remote_text) {
    AListBox *list = GetAListBox(kList);
    if (!list) return false;
    std::vector<int> lines;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) lines.push_back(i);
    if (int(lines.size()) > kMaxHeadings) {
        ShowMessage(this, "TooManySelectedHeadings", "");
        // After the message the work goes on with the first kMaxHeadings selected lines.
        lines.resize(size_t(kMaxHeadings));
    }
    bool mixed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string key;
        list->GetLineKey(&key, lines[i]);
        ScanHeading h = ReadScanHeading(key);
        // Each kind is compared with that of the line before it, which is still held in the
        // result. For IND, IND, W the third line sets the flag, and nothing clears it again.
        if (i > 0 && h.kind != out->kind) mixed = true;
        out->kind = h.kind;
        out->numbers.push_back(h.number);
        out->texts.push_back(remote_text ? h.text : std::string());
        // One heading with records is enough; the request is refused when none of the selected
        // headings has any.
        out->records = out->records || h.records;
    }
    if (lines.empty()) return false;
    if (!out->records) {
        ShowMessage(this, "ScanNoDocuments", "");
        return false;
    }
    // One request takes one kind of heading.
    if (mixed) {
        ShowMessage(this, "ScanMixedKinds", "");
        return false;
    }
    return true;
}

// The kind chooses the request that makes the set, and LoadSet then reads the set's description.
// The result is written on success alone; a failed request is reported here, so callers just
// return.
bool SearchBrowse::MakeSet(const Selected &s, SearchSetInfo *set) {
    RequestResult out;
    int32_t made = 0;
    int count = int(s.numbers.size());
    ServerWaitScope wait;
    if (s.kind == "IND") {
        RequestC1010::Instance()->CreateSet(out, library_, base_, count, s.numbers.data());
        made = RequestC1010::Instance()->CreatedSet();
    } else if (s.kind == "W") {
        RequestC1026::Instance()->Send(out, library_, base_, s.numbers.data(), count,
                                       TrimmedEnd(RequestC1020::Instance()->ReqCode(), std::string_view(" \0", 2)));
        made = RequestC1026::Instance()->SetNumber();
    } else if (s.kind == "ACC") {
        RequestC1012::Instance()->Browse(out, library_, base_, s.numbers.data(), count, false);
        made = RequestC1012::Instance()->SetNumber();
    } else {
        wait.End();
        return false;  // a kind the view does not act on sends nothing
    }
    if (out.error_code == 0) RequestC1011::Instance()->LoadSet(out, library_, made);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return false;
    }
    *set = RequestC1011::Instance()->SetInfo();
    return true;
}

void SearchBrowse::Show() {
    // Enter in the list leads here too, without passing through the button, so the button's state
    // is tested again.
    if (!Usable(kShow)) {
        Beep();
        return;
    }
    AListBox *list = GetAListBox(kList);
    int selected = 0;
    if (list)
        for (int i = 0; i < list->Count(); ++i) selected += list->IsSelected(i);
    // A remote base takes one heading at a time, because the search below is made from the text of
    // a single heading.
    if (remote_ && selected > 1) {
        ShowMessage(this, "TooManySelectedHeadingsZ39", "");
        return;
    }
    Selected s;
    if (!SelectedHeadings(&s, remote_)) return;
    SearchSetInfo set;
    // This kind is looked up by its text: an ordinary search in the chosen index code replaces the
    // set made from heading numbers.
    if (s.kind == "Z39") {
        const std::string &text = s.texts.back();
        RequestC1011 &find = *RequestC1011::Instance();
        RequestResult out;
        std::string code = Code();
        ServerWaitScope wait;
        find.Find(out, library_, base_, code.c_str(), "L", text.c_str(), false, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
        wait.End();
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
            return;
        }
        set = find.SetInfo();
        // A search without hits is reported here and the brief view keeps what it shows.
        if (set.no_results_2 == 0) {
            ShowMessage(this, "Z39ScanNoRelatedRecords", "s", {text});
            return;
        }
    } else if (!MakeSet(s, &set)) {
        return;
    }
    if (panes_) panes_->ShowSetInBrief(set);
}

void SearchBrowse::SaveSet() {
    if (!Usable(kSaveSet)) {
        Beep();
        return;
    }
    Selected s;
    if (!SelectedHeadings(&s, false)) return;
    SearchSetInfo set;
    if (!MakeSet(s, &set)) return;
    char name[501];
    std::string caption = TrimmedEnd(set.query, std::string_view(" \0", 2));
    if (caption.empty()) caption = DefaultSetName(set.set_number);
    // The buffer holds 500 bytes and the terminator, the same limit that the dialog is given; a
    // longer query is cut.
    std::snprintf(name, sizeof name, "%s", caption.c_str());
    if (AskText(this, "SetName", name, 500, false, false) != IDOK) return;  // the set stays unlisted
    // The rename is sent when the name differs from the proposed one. The set is then loaded
    // again, so that the description handed to the find pane comes from after the rename.
    if (caption != name) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC1018::Instance()->Send(out, library_, set.set_number, "L", name);
        if (out.error_code == 0) RequestC1011::Instance()->LoadSet(out, library_, set.set_number);
        wait.End();
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
            return;
        }
        set = RequestC1011::Instance()->SetInfo();
    }
    if (panes_) panes_->ShowSetInFind(&set, 1, 0);
}

void SearchBrowse::Expand() {
    AListBox *list = GetAListBox(kList);
    if (!Usable(kExpand) || !list) {
        Beep();
        return;
    }
    std::vector<int> lines;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) lines.push_back(i);
    if (lines.size() > 1) {
        ShowMessage(this, "MultiRefferance", "");
        return;
    }
    if (lines.empty()) return;
    std::string key;
    list->GetLineKey(&key, lines[0]);
    ScanHeading h = ReadScanHeading(key);
    if (!h.references) {
        ShowMessage(this, "NoRefferanceForHeadings", "");
        return;
    }
    int32_t chosen = 0;
    int status = 0;
    {
        // The block destroys the dialog before the scan below is sent. A status other than 0 after
        // construction means that it is not opened at all.
        SearchBrwExpand expand(this, library_, base_, h.number, &chosen, &status);
        if (status != 0 || expand.DoModal(this) != IDOK) {
            if (UiApp *app = CurrentUi()) app->SetFocus(list);
            return;
        }
    }
    RequestC1020 &scan = *RequestC1020::Instance();
    RequestResult out;
    ServerWaitScope wait;
    scan.Scan(out, library_, base_, Link(chosen), -1, false);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
    } else {
        TakeLinks(true, true);
        // The old headings are cleared after the scan has succeeded, so unlike in Scan a failure
        // leaves the list as it was.
        list->ClearLines();
        TakeCaption();
        for (const std::string &line : ReplyHeadings()) list->AddLine(line);
        // The first heading is selected before the buttons are updated, so they reflect it. Lines
        // that FillPage inserts above do not move the mark to another heading.
        if (list->Count() > 0) list->SetSelected(0, true);
        UpdateButtons();
        FillPage();
        UpdateNavKeys();
    }
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
}

void SearchBrowse::Rescan(const std::string &text) {
    // The index code and request kind of the last scan, from the corrected text.
    RequestC1020 &scan = *RequestC1020::Instance();
    // Code and kind are copied out first, because the same request object is about to send a new
    // scan.
    std::string code = TrimmedEnd(scan.ReqCode(), std::string_view(" \0", 2)), kind = TrimmedEnd(scan.ReqAlpha(), std::string_view(" \0", 2));
    ClearList();
    RequestResult out;
    ServerWaitScope wait;
    scan.ScanText(out, library_, base_, code, kind, text);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    TakeLinks(true, true);
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    TakeCaption();
    for (const std::string &line : ReplyHeadings()) list->AddLine(line);
    FillPage();
    UpdateNavKeys();
}

void SearchBrowse::CorrectHeadings() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    std::vector<int32_t> numbers;
    // Collecting stops quietly at kMaxHeadings; further selected lines are left out of the
    // correction.
    for (int i = 0; i < list->Count() && int(numbers.size()) < kMaxHeadings; ++i) {
        if (!list->IsSelected(i)) continue;
        std::string key;
        list->GetLineKey(&key, i);
        numbers.push_back(ReadScanHeading(key).number);
    }
    if (numbers.empty()) {
        Beep();
        return;
    }
    std::string text;
    int status = 0;
    int answer;
    {
        CorrectHeading dialog(this, library_, numbers.data(), int(numbers.size()), &text, &status);
        // The status is set while the dialog is constructed; if it is not 0, the dialog is not
        // opened and the list stays as it is.
        if (status != 0) return;
        answer = dialog.DoModal(this);
    }
    if (answer == IDOK) Rescan(text);
}

void SearchBrowse::CorrectDisplayForm() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    std::string key;
    if (!SingleSelectedKey(list, &key)) {
        Beep();
        return;
    }
    std::string text;
    int status = 0;
    int answer;
    {
        CorrectDisplay dialog(this, library_, ReadScanHeading(key).number, &text, &status);
        if (status != 0) return;
        answer = dialog.DoModal(this);
    }
    if (answer != IDOK) return;
    // The part in square brackets is no part of the heading's text.
    size_t open = text.find('[');
    if (open != std::string::npos) {
        size_t close = text.find(']', open);
        // The first bracketed part goes, brackets included: in "ab[cd]e" the brackets stand at 2
        // and 5, so 4 characters are erased and "abe" remains. Without a closing bracket all from
        // the opening one is dropped.
        text.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    Rescan(text);
}

void SearchBrowse::HeadingBrowse() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    std::string key;
    if (!SingleSelectedKey(list, &key)) {
        Beep();
        return;
    }
    int32_t number = ReadScanHeading(key).number;
    RequestResult out;
    ServerWaitScope wait;
    RequestC1012::Instance()->Browse(out, library_, base_, &number, 1, true);
    int32_t made = RequestC1012::Instance()->SetNumber();
    // The set number is used only when the browse succeeded; otherwise its error is kept for the
    // message below.
    if (out.error_code == 0) RequestC1011::Instance()->LoadSet(out, library_, made);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    if (panes_) panes_->ShowSetInBrief(RequestC1011::Instance()->SetInfo());
}

void SearchBrowse::BrowseAt(const std::string &library, const std::string &base, int heading) {
    if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) edit->SetTextUtf8("");
    UpdateOk();
    int row = -1;
    for (int i = 0; i < bases_.count; ++i)
        if (bases_.rows[i].code == base && bases_.rows[i].shortCode == library) {
            row = i;
            break;
        }
    // For a base that is not in the list nothing is sent; the text and the headings are left
    // empty.
    if (row < 0) {
        ClearList();
        return;
    }
    // The selection is set first because BaseChanged reads the base from the combo, and Scan in
    // turn needs the base and library that BaseChanged sets.
    if (VembaComboBox *box = GetComboBox(kBase)) box->SetSelection(row);
    BaseChanged();
    Scan(heading);
}

// ---- The history popup ----

void SearchBrowse::OpenHistory() {
    popup_.reset();
    closed_popup_.reset();
    // The popup is modeless and writes its choice through a pointer after this method has
    // returned, so the value is a member and not a local.
    popup_value_ = TextOf(size_t(kTextBytes));
    TabColLine line;
    std::vector<std::string> lines{line.BuildHeaderLine(kHistoryList, 'L')};
    for (const std::string &text : history_.Listed(true)) {
        line.Clear();
        line.AddField('L', text);
        // The text serves as both the shown field and the line's key.
        line.SetKey(text);
        lines.push_back(line.BuildLine(kHistoryList, 'L'));
    }
    UiRect main{0, 0, 0, 0}, at{0, 0, 0, 0};
    if (UiApp *app = CurrentUi())
        if (UiWindow *w = app->MainWindow()) main = SearchScreenRectOf(w);
    if (UiWindow *b = Item(kHistory)) at = SearchScreenRectOf(b);
    popup_ = std::make_unique<HistoryPopup>(this, lines, &popup_value_, kTextBytes, main, at);
    popup_->ShowModeless(this);
}

// ---- Messages and commands ----

int64_t SearchBrowse::OnMessage(const UiEvent &event) {
    if (event.message == kMsgDropPopup) {
        closed_popup_.reset();
        return 0;
    }
    if (event.message == kMsgHistoryPopupClosed) {
        // The popup is still on its way out of its own handler: it goes once that returned.
        closed_popup_ = std::move(popup_);
        if (UiApp *app = CurrentUi()) app->Post(this, kMsgDropPopup, 0, 0);
        // A wparam of 1 takes over the chosen text; with another value the edit keeps its own.
        if (event.wparam == 1)
            if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) edit->SetTextUtf8(popup_value_.c_str());
        if (UiWindow *w = Item(kText))
            if (UiApp *app = CurrentUi()) app->SetFocus(w);
        UpdateOk();
        return 0;
    }
    return ABaseFormView::OnMessage(event);
}

bool SearchBrowse::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOk:
            // Scan does not test the button itself, so it is done here; Show, SaveSet and Expand
            // make their own test and beep.
            if (Usable(kOk)) Scan(0);
            return true;
        case kClear:
            if (Usable(kClear))
                if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) {
                    edit->SetTextUtf8("");
                    UpdateOk();
                }
            return true;
        case kShow: Show(); return true;
        case kSaveSet: SaveSet(); return true;
        case kExpand: Expand(); return true;
        case kHistory: OpenHistory(); return true;
        case kCorrectHeading: CorrectHeadings(); return true;
        case kCorrectDisplay: CorrectDisplayForm(); return true;
        case kHeadingBrowse: HeadingBrowse(); return true;
        default: break;
        }
    }
    if (id == kList) {
        switch (code) {
        case UI_LBN_SELCHANGE: UpdateButtons(); return true;
        case kNotifyEnter: Show(); return true;  // the list reports Enter, no double click
        case kNotifyNextPage: NextPage(); return true;
        case kNotifyPreviousPage: PreviousPage(); return true;
        default: break;
        }
    }
    if (id == kText && code == UI_EN_CHANGE) {
        UpdateOk();
        return true;
    }
    if (id == kBase && code == UI_CBN_SELCHANGE) {
        BaseChanged();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
