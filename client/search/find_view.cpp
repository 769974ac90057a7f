/*
 * Runs the find page: three kinds of find, each on its own tab, and a list of the sets they make.
 * Each list line carries its SearchSetInfo as raw data, and showing, refining, crossing, printing
 * and saving read the set back from the selected lines. CurrentMode tells from the tab which find
 * OK runs and which fields count for it. Changes to the list end in UpdateButtons, which sets the
 * buttons from the selection. The find request is one shared instance, so its set is copied with
 * SetInfo right after a successful call.
 */
#include "client/search/find_view.h"
#include "client/core/fields.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "client/controls/buttons.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/display_requests.h"
#include "client/search/history_popup.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/search/view_parts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/message_box.h"

// The ids do not form one run, hence the table. Entry i belongs to the label kFixedLabel1 + i and
// to fixed_[i], so the order matters.
const int SearchFind::kFixedEdits[8] = {6016, 6017, 6018, 6019, 6020, 6021, 6612, 6006};

namespace {

constexpr size_t kTextBytes = 450;
const char kResultList[] = "SEAR_RESULT_LIST";
const char kHistoryList[] = "SEAR_FIND_REQUEST_L";
constexpr int kMsgDropPopup = 31350;  // a closed history popup is destroyed

// A remote (Z39.50) library: its code begins with "EXT" in any case.
bool IsRemote(const char *library) {
    // "EXT01" and "ext01" are both remote, "EX" is not.
    return ::strncasecmp(library, "EXT", 3) == 0;
}

// The fixed edit's text as its field code takes it: BAR 30 characters, ADM and BIB 9 digits
// (other characters dropped), any other code 50.
std::string FixedText(const std::string &code, const std::string &text) {
    // For ADM "12-345" becomes "12345". Digits after the ninth are dropped without a message.
    if (code == "BAR") return Utf8Cut(text, 30);
    if (code == "ADM" || code == "BIB") {
        std::string digits;
        for (char c : text)
            if (std::isdigit(static_cast<unsigned char>(c)) && digits.size() < 9) digits += c;
        return digits;
    }
    return Utf8Cut(text, 50);
}

}  // namespace

// Lines without a text are skipped, and the first line kept loses its operator. Codes A and B with
// texts "cat" and "dog" and op2 "OR" give "(A = (cat)) OR (B = (dog))"; with the first text empty
// only "(B = (dog))" is left. An empty operator counts as AND.
std::string SimpleFindQuery(const std::string &c1, const std::string &t1, const std::string &c2,
                            const std::string &t2, const std::string &c3, const std::string &t3,
                            const std::string &op2, const std::string &op3) {
    struct Line { std::string code, text, op; };
    std::vector<Line> lines;
    for (const Line &l : {Line{c1, t1, ""}, Line{c2, t2, op2}, Line{c3, t3, op3}})
        if (!l.text.empty()) lines.push_back(l);
    if (lines.empty()) return "( = ())";
    std::string query = "(" + lines[0].code + " = (" + lines[0].text + "))";
    for (size_t i = 1; i < lines.size(); ++i)
        query += " " + (lines[i].op.empty() ? std::string("AND") : lines[i].op) + " (" + lines[i].code + " = (" +
                 lines[i].text + "))";
    return query;
}

SearchFind::SearchFind() : ABaseFormView("SearchFind", kTemplate), bases_("SearBase.dat", 0) {
    bases_.Load();
    // Without a row the base and library stay empty, and Refresh then switches the form off.
    if (bases_.count > 0) {
        simple_base_ = fixed_base_ = bases_.rows[0].code;
        simple_library_ = fixed_library_ = bases_.rows[0].shortCode;
    }
    char value[1001];
    ReadCommonSetting("SearchFind", "FindAdjacency", "N", value, sizeof value, 0, false);
    // Only a value beginning with N or n means no; anything else, an empty value included,
    // switches adjacency on.
    adjacent_ = !(value[0] == 'N' || value[0] == 'n');
    char types[1001], sel[101];
    ReadCommonSetting("SearchFind", "FindTypes", "S", types, sizeof types, 0, false);
    ReadCommonZadIviSetting("SearchFind", "SelTab", "S", sel, sizeof sel, 0, false);
    modes_ = ReadFindModes(types, sel);
    ReadCommonSetting("SearchFind", "AutoShow", "0", value, sizeof value, 0, false);
    // A value that is not a number reads as 0, and 0 means that no set is shown by itself.
    auto_show_ = std::atoi(value);

    AddScreenTabCtrl(kTabs, std::max(1, modes_.tabs));
    for (int b : {int(kOk), int(kShow), int(kPrint), int(kSave), int(kLoad), int(kDelete), int(kClear),
                  int(kRefine), int(kCross), int(kHistory1), int(kHistory2), int(kHistory3), int(kCclHistory),
                  int(kRefineHistory)})
        Controls().AddButton(b);
    Controls().AddControl(kResults, std::make_unique<AListBox>(this, kResults), BDLG_ALISTBOX);
    for (int s : {int(kSimpleBaseLabel), int(kCclLabel), int(kFixedLabel), int(kRefineCodeLabel), int(kRefineLabel)})
        Controls().AddStatic(s, 0);
    for (int i = 0; i < 8; ++i) Controls().AddStatic(kFixedLabel1 + i, 0);
    for (int g : {int(kRefineGroup), int(kCrossGroup)}) Controls().AddGroup(g);
    Controls().AddCombo(kSimpleBase);
    Controls().AddCombo(kFixedBase);
    for (int c : {int(kSimpleAdjacent), int(kCclAdjacent), int(kRefineAdjacent)}) Controls().AddCheck(c);
    for (int r : {int(kAnd2), int(kOr2), int(kNot2), int(kAnd3), int(kOr3), int(kNot3), int(kRefineAnd),
                  int(kRefineOr), int(kRefineNot), int(kCrossAnd), int(kCrossOr), int(kCross1Not2),
                  int(kCross2Not1)})
        Controls().AddRadio(r);
    // The code combos wait for their base: the simple base change and the refine set load them.
    for (int c : {int(kCode1), int(kCode2), int(kCode3), int(kRefineCode)})
        Controls().AddExpandCombo(c, nullptr, "SEARCH-FIND-CODES", simple_base_.c_str(), 1, 0);
    for (int e : {int(kText1), int(kText2), int(kText3), int(kCclText), int(kRefineText)})
        Controls().AddUnicodeEdit(e, nullptr, int(kTextBytes), 0);
    Controls().AddExpandListCtrl(kCclBases, nullptr, "", nullptr, 0, 0);
    // The fixed edits take the widest field; a base's field codes decide how a text is read.
    for (int e : kFixedEdits) Controls().AddUnicodeEdit(e, nullptr, 50, 0);
    // Both callables look up the main frame when they are called, not now. Without a frame they
    // give 0 and an empty library, at which Print stops and Load is switched off.
    importer_ = [](UiWindow *window, const std::string &library) {
        AMDIMainFrame *frame = SearchMainFrame();
        return frame ? frame->ImportPrintTemplates(window, library) : 0;
    };
    template_library_ = [] {
        AMDIMainFrame *frame = SearchMainFrame();
        return frame ? frame->GetTemplateLibrary() : std::string();
    };
}

SearchFind::~SearchFind() {
    // The mode of the selected tab is where the next view starts.
    char letter[2] = {CurrentMode(), 0};
    // Without a known mode the letter is 0 and the stored one stays.
    if (letter[0]) WriteCommonZadIviSetting("SearchFind", "SelTab", letter);
    // The popup was given this view and a pointer to popup_value_, so both popups go while these
    // still exist.
    popup_.reset();
    closed_popup_.reset();
}

void SearchFind::SetSearchPanes(SearchPanes *panes) {
    // A null does not take the present panes away.
    if (!panes) return;
    panes_ = panes;
    SetPaneStack(panes);
}

// ---- Small control helpers ----

bool SearchFind::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

bool SearchFind::Checked(int id) {
    UiWindow *w = Item(id);
    return w && w->Check() == 1;
}

void SearchFind::SetChecked(int id, bool on) {
    if (UiWindow *w = Item(id)) w->SetCheck(on ? 1 : 0);
}

std::string SearchFind::Utf8Of(int id, size_t max) {
    AUnicodeEdit *edit = GetUnicodeEdit(id);
    return edit ? Utf8Cut(edit->TextUtf8(), max) : std::string();
}

void SearchFind::SetUtf8(int id, const std::string &text) {
    if (AUnicodeEdit *edit = GetUnicodeEdit(id)) edit->SetTextUtf8(text.c_str());
}

std::string SearchFind::CodeOf(int id) {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(id)) combo->GetSelectedText(&code);
    return code;
}

// Compares the selected tab with the modes' tab indexes. A mode that is not listed has -3, which
// no tab index equals. The result is 0 when nothing matches, and the callers then do nothing or
// switch OK off.
char SearchFind::CurrentMode() const {
    AScreenTabCtrl *tabs = ScreenTabs();
    int tab = tabs ? tabs->CurrentTab() : 0;
    if (modes_.tabs == 0) return 0;
    if (tab == modes_.simple) return 'S';
    if (tab == modes_.ccl) return 'C';
    if (tab == modes_.fixed) return 'F';
    return 0;
}

// ---- Set-up ----

void SearchFind::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kResults, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kShow), int(kDelete), int(kPrint), int(kSave), int(kLoad)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void SearchFind::OnControlsCreated() {
    TabColLine caption;
    if (AListBox *list = GetAListBox(kResults)) list->SetCaptionLine(caption.BuildHeaderLine(kResultList, 'L'));
    AScreenTabCtrl *tabs = ScreenTabs();
    if (!tabs) return;
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // The number in the text's name belongs to the mode, not to the tab: with FindTypes "C,S" the
    // first tab gets the text of Screen1 and the second that of Screen0.
    for (auto [tab, screen] : {std::pair{modes_.simple, 0}, {modes_.ccl, 1}, {modes_.fixed, 2}})
        if (tab >= 0)
            tabs->SetTabText(tab, texts->GetControlText("SearchFind", "Tab", "Screen" + std::to_string(screen), ""));
}

void SearchFind::OnInitialUpdate() {
    ABaseFormView::OnInitialUpdate();
    // The set-up below runs once; a second run would put the bases, operators and ticks back to
    // their defaults.
    if (!first_update_) return;
    first_update_ = false;
    // Each screen's controls on its mode's tab; a mode not listed is never shown (-3).
    for (int id : {int(kSimpleBase), int(kSimpleAdjacent), int(kSimpleBaseLabel), int(kText1), int(kText2),
                   int(kText3), int(kHistory1), int(kHistory2), int(kHistory3), int(kCode1), int(kCode2),
                   int(kCode3), int(kAnd2), int(kAnd3), int(kOr2), int(kOr3), int(kNot2), int(kNot3)})
        SetControlState(id, modes_.simple);
    for (int id : {int(kCclBases), int(kCclAdjacent), int(kCclLabel), int(kCclText), int(kCclHistory)})
        SetControlState(id, modes_.ccl);
    for (int i = 0; i < 8; ++i) {
        SetControlState(kFixedLabel1 + i, modes_.fixed);
        SetControlState(kFixedEdits[i], modes_.fixed);
    }
    SetControlState(kFixedLabel, modes_.fixed);
    SetControlState(kFixedBase, modes_.fixed);

    for (int combo : {int(kSimpleBase), int(kFixedBase)}) {
        VembaComboBox *box = GetComboBox(combo);
        if (!box) continue;
        box->ClearEntries();
        // Filled in the order of bases_.rows, so that a selection index is also a row index.
        // SimpleBaseChanged, FixedBaseChanged and FindFixed depend on that.
        for (int i = 0; i < bases_.count; ++i) box->AddEntry(bases_.rows[i].name, bases_.rows[i].code, nullptr, 0);
        if (bases_.count > 0) box->SetSelection(0);
    }
    SimpleBaseChanged();
    SetChecked(kSimpleAdjacent, adjacent_);
    SetChecked(kAnd2, true);
    SetChecked(kAnd3, true);
    SetupCcl();
    SetChecked(kCrossAnd, true);
    if (UiWindow *w = Item(kCross)) w->Enable(false);
    SetChecked(kRefineAnd, true);
    SetChecked(kRefineAdjacent, adjacent_);
    EnableRefine(false);
    // Skipped when the mode has no tab, as it costs a request to Server.
    if (modes_.fixed >= 0) FixedBaseChanged();
    for (int id : {int(kOk), int(kShow), int(kDelete), int(kPrint), int(kSave), int(kLoad)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    UpdateButtons();
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(modes_.start_tab);
    ShowScreen(modes_.start_tab);
    // Comes after the tab is selected, because the OK state depends on the current mode.
    UpdateOk();
}

void SearchFind::SetupCcl() {
    SetChecked(kCclAdjacent, adjacent_);
    char value[1001];
    ReadCommonZadIviSetting("SearchFindCCL", "Bases", "", value, sizeof value, 0, false);
    // The setting holds the codes with commas and the list takes them with blanks: "B1,B2" becomes
    // "B1 B2". FindCcl turns them back when it stores them.
    std::string remembered = value;
    std::replace(remembered.begin(), remembered.end(), ',', ' ');
    AExp_ListCtrl *list = GetExpandListCtrl(kCclBases);
    if (!list) return;
    list->ClearCodes();
    // Line i has to stay row i of bases_: FindCcl reads the tick of a line and searches the row of
    // the same index.
    for (int i = 0; i < bases_.count; ++i) list->AddCode(bases_.rows[i].code, bases_.rows[i].name, bases_.rows[i].code);
    list->SetCheckBoxStyle();
    list->SetSelectedCodes(remembered);
    // With nothing remembered the first base is ticked, since a CCL find needs one.
    if (TrimmedEnd(remembered.c_str(), " ").empty() && list->LineCount() > 0) list->SetTicked(0, true);
}

void SearchFind::SimpleBaseChanged() {
    VembaComboBox *box = GetComboBox(kSimpleBase);
    int sel = box ? box->Selection() : -1;
    // An index outside the rows leaves the base, its codes and the texts as they were.
    if (sel < 0 || sel >= bases_.count) return;
    simple_base_ = bases_.rows[sel].code;
    simple_library_ = bases_.rows[sel].shortCode;
    // The code combos get the new base before the remembered codes are selected in them below.
    for (int c : {int(kCode1), int(kCode2), int(kCode3)})
        if (AExpand_Combo *combo = GetExpandCombo(c)) combo->SetSource(simple_base_.c_str(), simple_library_.c_str());
    char value[101];
    ReadCommonZadIviSetting("SearchFindSimple", simple_base_.c_str(), "", value, sizeof value, 0, false);
    std::string text = value;
    int combo = kCode1;
    // The remembered codes go to the combos in order. "WRD,WAU" sets kCode1 from position 0 and
    // kCode2 from position 4, then the loop ends and kCode3 is not touched. An empty setting
    // selects nothing.
    for (size_t at = 0; combo <= kCode3 && at <= text.size() && !text.empty(); ++combo) {
        size_t comma = text.find(',', at);
        std::string code = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (AExpand_Combo *c = GetExpandCombo(combo)) c->SelectCode(code);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    for (int e : {int(kText2), int(kText3), int(kText1)}) SetUtf8(e, "");
}

// Reads the field codes of the chosen base from Server, then rebuilds the labels and empties the
// eight edits. Clear and Refresh use it too, so in the fixed mode they also send a request and
// drop what was typed.
void SearchFind::FixedBaseChanged() {
    VembaComboBox *box = GetComboBox(kFixedBase);
    int sel = box ? box->Selection() : -1;
    if (sel < 0 || sel >= bases_.count) return;
    fixed_base_ = bases_.rows[sel].code;
    fixed_library_ = bases_.rows[sel].shortCode;
    RequestC0104 codes;
    RequestResult out;
    ServerWaitScope wait;
    codes.ListTexts(out, fixed_library_, "SEARCH-FIND-FIX-CODES", fixed_base_, false);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;  // the fields of the previous base stay
    }
    std::vector<std::pair<std::string, std::string>> entries;
    // The row's third text is taken as the field code; where it is empty the row's own code stands
    // in.
    for (const auto &row : codes.TextRows()) entries.emplace_back(row.third.empty() ? row.code : row.third, row.description);
    fixed_ = FixedFindFields(entries);
    ShowFixedFields();
    for (size_t i = 0; i < 8; ++i) {
        SetUtf8(kFixedEdits[i], "");
        // Edits beyond the base's fields get an empty code and with it the plain limit of 50.
        SizeFixedEdit(kFixedEdits[i], i < fixed_.size() ? fixed_[i].code : "");
    }
}

// These limits match those of FixedText, which applies them again when the query is built. Change
// both together.
void SearchFind::SizeFixedEdit(int id, const std::string &code) {
    AUnicodeEdit *edit = GetUnicodeEdit(id);
    if (!edit) return;
    bool number = code == "ADM" || code == "BIB";
    edit->SetMaxLength(code == "BAR" ? 30 : number ? 9 : 50);
    edit->SetDigitsOnly(number);
}

// The label texts are set in any mode, but controls are shown or hidden only while the fixed tab
// is current; otherwise they would appear on another tab. OnMessage calls this again when the
// fixed screen comes up.
void SearchFind::ShowFixedFields() {
    for (int i = 0; i < 8; ++i) {
        bool used = size_t(i) < fixed_.size();
        if (UiWindow *label = Item(kFixedLabel1 + i)) {
            label->SetText(used ? fixed_[size_t(i)].label : "");
            if (CurrentMode() == 'F') label->Show(used);
        }
        if (UiWindow *edit = Item(kFixedEdits[i]))
            if (CurrentMode() == 'F') edit->Show(used);
    }
}

// ---- OK state and the finds ----

void SearchFind::UpdateOk() {
    // Decided anew for the current tab, so this has to run after a change of tab, base, tick or
    // text. Without a known mode OK stays off.
    bool ok = false;
    switch (CurrentMode()) {
    case 'S':
        ok = !Utf8Of(kText1, 1).empty() || !Utf8Of(kText2, 1).empty() || !Utf8Of(kText3, 1).empty();
        break;
    case 'C': {
        AExp_ListCtrl *list = GetExpandListCtrl(kCclBases);
        ok = !Utf8Of(kCclText, 1).empty() && list && list->CountChecked() > 0;
        break;
    }
    case 'F':
        for (size_t i = 0; i < fixed_.size() && i < 8; ++i)
            if (!Utf8Of(kFixedEdits[i], 1).empty()) ok = true;
        break;
    default: break;
    }
    if (UiWindow *w = Item(kOk)) w->Enable(ok);
}

void SearchFind::FindSimple() {
    bool adjacent = Checked(kSimpleAdjacent);
    std::string t1 = Utf8Of(kText1, kTextBytes), t2 = Utf8Of(kText2, kTextBytes), t3 = Utf8Of(kText3, kTextBytes);
    std::string c1 = CodeOf(kCode1), c2 = CodeOf(kCode2), c3 = CodeOf(kCode3);
    // NOT is what remains when neither of the other two radios is checked.
    std::string op2 = Checked(kAnd2) ? "AND" : Checked(kOr2) ? "OR" : "NOT";
    std::string op3 = Checked(kAnd3) ? "AND" : Checked(kOr3) ? "OR" : "NOT";
    // Server reads a query of 500 characters: a longer one is refused, never sent cut.
    if (SimpleFindQuery(c1, t1, c2, t2, c3, t3, op2, op3).size() > size_t(kMaxQuery)) {
        ShowMessage(this, "QueryTooLong", "");
        return;
    }
    RequestC1011 &find = *RequestC1011::Instance();
    find.ClearSets();
    RequestResult out;
    ServerWaitScope wait;
    find.Find(out, simple_library_, simple_base_, c1.c_str(), "L", t1.c_str(), adjacent, c2.c_str(), t2.c_str(),
              c3.c_str(), t3.c_str(), op2.c_str(), op3.c_str());
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    // Added in reverse, so that the first line's text is the newest and heads the history list.
    for (const std::string *t : {&t3, &t2, &t1})
        if (!t->empty()) AddQueryToHistory(*t);
    SearchSetInfo set = find.SetInfo();
    // Passes the adjacency that was sent, because it is part of what makes two finds the same.
    AddFoundSets(&set, 1, 1, adjacent);
    // Stored per base, and only after a find that worked; SimpleBaseChanged reads the three codes
    // back.
    WriteCommonZadIviSetting("SearchFindSimple", simple_base_.c_str(), (c1 + "," + c2 + "," + c3).c_str());
}

void SearchFind::FindCcl() {
    bool adjacent = Checked(kCclAdjacent);
    std::string q = Utf8Of(kCclText, kTextBytes);
    AExp_ListCtrl *list = GetExpandListCtrl(kCclBases);
    if (!list) return;
    RequestC1011 &find = *RequestC1011::Instance();
    // Cleared once before the loop, not for each base; the set of each base is copied into made as
    // soon as its call succeeds.
    find.ClearSets();
    std::vector<SearchSetInfo> made;
    for (int i = 0; i < list->LineCount() && i < bases_.count; ++i) {
        if (!list->IsTicked(i)) continue;
        RequestResult out;
        ServerWaitScope wait;
        find.FindCcl(out, bases_.rows[i].shortCode, bases_.rows[i].code, q, "L", adjacent);
        wait.End();
        if (out.error_code != 0) {
            ShowRequestResult(this, out);  // the other bases still run
            continue;
        }
        made.push_back(find.SetInfo());
    }
    // Unlike in the other finds, the query enters the history even when no base gave a set.
    AddQueryToHistory(q);
    // Only a single set may be shown at once; with two or more the user chooses from the list.
    if (!made.empty()) AddFoundSets(made.data(), int(made.size()), made.size() == 1 ? 1 : 0, adjacent);
    std::string codes;
    list->GetSelectedCodes(&codes);
    codes = TrimmedEnd(codes.c_str(), " ");
    std::replace(codes.begin(), codes.end(), ' ', ',');
    WriteCommonZadIviSetting("SearchFindCCL", "Bases", codes.c_str());
}

void SearchFind::FindFixed() {
    std::vector<std::string> texts;
    // Always eight texts, empty ones for missing fields, so that text i stays with field i.
    for (size_t i = 0; i < 8; ++i)
        texts.push_back(i < fixed_.size() ? FixedText(fixed_[i].code, Utf8Of(kFixedEdits[i], kTextBytes)) : "");
    std::string query = FixedFindQuery(fixed_, texts);
    if (query.size() > size_t(kMaxQuery)) {
        ShowMessage(this, "QueryTooLong", "");
        return;
    }
    RequestC1011 &find = *RequestC1011::Instance();
    find.ClearSets();
    VembaComboBox *box = GetComboBox(kFixedBase);
    int sel = box ? box->Selection() : -1;
    if (sel < 0 || sel >= bases_.count) return;
    RequestResult out;
    ServerWaitScope wait;
    // The fixed find has no adjacency choice: false is sent here and recorded with the set below.
    find.FindCcl(out, fixed_library_, bases_.rows[sel].code, query, "L", false);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    AddQueryToHistory(query);
    SearchSetInfo set = find.SetInfo();
    AddFoundSets(&set, 1, 1, false);
}

// Resets the current tab only; what was entered on the others stays.
void SearchFind::Clear() {
    switch (CurrentMode()) {
    case 'S':
        for (int e : {int(kText2), int(kText3), int(kText1)}) SetUtf8(e, "");
        break;
    case 'C':
        if (AExp_ListCtrl *list = GetExpandListCtrl(kCclBases)) {
            for (int i = 0; i < list->LineCount(); ++i) list->SetTicked(i, false);
            // One base stays ticked, as after a set-up with nothing remembered.
            if (list->LineCount() > 0) list->SetTicked(0, true);
        }
        SetChecked(kCclAdjacent, false);
        SetUtf8(kCclText, "");
        break;
    case 'F': FixedBaseChanged(); break;
    default: break;
    }
    UpdateOk();
}

void SearchFind::AddQueryToHistory(const std::string &text) { history_.Add(text); }

// ---- The result list ----

void SearchFind::AddSets(const SearchSetInfo *sets, int count, int autoShow) {
    if (count <= 0) return;
    AddSetLines(sets, count);
    // A set of at least one and at most AutoShow records is shown at once.
    if (autoShow && auto_show_ > 0 && sets[0].no_results >= 1 && sets[0].no_results <= auto_show_) Show();
}

// Lets a repeated find replace its earlier line. If set 7 came from the same query in the same
// base with the same adjacency, its line goes and the new set 12 takes its place. Sets that were
// refined, crossed or loaded are not in found_by_find_ and stay, even with an equal query; so does
// the same query with the other adjacency.
void SearchFind::AddFoundSets(const SearchSetInfo *sets, int count, int autoShow, bool adjacent) {
    AListBox *list = GetAListBox(kResults);
    auto same = [](const SearchSetInfo &a, const SearchSetInfo &b) {
        return std::strcmp(a.library, b.library) == 0 && std::strcmp(a.base, b.base) == 0 &&
               std::strcmp(a.query_alpha, b.query_alpha) == 0 && std::strcmp(a.query, b.query) == 0;
    };
    for (int n = 0; list && n < count; ++n) {
        // Runs from the end, because deleting a line moves the ones after it up.
        for (int i = list->Count() - 1; i >= 0; --i) {
            std::vector<char> data;
            int length = 0;
            // The size is checked before the bytes are copied into a SearchSetInfo, so a line with
            // other data is passed over.
            if (!list->GetLineData(&data, &length, i) || data.size() != sizeof(SearchSetInfo)) continue;
            SearchSetInfo held;
            std::memcpy(&held, data.data(), sizeof held);
            auto made = found_by_find_.find(held.set_number);
            if (made == found_by_find_.end() || made->second != adjacent || !same(held, sets[n])) continue;
            found_by_find_.erase(made);
            list->DeleteLine(i);
        }
        // Recorded only now, after the search for older lines; the next find compares against it.
        found_by_find_[sets[n].set_number] = adjacent;
    }
    AddSets(sets, count, autoShow);
}

void SearchFind::AddSetLines(const SearchSetInfo *sets, int count) {
    AListBox *list = GetAListBox(kResults);
    if (!list) return;
    for (int n = 0; n < count; ++n) {
        const SearchSetInfo &set = sets[n];
        TabColLine line;
        // The set's kind letter goes to the first column, 'L' when the set has none.
        line.AddField(set.set_kind[0] ? set.set_kind[0] : 'L', set.query);
        line.AddField('L', set.base);
        line.AddField('L', std::to_string(set.no_results_2));
        std::string text = line.BuildLine(kResultList, 'L');
        for (int i = 0; i < list->Count(); ++i) {
            std::vector<char> data;
            int length = 0;
            if (list->GetLineData(&data, &length, i) && data.size() == sizeof(SearchSetInfo)) {
                SearchSetInfo held;
                std::memcpy(&held, data.data(), sizeof held);
                // A set number stands in the list once: a set that comes again loses its old line
                // and moves to the end. That is why the search can stop at the first match.
                if (held.set_number == set.set_number) {
                    list->DeleteLine(i);
                    break;
                }
            }
        }
        // The whole struct is stored as bytes and copied back by size, so SearchSetInfo has to
        // stay free of members that own memory.
        list->AddLine(text, &set, int(sizeof set));
    }
    // The list allows several selected lines, so the old selection is removed first. Then the
    // newest set alone is selected, ready for Show or Refine.
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    if (list->Count() > 0) list->SetSelected(list->Count() - 1, true);
    UpdateButtons();
}

// Gives one entry per line, a default one where the line holds no set. Nothing is skipped, so an
// index of the list is also an index here; the callers rely on it.
std::vector<SearchSetInfo> SearchFind::Sets() {
    std::vector<SearchSetInfo> out;
    AListBox *list = GetAListBox(kResults);
    for (int i = 0; list && i < list->Count(); ++i) {
        std::vector<char> data;
        int length = 0;
        SearchSetInfo set;
        if (list->GetLineData(&data, &length, i) && data.size() == sizeof set) std::memcpy(&set, data.data(), sizeof set);
        out.push_back(set);
    }
    return out;
}

// Gives -1 both for no selection and for several, so callers that need one set can test for a
// negative value.
int SearchFind::GetSingleSelection() {
    AListBox *list = GetAListBox(kResults);
    int found = -1, count = 0;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) {
            found = i;
            ++count;
        }
    return count == 1 ? found : -1;
}

void SearchFind::EnableRefine(bool on) {
    int single = GetSingleSelection();
    if (on && single >= 0) {
        SearchSetInfo set = Sets()[size_t(single)];
        // The refine codes follow the base of the selected set, not the base chosen on a find tab.
        if (AExpand_Combo *combo = GetExpandCombo(kRefineCode)) combo->SetSource(set.base, set.library);
        if (UiWindow *w = Item(kRefine)) w->Enable(!Utf8Of(kRefineText, 1).empty());
    } else if (UiWindow *w = Item(kRefine)) {
        w->Enable(false);
    }
    for (int id : {int(kRefineCode), int(kRefineText), int(kRefineHistory), int(kRefineAnd), int(kRefineOr),
                   int(kRefineNot), int(kRefineAdjacent), int(kRefineCodeLabel), int(kRefineLabel),
                   int(kRefineGroup)})
        if (UiWindow *w = Item(id)) w->Enable(on);
}

// Load depends only on the template library; the other buttons follow the number of selected
// lines: none, several or exactly one.
void SearchFind::UpdateButtons() {
    if (UiWindow *load = Item(kLoad)) load->Enable(template_library_ && !template_library_().empty());
    AListBox *list = GetAListBox(kResults);
    int selected = 0;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) ++selected;
    auto enable = [this](int id, bool on) {
        if (UiWindow *w = Item(id)) w->Enable(on);
    };
    if (selected == 0) {
        for (int id : {int(kShow), int(kDelete), int(kPrint), int(kSave), int(kCross)}) enable(id, false);
        EnableRefine(false);
        return;
    }
    if (selected >= 2) {
        enable(kCross, true);
        enable(kDelete, true);
        for (int id : {int(kShow), int(kPrint), int(kSave)}) enable(id, false);
        EnableRefine(false);
        return;
    }
    // Exactly one line is selected here, so the index cannot be -1. A set without records can only
    // be deleted, and a remote one can be neither saved nor refined.
    SearchSetInfo set = Sets()[size_t(GetSingleSelection())];
    bool hits = set.no_results != 0;
    enable(kDelete, true);
    enable(kCross, false);
    enable(kShow, hits);
    enable(kPrint, hits);
    bool remote = IsRemote(set.library);
    enable(kSave, hits && !remote);
    EnableRefine(hits && !remote);
}

void SearchFind::Show() {
    int single = GetSingleSelection();
    if (single < 0 || !panes_) return;
    panes_->ShowSetInBrief(Sets()[size_t(single)]);
}

void SearchFind::Refine() {
    int single = GetSingleSelection();
    if (single < 0) return;
    SearchSetInfo d = Sets()[size_t(single)];
    bool adjacent = Checked(kRefineAdjacent);
    // OR is the fallback here, whereas the simple find falls back to NOT.
    std::string op = Checked(kRefineAnd) ? "AND" : Checked(kRefineNot) ? "NOT" : "OR";
    std::string text = Utf8Of(kRefineText, kTextBytes);
    std::string code = CodeOf(kRefineCode);
    RequestC1011 &find = *RequestC1011::Instance();
    find.ClearSets();
    RequestResult out;
    ServerWaitScope wait;
    find.FindInSet(out, d.library, d.base, d, code, op, text, adjacent);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    AddQueryToHistory(text);
    SearchSetInfo set = find.SetInfo();
    // Added without a record in found_by_find_, so a later find does not replace the refined set.
    AddSets(&set, 1, 1);
}

void SearchFind::Cross() {
    std::vector<SearchSetInfo> all = Sets();
    AListBox *list = GetAListBox(kResults);
    std::vector<SearchSetInfo> chosen;
    // Collected in list order: "1" in the NOT choices is the upper selected line and "2" the
    // lower.
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) chosen.push_back(all[size_t(i)]);
    if (chosen.size() < 2) return;
    bool and_ = Checked(kCrossAnd), or_ = Checked(kCrossOr), one_not_two = Checked(kCross1Not2);
    // The fourth choice is not read from its radio but follows when the other three are off.
    bool two_not_one = !and_ && !or_ && !one_not_two;
    // NOT depends on the order of its two sides, so it is limited to two sets; AND and OR take
    // more.
    if ((one_not_two || two_not_one) && chosen.size() > 2) {
        ShowMessage(this, "CrossSetNotOnTwoSets", "");
        return;
    }
    // The request's set list has 150 places: more sets are refused, never cut.
    if (chosen.size() > size_t(kMaxCross)) {
        ShowMessage(this, "CrossSetTooMany", "");
        return;
    }
    for (const SearchSetInfo &s : chosen)
        if (std::strcmp(s.base, chosen[0].base) != 0) {
            ShowMessage(this, "CrossSetOnSameDatabase", "");
            return;
        }
    if (IsRemote(chosen[0].library)) {
        ShowMessage(this, "CrossSetOnZ39", "");
        return;
    }
    // Turns "2 not 1" into a plain NOT: with lines A and B selected, B is sent first and A second.
    if (two_not_one) std::swap(chosen[0], chosen[1]);
    std::string op = and_ ? "AND" : or_ ? "OR" : "NOT";
    RequestC1011 &find = *RequestC1011::Instance();
    RequestResult out;
    ServerWaitScope wait;
    find.CombineSets(out, chosen[0].library, chosen[0].base, chosen.data(), int(chosen.size()), op);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    SearchSetInfo set = find.SetInfo();
    // A crossed set is listed but not opened, whatever its size.
    AddSets(&set, 1, 0);
}

void SearchFind::Delete() {
    // Checked here and not in OnCommand, so a delete that is not possible gives a beep instead of
    // silence.
    if (!Usable(kDelete)) {
        if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
        return;
    }
    if (ShowMessage(this, "DeleteSet", "") != 1) return;
    AListBox *list = GetAListBox(kResults);
    if (!list) return;
    // From the end, so that the indexes still to be visited do not shift. Only the lines go;
    // nothing is sent to Server.
    for (int i = list->Count() - 1; i >= 0; --i)
        if (list->IsSelected(i)) list->DeleteLine(i);
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    if (list->Count() > 0) list->SetSelected(list->Count() - 1, true);
    UpdateButtons();
}

// The order counts: the user chooses a format, the print templates of the set's library are
// imported, Server prints to a file, and that file is fetched. Cancelling, or an import that gives
// 0, ends it before the request.
void SearchFind::Print() {
    int single = GetSingleSelection();
    if (single < 0) return;
    SearchSetInfo d = Sets()[size_t(single)];
    SearchFormats formats(this, d.library, d.base);
    if (formats.DoModal(this) != IDOK) return;
    if (!importer_ || importer_(this, d.library) == 0) return;
    RequestPrintParams params = SearchFullPrintParams(print_);
    RequestC1013 &request = *RequestC1013::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.PrintSet(out, d.library, d.set_number, formats.format_code, formats.mode, formats.address, formats.subject,
                     params);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    if (print_) print_->FetchAndPrint(d.library, request.PrintFile(), true);
}

void SearchFind::SaveToFile() {
    int single = GetSingleSelection();
    if (single < 0) return;
    SearchSetInfo d = Sets()[size_t(single)];
    // Ten characters and the closing zero.
    char name[11] = "";
    if (AskTypedText(this, "SetFileName", name, 10, 1) != IDOK) return;
    RequestC1019 &files = *RequestC1019::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // The first call does not allow overwriting. If the file exists, the user is asked and the
    // call is repeated with true; a "no" leaves the file as it is.
    files.SetToFile(out, d, d.set_number, name, false);
    wait.End();
    // An existing file is a question and not an error, so an error code is shown here only when
    // FileExists does not explain it.
    if (out.error_code != 0 && !files.FileExists()) {
        ShowRequestResult(this, out);
        return;
    }
    // No error and no such file before: the set is saved and there is nothing to ask.
    if (!files.FileExists()) return;
    if (ShowMessage(this, "SetFileExists", "s", {std::string(name)}) != 1) return;
    ServerWaitScope wait2;
    files.SetToFile(out, d, d.set_number, name, true);
    wait2.End();
    if (out.error_code != 0) ShowRequestResult(this, out);
}

void SearchFind::LoadFromFile() {
    std::string library = template_library_ ? template_library_() : std::string();
    if (library.empty()) return;
    char name[11] = "";
    if (AskTypedText(this, "SetFileName", name, 10, 1) != IDOK) return;
    RequestC1019 &files = *RequestC1019::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // Loading takes two requests: this one makes a set from the file and gives its number, and
    // LoadSet then reads the set that the list needs. The second is pointless if the first failed.
    files.FileToSet(out, library, name);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    RequestC1011 &find = *RequestC1011::Instance();
    ServerWaitScope wait2;
    find.LoadSet(out, library, files.SetNumber());
    wait2.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    SearchSetInfo set = find.SetInfo();
    AddSets(&set, 1, 1);
}

// ---- History popups ----

int SearchFind::EditOfHistoryButton(int button) const {
    switch (button) {
    case kHistory1: return kText1;
    case kHistory2: return kText2;
    case kHistory3: return kText3;
    case kCclHistory: return kCclText;
    case kRefineHistory: return kRefineText;
    default: return 0;
    }
}

void SearchFind::OpenHistory(int button) {
    int target = EditOfHistoryButton(button);
    if (!target) return;
    // The old popups go before popup_value_ is written again, since they hold a pointer to it.
    popup_.reset();
    closed_popup_.reset();
    popup_target_ = target;
    // The popup starts from the edit's text. popup_target_ keeps the edit for the closing message,
    // which comes later.
    popup_value_ = Utf8Of(target, kTextBytes);
    TabColLine line;
    std::vector<std::string> lines{line.BuildHeaderLine(kHistoryList, 'L')};
    for (const std::string &text : history_.Listed(button != kRefineHistory)) {
        line.Clear();
        line.AddField('L', text);
        line.SetKey(text);
        lines.push_back(line.BuildLine(kHistoryList, 'L'));
    }
    UiRect main{0, 0, 0, 0}, at{0, 0, 0, 0};
    if (UiApp *app = CurrentUi())
        if (UiWindow *w = app->MainWindow()) main = SearchScreenRectOf(w);
    if (UiWindow *b = Item(button)) at = SearchScreenRectOf(b);
    popup_ = std::make_unique<HistoryPopup>(this, lines, &popup_value_, int(kTextBytes), main, at);
    popup_->ShowModeless(this);
}

// ---- Refresh, messages and commands ----

void SearchFind::Refresh() {
    // The form is enabled first and switched off again below when there is no base, in which case
    // the result list is emptied as well.
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    if (!simple_library_.empty()) {
        UpdateButtons();
        if (CurrentMode() == 'F') FixedBaseChanged();
        return;
    }
    if (AListBox *list = GetAListBox(kResults)) list->ClearLines();
    EnableForm(0);
}

int64_t SearchFind::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base class switches the screen first; only then can ShowFixedFields hide the edits
        // and labels that the base of the fixed find does not use.
        int64_t r = ABaseFormView::OnMessage(event);
        if (int(event.wparam) == -1) return r;
        if (CurrentMode() == 'F') ShowFixedFields();
        UpdateOk();
        return r;
    }
    if (event.message == kMsgDropPopup) {
        closed_popup_.reset();
        return 0;
    }
    if (event.message == kMsgHistoryPopupClosed) {
        bool chosen = event.wparam == 1;
        // The popup is still on its way out of its own handler: it goes once that returned.
        closed_popup_ = std::move(popup_);
        if (UiApp *app = CurrentUi()) app->Post(this, kMsgDropPopup, 0, 0);
        // Without a choice the edit keeps its text, but it gets the focus back either way.
        if (chosen) SetUtf8(popup_target_, popup_value_);
        if (UiWindow *w = Item(popup_target_))
            if (UiApp *app = CurrentUi()) app->SetFocus(w);
        UpdateOk();
        // Refreshes the refine controls for the new text. Passing the edit's own state keeps them
        // off if they were off.
        if (popup_target_ == kRefineText) EnableRefine(Usable(kRefineText));
        return 0;
    }
    return ABaseFormView::OnMessage(event);
}

bool SearchFind::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOk:
            // Tested again because the command can arrive while the button is off. The other
            // buttons below ask in the same way, and Delete does so itself.
            if (!Usable(kOk)) return true;
            switch (CurrentMode()) {
            case 'S': FindSimple(); break;
            case 'C': FindCcl(); break;
            case 'F': FindFixed(); break;
            default: break;
            }
            return true;
        case kClear: Clear(); return true;
        case kShow: if (Usable(kShow)) Show(); return true;
        case kDelete: Delete(); return true;
        case kPrint: if (Usable(kPrint)) Print(); return true;
        case kSave: if (Usable(kSave)) SaveToFile(); return true;
        case kLoad: if (Usable(kLoad)) LoadFromFile(); return true;
        case kRefine: if (Usable(kRefine)) Refine(); return true;
        case kCross: if (Usable(kCross)) Cross(); return true;
        case kHistory1: case kHistory2: case kHistory3: case kCclHistory: case kRefineHistory:
            OpenHistory(id);
            return true;
        default: break;
        }
    }
    if (id == kResults && (code == UI_LBN_SELCHANGE || code == kNotifyEnter)) {
        // Runs before the Enter test, so that kShow already reflects the line selected now.
        UpdateButtons();
        if (code == kNotifyEnter && Usable(kShow)) Show();  // the list reports Enter, no double click
        return true;
    }
    if (id == kRefineText && code == UI_EN_CHANGE) {
        if (UiWindow *w = Item(kRefine)) w->Enable(Usable(kRefineText) && !Utf8Of(kRefineText, 1).empty());
        return true;
    }
    if (id == kSimpleBase && code == UI_CBN_SELCHANGE) {
        // A new base empties the three texts, so the OK state is worked out afterwards.
        SimpleBaseChanged();
        UpdateOk();
        return true;
    }
    if (id == kFixedBase && code == UI_CBN_SELCHANGE) {
        FixedBaseChanged();
        UpdateOk();
        return true;
    }
    bool watched = id == kText1 || id == kText2 || id == kText3 || id == kCclText || id == kCclBases ||
                   std::find(std::begin(kFixedEdits), std::end(kFixedEdits), id) != std::end(kFixedEdits);
    // No return here: the base class still gets the command after the OK state is set.
    if (watched) UpdateOk();
    return ABaseFormView::OnCommand(id, code);
}
