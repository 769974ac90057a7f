/*
 * Lets the user page through a server list of patrons and hands the chosen one back in the
 * caller's buffers. The constructor runs the first search before the dialog is shown, and later
 * searches and page turns go through the same shared RequestC0107 instance. That instance, not the
 * dialog, holds the current rows, key, kind of search and more-pages flags, so ShowLines has to
 * follow a successful search, and a failed one is answered by repeating the old search. The dialog
 * ends with IDOK, cancel, or one of two answers that ask the caller to make or delete a patron.
 */
#include "client/dialogs/user_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/record_lists.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/patron_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Strips blanks from both ends; tabs and other white space stay. A text of blanks becomes empty in
// the first loop, so the second loop and substr(0) work on an empty string.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// The length leaves out the terminator, so the buffer needs length + 1 bytes: an id copied with 12
// needs 13. Longer text is cut, and a null buffer means that the caller does not want the field.
void CopyOut(const std::string &text, char *buf, size_t length) {
    if (!buf) return;
    size_t n = std::min(text.size(), length);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// The fields of a line's key: the id (12), barcode (20), name (100), fourth field (50),
// blank-padded. Server closes the id with "!" and lets the id's first digit end the last
// segment, so the id is read as the 12 characters before the "!" of the line.
struct LineKey {
    std::string id, page_id, barcode, name, fourth;
};

// Finds the id by counting back from the "!", since its first digit may lie just before the key.
// With the key at 40 and the "!" 11 characters into it, the id is taken from 40 + 11 - 12 = 39 up
// to 50, and the rest starts at 52, after the "!". With the "!" at 12 the id lies wholly inside
// the key.
LineKey CutLine(const std::string &line) {
    LineKey k;
    const char *key = ScreenLineKey(line.c_str());
    size_t key_at = size_t(key - line.c_str());
    std::string rest;
    size_t mark = std::string(key).find('!');
    // A "!" beyond position 12 belongs to a later field, such as the name, and does not close the
    // id. The second test keeps the unsigned subtraction below from wrapping round when fewer than
    // 12 characters stand before the mark.
    if (mark != std::string::npos && mark <= 12 && key_at + mark >= 12) {
        k.id = line.substr(key_at + mark - 12, 12);
        rest = line.substr(key_at + mark + 1);
    } else {
        // Without a usable mark the first 12 characters count as the id. The padding to 12 keeps
        // substr(12) from throwing on a shorter key.
        std::string plain = key;
        plain.resize(std::max<size_t>(plain.size(), 12), ' ');
        k.id = plain.substr(0, 12);
        rest = plain.substr(12);
    }
    // Built before the id is trimmed: paging by name needs the blank-padded 12 characters with the
    // "!" behind them.
    k.page_id = k.id + "!";
    // 170 is 20 + 100 + 50. Padding up to it keeps the offsets 20 and 120 inside the string,
    // because substr throws when it starts past the end.
    rest.resize(std::max<size_t>(rest.size(), 170), ' ');
    k.id = Trim(k.id);
    k.barcode = Trim(rest.substr(0, 20));
    k.name = Trim(rest.substr(20, 100));
    k.fourth = Trim(rest.substr(120, 50));
    return k;
}

// Does not check the index; the callers make sure that the line exists.
LineKey LineOf(AListBox *list, int index) {
    std::string line;
    list->GetLine(&line, index);
    return CutLine(line);
}

// The result of the latest search or page turn, shared by all instances of the list. The search
// that restores an old state overwrites it too, so a failure has to be shown before that search
// runs.
RequestResult g_last;

}  // namespace

// The filter is settled before StartSearch because Search sends it. When the first search fails,
// the error is shown here and no controls are added, so a caller that gets a nonzero status must
// not run the dialog.
UserList::UserList(UiWindow *parent, const std::string &library, bool offer_borrowers, bool borrowers_only, int x,
                   int y, char *id, char *barcode, char *name, char *fourth, const char *id_start,
                   const char *barcode_start, const char *name_start, bool allow_edit, bool remote, int *status)
    : ABaseDialog(parent, remote ? "RemoteUserList" : "UserList", kTemplate), allow_edit_(allow_edit && !remote),
      offer_borrowers_(offer_borrowers), remote_(remote), x_(x), y_(y), library_(library), id_(id),
      barcode_(barcode), name_(name), fourth_(fourth), dialog_name_(remote ? "RemoteUserList" : "UserList") {
    char filter = 'U';
    if (offer_borrowers) {
        char value[2] = "";
        ReadAnySetting("UserList", "BorrowersOnly", "N", value, sizeof value, 1, false);
        if (value[0] == 'Y' || value[0] == 'y') filter = 'B';
    }
    // Overrides the stored setting: a caller that asks for borrowers gets 'B' even where the
    // setting says "N" or was not read at all.
    if (borrowers_only) filter = 'B';
    filter_ = filter;
    bool ok = StartSearch(id_start, barcode_start, name_start);
    if (status) *status = ok ? 0 : (g_last.error_code != 0 ? g_last.error_code : -1);
    if (!ok) {
        ShowRequestResult(parent, g_last);
        return;
    }
    Controls().AddGroup(6413);
    Controls().AddRadio(kName);
    Controls().AddRadio(kIdent);
    Controls().AddRadio(kBarcode);
    Controls().AddCheck(kBorrowers);
    Controls().AddStatic(6340, 0);
    Controls().AddReturnEdit(kStart, 200);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int b : {int(IDOK), kKeyWords, kNewPatron, kDelPatron, int(IDCANCEL), kHelpButton}) Controls().AddButton(b);
}

// The stored filter type decides which of the three start keys is used; the other two are ignored.
// With type "1" and no id_start the search goes by id from the empty key. The remote list reads no
// setting and starts by name from the beginning.
bool UserList::StartSearch(const char *id_start, const char *barcode_start, const char *name_start) {
    if (remote_) return Search(ByName, "", 1);
    char value[2] = "";
    ReadAnySetting("UserList", "FilterType", "0", value, sizeof value, 1, false);
    // A filter type other than 1 or 2 searches by name.
    switch (value[0]) {
    case '1': return Search(ByIdent, id_start ? id_start : "", 1);
    case '2': return Search(ByBarcode, barcode_start ? barcode_start : "", 1);
    default: return Search(ByName, name_start ? name_start : "", 1);
    }
}

// Runs one of six requests, picked by the kind and by whether the list is remote. The direction is
// 1 for onward and 0 for backward. The wait is ended before the function returns, so a caller's
// error box comes after it. The outcome is stored for ShowFailure and in LastRequestResult on
// success and failure alike.
bool UserList::Search(Kind kind, const std::string &key, int forward) {
    RequestC0107 &find = *RequestC0107::Instance();
    RequestResult out;
    ServerWaitScope wait;
    switch (kind) {
    case ByName:
        remote_ ? find.FindByRName(out, library_, filter_, key, forward) : find.FindByName(out, library_, filter_, key, forward);
        break;
    case ByIdent:
        remote_ ? find.FindByRIdent(out, library_, filter_, key, forward)
                : find.FindByIdent(out, library_, filter_, key, forward);
        break;
    case ByBarcode:
        remote_ ? find.FindByRBarcode(out, library_, filter_, key, forward)
                : find.FindByBarcode(out, library_, filter_, key, forward);
        break;
    }
    wait.End();
    g_last = out;
    LastRequestResult = out;
    return out.error_code == 0;
}

void UserList::ShowFailure() { ShowRequestResult(this, g_last); }

// Reads the kind from the request instead of the radio buttons, with the name as the fallback. A
// handler that wants the old kind back must therefore ask for it before it searches.
UserList::Kind UserList::CurrentKind() const {
    const RequestC0107 &find = *RequestC0107::Instance();
    if (find.IsIdentKey()) return ByIdent;
    if (find.IsBarcodeKey()) return ByBarcode;
    return ByName;
}

// Brings the radios, the capitals flag and the start field's automatic input into line with one
// kind. The name kind has to clear the automatic input, or the mode of an earlier id or barcode
// search would stay on the field.
void UserList::SetKindControls(Kind kind) {
    if (UiWindow *w = Item(kName)) w->SetCheck(kind == ByName);
    if (UiWindow *w = Item(kIdent)) w->SetCheck(kind == ByIdent);
    if (UiWindow *w = Item(kBarcode)) w->SetCheck(kind == ByBarcode);
    upper_ = kind != ByName;
    if (VembaEdit *edit = GetReturnEdit(kStart)) {
        if (kind == ByIdent) edit->ApplyAutoInput("AutoInputUserListUserId", library_.c_str(), 0);
        else if (kind == ByBarcode) edit->ApplyAutoInput("AutoInputUserListUserBarcode", library_.c_str(), 1);
        else edit->ClearAutoInputMode();
    }
}

bool UserList::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {6413, kName, kIdent, kBarcode, kBorrowers}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {6340, kStart}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kKeyWords, kNewPatron, kDelPatron, int(IDOK)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    // The constructor's search may have gone by id or barcode, depending on the setting, so the
    // radios follow the request here instead of a fixed default.
    SetKindControls(CurrentKind());
    if (UiWindow *box = Item(kBorrowers)) {
        box->SetCheck(filter_ == 'B');
        // Hiding the box does not change filter_: a list opened for borrowers keeps sending 'B'
        // without showing the choice.
        if (!offer_borrowers_ || remote_) box->Show(false);
    }
    if (remote_)
        if (UiWindow *w = Item(kIdent)) w->Show(false);
    if (!allow_edit_)
        for (int id : {kNewPatron, kDelPatron})
            if (UiWindow *w = Item(id)) w->Show(false);
    ShowLines(true, 0);
    // Set last, so that clicks reported while the controls are being prepared start no search;
    // OnMessage and OnCommand both test the flag.
    initialising_ = false;
    return true;
}

// Row 0 of a reply is the caption and the lines start at row 1. The skip count is 0 for a fresh
// list and 1 for a further page, whose first line repeats the line the page was asked from. With
// 12 rows and a skip of 1, rows 2 to 11 are appended.
void UserList::ShowLines(bool clear, int skip) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    RequestC0107 &find = *RequestC0107::Instance();
    if (clear) list->ClearLines();
    if (find.RowCount() >= skip + 1) list->SetCaptionLine(find.Row(0));
    if (UiWindow *edit = Item(kStart)) edit->SetText(find.Key());
    bool backward = find.Full() == 0;
    // The position rises with the rows: rows 1, 2 and 3 go in at 0, 1 and 2. Inserting each at 0
    // would turn the page upside down.
    int inserted = 0;
    if (!backward) {
        for (int i = skip + 1; i < find.RowCount(); ++i) list->AddLine(find.Row(i));
    } else {
        // A backward page comes in list order and ends with the line it was asked from: that
        // one is dropped, the others go in front.
        std::string anchor;
        if (skip > 0 && list->Count() > 0) anchor = LineOf(list, 0).id;
        int end = find.RowCount();
        // The last row is dropped only if its id equals that of the list's present first line, so
        // a page without the repeated line loses nothing. Testing end > 1 keeps the caption row
        // from being taken for a line.
        if (skip > 0 && end > 1 && !anchor.empty() && CutLine(find.Row(end - 1)).id == anchor) --end;
        for (int i = 1; i < end; ++i) list->InsertLine(find.Row(i), inserted++);
    }
    if (clear && list->Count() > 0) list->SetSelection(0);
    bool lines = list->Count() > 0;
    // An empty list switches the button off, and Choose tests the button before it takes a line.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(lines);
    if (allow_edit_)
        if (UiWindow *del = Item(kDelPatron)) del->Enable(lines);
    // These are the two flags OnPage tests before asking for a page: FullMore for lines after the
    // list, BriefMore for lines before it. The list gets 1 for both, 2 for before alone, 3 for
    // after alone and 0 for neither.
    bool after = find.FullMore() != 0, before = find.BriefMore() != 0;
    list->SetBlockedNavKeys(after && before ? 1 : before ? 2 : after ? 3 : 0);
}

// Key, kind and direction are saved first because the new search replaces them in the shared
// request. The new kind starts from an empty key, as a name is no start point among barcodes.
// After a failure the old lines are still in the list, since ShowLines has not run.
void UserList::OnKind(Kind kind) {
    RequestC0107 &find = *RequestC0107::Instance();
    std::string old_key = find.Key();
    Kind old_kind = CurrentKind();
    int old_full = find.Full();
    SetKindControls(kind);
    if (Search(kind, "", 1)) {
        ShowLines(true, 0);
        return;
    }
    ShowFailure();
    // The previous search state back, and the controls matching it.
    Search(old_kind, old_key, old_full);
    SetKindControls(CurrentKind());
}

// Starts again from an empty key in the current kind. After a failure filter_ must go back before
// the old search is repeated, because Search sends the member's value; the box is set to match it.
void UserList::OnBorrowers() {
    UiWindow *box = Item(kBorrowers);
    char old = filter_;
    filter_ = box && box->Check() ? 'B' : 'U';
    RequestC0107 &find = *RequestC0107::Instance();
    std::string old_key = find.Key();
    if (Search(CurrentKind(), "", find.Full())) {
        ShowLines(true, 0);
        return;
    }
    ShowFailure();
    filter_ = old;
    if (box) box->SetCheck(old == 'B');
    Search(CurrentKind(), old_key, find.Full());
}

// Searches from the typed text in the current kind; an empty field starts at the beginning. The
// cut to 200 matches the width the field was given in the constructor.
void UserList::OnStartPoint() {
    std::string text;
    if (VembaEdit *edit = GetReturnEdit(kStart)) edit->GetTextUtf8(&text);
    if (text.size() > 200) text.resize(200);
    RequestC0107 &find = *RequestC0107::Instance();
    std::string old_key = find.Key();
    Kind kind = CurrentKind();
    if (Search(kind, text, 1)) {
        ShowLines(true, 0);
        return;
    }
    ShowFailure();
    Search(kind, old_key, 1);
}

// Adds the page after the last line or before the first one and keeps the loaded lines. Paging
// notices are off while the request runs and the list changes, so that this cannot start another
// page; the early returns stand before the switch-off, and both outcomes reach the switch-on at
// the end.
void UserList::OnPage(bool next) {
    AListBox *list = GetAListBox(kList);
    RequestC0107 &find = *RequestC0107::Instance();
    if (!list || list->Count() == 0) return;
    if (next ? find.FullMore() == 0 : find.BriefMore() == 0) return;
    list->SetPagingNotify(false);
    LineKey k = LineOf(list, next ? list->Count() - 1 : 0);
    Kind kind = CurrentKind();
    int selected = list->Selection();
    RequestResult out;
    ServerWaitScope wait;
    int forward = next ? 1 : 0;
    switch (kind) {
    // Paging by name sends the line's padded id with its "!", while the other two kinds send the
    // trimmed id or barcode as an ordinary start key.
    case ByName:
        remote_ ? find.FindByRNameX(out, library_, filter_, k.page_id, forward)
                : find.FindByNameX(out, library_, filter_, k.page_id, forward);
        break;
    case ByIdent:
        remote_ ? find.FindByRIdent(out, library_, filter_, k.id, forward)
                : find.FindByIdent(out, library_, filter_, k.id, forward);
        break;
    case ByBarcode:
        remote_ ? find.FindByRBarcode(out, library_, filter_, k.barcode, forward)
                : find.FindByBarcode(out, library_, filter_, k.barcode, forward);
        break;
    }
    wait.End();
    g_last = out;
    if (out.error_code == 0) {
        int before = list->Count();
        ShowLines(false, 1);
        if (!next && selected >= 0) list->SetSelection(selected + (list->Count() - before));
    } else {
        ShowFailure();
    }
    list->SetPagingNotify(true);
}

// Any of the three outputs may be null. On -1, given for a missing list, no selection or an index
// past the end, none of them has been written.
int UserList::GetLineFields(int index, std::string *id, std::string *barcode, std::string *name) {
    AListBox *list = GetAListBox(kList);
    if (!list) return -1;
    if (index < 0) index = list->Selection();
    if (index < 0 || index >= list->Count()) return -1;
    LineKey k = LineOf(list, index);
    if (id) *id = k.id;
    if (barcode) *barcode = k.barcode;
    if (name) *name = k.name;
    return index;
}

// Looks through the lines loaded so far and asks the server for nothing, so a patron on a page not
// yet fetched gives -1. The comparison is exact, including case.
int UserList::SelectByIdent(const std::string &text) {
    AListBox *list = GetAListBox(kList);
    if (!list) return -1;
    std::string wanted = Trim(text);
    for (int i = 0; i < list->Count(); ++i) {
        std::string id;
        if (GetLineFields(i, &id, nullptr, nullptr) >= 0 && id == wanted) {
            list->SetSelection(i);
            return i;
        }
    }
    return -1;
}

// Fills the caller's buffers without closing the dialog, so that OK and Delete can share it and
// end with different answers. The OK button's state is tested because Enter in the list comes here
// without the button. On false no buffer has been touched.
bool UserList::Choose() {
    UiWindow *ok = Item(IDOK);
    if (!ok || !ok->Enabled() || !ok->Visible()) return false;
    AListBox *list = GetAListBox(kList);
    int index = list ? list->Selection() : -1;
    if (index < 0) return false;
    LineKey k = LineOf(list, index);
    CopyOut(k.id, id_, 12);
    CopyOut(k.barcode, barcode_, 20);
    CopyOut(k.name, name_, 100);
    CopyOut(k.fourth, fourth_, 50);
    return true;
}

void UserList::OnOK() {
    if (Choose()) EndDialog(IDOK);
}

// Clicks handled here are not passed on to the base class. A change of the start field is put into
// capitals for ids and barcodes and then still goes to the base class.
int64_t UserList::OnMessage(const UiEvent &event) {
    // The check box and the radios tell of their clicks themselves.
    if (!initialising_ && event.message == kMsgButtonClicked) {
        switch (int(event.wparam)) {
        case kBorrowers: OnBorrowers(); return 0;
        case kName: OnKind(ByName); return 0;
        case kIdent: OnKind(ByIdent); return 0;
        case kBarcode: OnKind(ByBarcode); return 0;
        default: break;
        }
    }
    if (event.message == kMsgEditChanged && int(event.wparam) == kStart && upper_) UpperCaseEditText(Item(kStart));
    return ABaseDialog::OnMessage(event);
}

bool UserList::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyNextPage) {
        OnPage(true);
        return true;
    }
    if (id == kList && code == kNotifyPreviousPage) {
        OnPage(false);
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    if (id == kStart && code == kNotifyEditReturn) {
        OnStartPoint();
        return true;
    }
    if (code == UI_BN_CLICKED && !initialising_) {
        switch (id) {
        case kName: OnKind(ByName); return true;
        case kIdent: OnKind(ByIdent); return true;
        case kBarcode: OnKind(ByBarcode); return true;
        // Nothing is created or deleted in this dialog: it closes with an answer for the caller to
        // act on. New leaves the buffers alone, whereas Delete must fill them first so that the
        // caller knows which patron is meant.
        case kNewPatron: EndDialog(kNewAnswer); return true;
        case kDelPatron:
            if (Choose()) EndDialog(kDeleteAnswer);
            return true;
        case kKeyWords: OnKeyWords(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// Takes a patron from the keyword search in place of a list line, so it works with an empty list
// too. The buffers are 12 + 1 and 20 + 100 + 1 characters. Cancelling keeps this dialog open; a
// choice closes it with IDOK and leaves the fourth buffer unwritten.
void UserList::OnKeyWords() {
    char id[13] = "", rest[121] = "";
    UiWindow *box = Item(kBorrowers);
    int status = 0;
    KeyWordsList words(this, library_.c_str(), id, rest, 303, 0, &status, box && box->Check() ? 1 : 0);
    if (status != 0 || words.DoModal(this) != IDOK) return;
    // The second buffer: the barcode (20 characters), then the name.
    std::string tail(rest);
    // A second buffer shorter than 20 characters would make substr(20) throw; padded, it gives an
    // empty name.
    tail.resize(std::max<size_t>(tail.size(), 20), ' ');
    CopyOut(Trim(id), id_, 12);
    CopyOut(Trim(tail.substr(0, 20)), barcode_, 20);
    CopyOut(Trim(tail.substr(20)), name_, 100);
    EndDialog(IDOK);
}

// A failed first search has already been reported by the constructor, so the caller just sees a
// cancel. Otherwise the result may also be kNewAnswer or kDeleteAnswer when editing is allowed.
int ShowUserList(UiWindow *parent, const std::string &library, bool offer_borrowers, bool borrowers_only, int x,
                 int y, char *id, char *barcode, char *name, char *fourth, const char *id_start,
                 const char *barcode_start, const char *name_start, bool allow_edit) {
    int status = 0;
    UserList dlg(parent, library, offer_borrowers, borrowers_only, x, y, id, barcode, name, fourth, id_start,
                 barcode_start, name_start, allow_edit, false, &status);
    if (status != 0) return IDCANCEL;
    return dlg.DoModal(parent);
}

// The remote list takes no start keys and never offers New or Delete.
int ShowRemoteUserList(UiWindow *parent, const std::string &library, bool offer_borrowers, bool borrowers_only,
                       int x, int y, char *id, char *barcode, char *name, char *fourth) {
    int status = 0;
    UserList dlg(parent, library, offer_borrowers, borrowers_only, x, y, id, barcode, name, fourth, nullptr, nullptr,
                 nullptr, false, true, &status);
    if (status != 0) return IDCANCEL;
    return dlg.DoModal(parent);
}
