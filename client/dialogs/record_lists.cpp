/*
 * Runs two dialogs whose data is loaded through shared request instances while the dialog object
 * is being built. Each constructor makes its first server call before it adds any control and
 * returns early when that call fails, so the status must be checked before the dialog is run. The
 * keyword search then repeats its request for each typed text and, on OK, cuts the selected line
 * by fixed columns into the caller's buffers. The code editor moves lines between a table list and
 * a chosen list, and OK writes the chosen codes into the record message it was filled from before
 * sending the replacement.
 */
#include "client/dialogs/record_lists.h"
#include "client/core/fields.h"

#include <algorithm>
#include <cstring>

#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/common_requests.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"

namespace {

// Characters [from, from + count) of the key without trailing blanks into buf (count + 1).
void Slice(const std::string &key, size_t from, size_t count, char *buf) {
    if (!buf) return;
    // A start past the end would make substr throw, so it gives an empty piece instead: a key of
    // 15 characters cut at 20 leaves an empty string in buf.
    std::string s = from < key.size() ? key.substr(from, count) : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::memcpy(buf, s.data(), s.size());
    buf[s.size()] = '\0';
}

// A kind outside 1 to 5 has no table, and the null makes the constructor skip the table request.
const char *CodeTable(int kind) {
    switch (kind) {
    case 1:
    case 2: return "ORDER-UNIT";
    case 3:
    case 4: return "SUB-LIBRARY";
    case 5: return "ORDER-UNIT-GLOBAL";
    default: return nullptr;
    }
}

// Trailing blanks are dropped so that a padded key and a code read from the record compare equal;
// the duplicate test and the saving of codes rely on the same form.
std::string KeyOf(AListBox *list, int index) {
    std::string key;
    list->GetLineKey(&key, index);
    return TrimmedEnd(key, " ");
}

}  // namespace

// ---- KeyWordsList ----

KeyWordsList::KeyWordsList(UiWindow *parent, const char *library, char *first, char *second, int kind,
                           int vendor_kind, int *status, int flag)
    : ABaseDialog(parent, "KeyWordsList", kTemplate), library_(library ? library : ""), first_(first),
      second_(second), kind_(kind), vendor_kind_(vendor_kind), flag_(kind == 303 ? flag : 1) {
    if (status) *status = 0;
    // The opening call sends an empty search text, and OnInitDialog takes the caption from its
    // reply. The caller's flag is sent only for kind 303; the other kinds send 1.
    if (CallServer(parent, status, [&](RequestResult &out) {
            RequestC0147::Instance()->Send(out, library_, Table(), "", vendor_kind_, flag_);
        }))
        return;
    Controls().AddEdit(kEdit, kMaxText);
    Controls().AddStatic(6009, 0);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int b : {kSearch, int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(b);
}

// Every kind but 70 and 76 is searched as Z303, which matches the default branch of OnOK.
const char *KeyWordsList::Table() const {
    switch (kind_) {
    case 70: return "Z70";
    case 76: return "Z76";
    default: return "Z303";
    }
}

bool KeyWordsList::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, 6009, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kEdit, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kSearch, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    RequestC0147 &search = *RequestC0147::Instance();
    // Row 0 of a reply is the caption line. Data rows start at 1, which is why Search begins its
    // loop there.
    if (AListBox *list = GetAListBox(kList); list && search.RowCount() > 0) list->SetCaptionLine(search.Row(0));
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    return true;
}

void KeyWordsList::Search() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    // The list is emptied before the call, so a failed call leaves no lines of the former search
    // on show.
    list->ClearLines();
    RequestC0147 &search = *RequestC0147::Instance();
    if (CallServer(this, [&](RequestResult &out) { search.Send(out, library_, Table(), text_, vendor_kind_, flag_); }))
        return;
    for (int i = 1; i < search.RowCount(); ++i) list->AddLine(search.Row(i));
    UiWindow *ok = Item(IDOK);
    if (list->Count() == 0) {
        ShowMessage(this, "SearchFailed", "");
        if (ok) ok->Enable(false);
        return;
    }
    if (ok) ok->Enable(true);
    list->SetSelection(0);
}

bool KeyWordsList::OnCommand(int id, int code) {
    if (id == kSearch && code == UI_BN_CLICKED) {
        std::string text;
        if (VembaEdit *edit = GetEdit(kEdit)) edit->GetTextUtf8(&text);
        // The limit counts bytes, not characters: 300 two-byte characters make 600 bytes and are
        // cut to 510.
        if (text.size() > size_t(kMaxText)) text.resize(size_t(kMaxText));
        text_ = text;
        Search();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Fills the caller's buffers, which must have room for the longest piece and its terminator: 21
// and 151 bytes for kind 70, 51 for kind 76, 13 and 121 for the patron branch. Nothing is written
// unless a line is selected.
void KeyWordsList::OnOK() {
    UiWindow *ok = Item(IDOK);
    AListBox *list = GetAListBox(kList);
    // Enter in the list calls this method without going through the button, so the button's state
    // is tested here as well.
    if (!ok || !ok->Enabled() || !ok->Visible() || !list || list->Selection() < 0) return;
    std::string line, key;
    list->GetLine(&line, list->Selection());
    list->GetLineKey(&key, list->Selection());
    switch (kind_) {
    case 70:
    case 76:
        if (TrimmedEnd(key, " ").empty()) {
            // Server's vendor and budget rows carry no key: the code and the name columns.
            Slice(ScreenLineSegmentText(line.c_str(), 0), 0, kind_ == 70 ? 20 : 50, first_);
            if (kind_ == 70) Slice(ScreenLineSegmentText(line.c_str(), 1), 0, 150, second_);
        } else if (kind_ == 70) {
            // The key is split by column, not by a separator: "V1" padded to 20 characters and
            // followed by "North" gives "V1" and "North".
            Slice(key, 0, 20, first_);
            Slice(key, 20, 150, second_);
        } else {
            Slice(key, 0, 50, first_);
        }
        break;
    default: {
        // Server closes the patron id with "!" and lets its first digit end the last segment:
        // the id is the 12 characters before the mark.
        size_t key_at = size_t(ScreenLineKey(line.c_str()) - line.c_str());
        size_t mark = key.find('!');
        // The second test keeps the start of the id from falling before the start of the line.
        // With the key at 30 and the mark at 11 in it, the id is characters 29 to 40 of the line,
        // one of them before the key, and the second piece starts at 42.
        if (mark != std::string::npos && mark <= 12 && key_at + mark >= 12) {
            Slice(line.substr(key_at + mark - 12, 12), 0, 12, first_);
            if (second_) Slice(line.substr(key_at + mark + 1), 0, 120, second_);
        } else {
            // Without a usable mark the key is split by column, 12 characters and then up to 120.
            Slice(key, 0, 12, first_);
            if (second_) Slice(key, 12, 120, second_);
        }
        break;
    }
    }
    EndDialog(IDOK);
}

// ---- RecordSubLibrary ----

RecordSubLibrary::RecordSubLibrary(UiWindow *parent, const std::string &library, int kind, const std::string &key,
                                   int *status)
    : ABaseDialog(parent, "RecordSubLibrary", kTemplate), library_(library.substr(0, 5)), key_(key), kind_(kind) {
    if (status) *status = 0;
    if (CallServer(parent, status, [&](RequestResult &out) {
            // The record and the code table are read within one server call. The table is asked
            // for only when the record came without an error, so an error of the record is not
            // overwritten by the second request.
            RequestC0145::Instance()->Send(out, kind, key, library_);
            if (out.error_code == 0 && CodeTable(kind)) {
                RequestC0104 &table = *RequestC0104::Instance();
                table.ClearAll();
                table.ListAll(out, library_, CodeTable(kind), library_, true);
            }
        }))
        return;
    Controls().AddControl(kChosen, std::make_unique<AListBox>(this, kChosen), BDLG_ALISTBOX);
    Controls().AddControl(kTable, std::make_unique<AListBox>(this, kTable), BDLG_ALISTBOX);
    Controls().AddBitmapButton(kAdd, 512);
    Controls().AddBitmapButton(kRemove, 516);
    for (int b : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(b);
}

bool RecordSubLibrary::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    AListBox *chosen = GetAListBox(kChosen), *table = GetAListBox(kTable);
    if (!chosen || !table) return true;
    TabColLine builder;
    table->SetCaptionLine(builder.BuildHeaderLine("RECORD_SUBLIB_LIST2", 'L'));
    chosen->SetCaptionLine(builder.BuildHeaderLine("RECORD_SUBLIB_LIST1", 'L'));
    const auto &items = RequestC0104::Instance()->Items();
    for (size_t i = 1; i < items.size(); ++i) table->AddLine(items[i]);
    const C0145Message &msg = RequestC0145::Instance()->Record().Msg();
    constexpr size_t kSlots = sizeof msg.sub_library / sizeof msg.sub_library[0];
    // The first empty slot ends the codes. OnOK keeps to this by filling the slots from 0 without
    // gaps.
    for (size_t s = 0; s < kSlots && msg.sub_library[s][0] != '\0'; ++s) {
        // A slot holds five characters and its terminator.
        std::string code = TrimmedEnd(std::string(msg.sub_library[s], ::strnlen(msg.sub_library[s], 5)), " ");
        int found = -1;
        for (int i = 0; i < table->Count() && found < 0; ++i)
            if (KeyOf(table, i) == code) found = i;
        if (found >= 0) {
            // The whole table line is copied, so its key comes along and KeyOf works on both
            // lists.
            std::string line;
            table->GetLine(&line, found);
            chosen->AddLine(line);
        } else {
            // A code the table does not list stays, marked, its code as its text.
            TabColLine unknown;
            unknown.AddField('L', code);
            // The key must be set too: OnOK saves keys, not texts, and a code unknown to the table
            // would otherwise be lost on saving.
            unknown.SetKey(code);
            int at = chosen->AddLine(unknown.BuildLine("RECORD_SUBLIB_LIST1", 'L'));
            if (at >= 0) chosen->SetLineFlag(at, 1);
        }
    }
    UpdateRemove();
    return true;
}

// Has to run after each change to the chosen list, as the button's state depends on its line
// count.
void RecordSubLibrary::UpdateRemove() {
    AListBox *chosen = GetAListBox(kChosen);
    if (UiWindow *remove = Item(kRemove)) remove->Enable(chosen && chosen->Count() > 0);
}

void RecordSubLibrary::OnAdd() {
    AListBox *chosen = GetAListBox(kChosen), *table = GetAListBox(kTable);
    if (!chosen || !table) return;
    int added = 0;
    for (int i = 0; i < table->Count() && added < kMaxAdded; ++i) {
        if (!table->IsSelected(i)) continue;
        // The limit counts selected lines, including those already chosen: if 10 of the first 50
        // selected are there already, 40 are added and later ones are ignored.
        ++added;
        std::string key = KeyOf(table, i);
        bool there = false;
        for (int j = 0; j < chosen->Count() && !there; ++j) there = KeyOf(chosen, j) == key;
        if (there) continue;
        std::string line;
        table->GetLine(&line, i);
        chosen->AddLine(line);
    }
    UpdateRemove();
}

void RecordSubLibrary::OnRemove() {
    AListBox *chosen = GetAListBox(kChosen);
    if (!chosen) return;
    for (int i = chosen->Count() - 1; i >= 0; --i)
        if (chosen->IsSelected(i)) chosen->DeleteLine(i);
    UpdateRemove();
}

bool RecordSubLibrary::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kAdd) {
        OnAdd();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kRemove) {
        OnRemove();
        return true;
    }
    if (code == kNotifyEnter && id == kTable) {
        OnAdd();
        return true;
    }
    if (code == kNotifyEnter && id == kChosen) {
        OnRemove();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void RecordSubLibrary::OnOK() {
    AListBox *chosen = GetAListBox(kChosen);
    if (!chosen) return;
    C0145Message &msg = RequestC0145::Instance()->Record().Msg();
    constexpr size_t kSlots = sizeof msg.sub_library / sizeof msg.sub_library[0];
    // Zeroing all the slots removes the old codes and also supplies the terminators, since the
    // copy below writes characters only. With three codes chosen, slot 3 stays empty and marks the
    // end.
    std::memset(msg.sub_library, 0, sizeof msg.sub_library);
    for (int i = 0; i < chosen->Count() && size_t(i) < kSlots; ++i) {
        std::string code = KeyOf(chosen, i).substr(0, 5);
        std::memcpy(msg.sub_library[i], code.data(), code.size());
    }
    // A failed replacement leaves the dialog open with the chosen list as it was, so the user can
    // try again.
    if (CallServer(this, [&](RequestResult &out) { RequestC0145::Instance()->Replace(out, kind_, key_, library_); }))
        return;
    EndDialog(IDOK);
}

// A non-zero status means the dialog has no controls, so it is not run. The caller gets the same
// answer as for a cancelled dialog and cannot tell the two apart by it.
int EditRecordSubLibraries(UiWindow *parent, const std::string &library, int kind, const std::string &key) {
    int status = 0;
    RecordSubLibrary dlg(parent, library, kind, key, &status);
    if (status != 0) return IDCANCEL;
    return dlg.DoModal(parent);
}
