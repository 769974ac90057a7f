/*
 * Changes the same fields in many items with one C0902 request, made of a Select part and a Change
 * part. The table kFields drives the whole dialog: the controls are created, filled, read and
 * cleared by walking it, and slotOf links each entry to its place in the message. That message
 * belongs to the shared RequestC0902 instance, which the constructor fills, ShowRecord displays
 * and OnOK overwrites from the controls before sending. The constructor can fail, so Failed has to
 * be asked before the dialog is run.
 */
#include "client/shared/global_changes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/fields.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_requests.h"
#include "client/text/messages.h"

namespace {

// The Select part first (its eleven controls), then the Change part. Year and Volume take
// the 20 characters of their C0902 fields, so that a selection prefilled from an item matches
// that item whatever the length of its values.
const GlobalChangeField kFields[] = {
    {"HolLink", 6078, false, 9, nullptr, 0, "HOL$L"},
    {"CopyNumber", 6012, false, 5, nullptr, 0, "A63"},
    {"Collection", 6018, false, 5, "ITEM-COLLECTION", 0, "105"},
    {"SubLibrary", 6031, false, 5, "SUB_LIBRARY", 1, "SUB"},
    {"Status", 6076, false, 2, "ITEM-STATUS", 0, "A95"},
    {"ProcessStatus", 6035, false, 2, "ITEM-PROCESS-STATUS", 1, "A97"},
    {"DepositoryID", 6079, false, 5, "ITEM-DEPOSITORY-ID", 1, "A41"},
    {"Year", 6039, false, 20, nullptr, 0, "A85"},
    {"Volume", 6048, false, 20, nullptr, 0, "A82"},
    {"Location", 6052, false, 1, nullptr, 0, "100$t"},
    {nullptr, 6053, false, 80, nullptr, 0, "100$a"},
    {"HolLinkTo", 6082, true, 9, nullptr, 0, "HOL$L"},
    {"CopyNumberTo", 6059, true, 5, nullptr, 0, "A63"},
    {"CollectionTo", 6062, true, 5, "ITEM-COLLECTION", 0, "105"},
    {"SubLibraryTo", 6066, true, 5, "SUB_LIBRARY", 1, "SUB"},
    {"StatusTo", 6069, true, 2, "ITEM-STATUS", 0, "A95"},
    {"ProcessStatusTo", 6071, true, 2, "ITEM-PROCESS-STATUS", 1, "A97"},
    {"DepositoryIDTo", 6081, true, 5, "ITEM-DEPOSITORY-ID", 1, "A41"},
    {"LocationTo", 6073, true, 1, nullptr, 0, "100$t"},
    {nullptr, 6074, true, 80, nullptr, 0, "100$a"},
};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);
constexpr int kHeaderSelect = 6090, kHeaderChange = 6091;

// A field of the record: a text of width characters, or a number.
struct FieldSlot {
    // At most one of the two is set. Both stay null for a field that slotOf does not know, and
    // ShowRecord and ReadControls then pass over it.
    char *text = nullptr;
    int32_t *number = nullptr;
};

// The same field name leads to two places depending on the part: "SUB" gives sub_library for
// Select and new_sub_library for Change. A new entry in kFields needs a line here too, or its
// control appears but its text is neither filled in nor sent. The pointers lead into m and are
// good only as long as it is.
FieldSlot slotOf(C0902Message &m, const GlobalChangeField &f) {
    const std::string name = f.field;
    if (!f.change) {
        if (name == "HOL$L") return {nullptr, &m.hol_link};
        if (name == "A63") return {nullptr, &m.a63};
        if (name == "105") return {m.f105, nullptr};
        if (name == "SUB") return {m.sub_library, nullptr};
        if (name == "A95") return {m.a95, nullptr};
        if (name == "A97") return {m.a97, nullptr};
        if (name == "A41") return {m.a41, nullptr};
        if (name == "A85") return {m.a85, nullptr};
        if (name == "A82") return {m.a82, nullptr};
        if (name == "100$t") return {m.f100_t, nullptr};
        if (name == "100$a") return {m.f100_a, nullptr};
    } else {
        if (name == "HOL$L") return {nullptr, &m.new_hol_link};
        if (name == "A63") return {nullptr, &m.new_a63};
        if (name == "105") return {m.new_f105, nullptr};
        if (name == "SUB") return {m.new_sub_library, nullptr};
        if (name == "A95") return {m.new_a95, nullptr};
        if (name == "A97") return {m.new_a97, nullptr};
        if (name == "A41") return {m.new_a41, nullptr};
        if (name == "100$t") return {m.new_f100_t, nullptr};
        if (name == "100$a") return {m.new_f100_a, nullptr};
    }
    return {};
}

// The width counts bytes, not displayed characters.
std::string cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// The field needs room for width + 1 bytes, which is not checked here: with width 2, "ABC" is
// stored as "AB" with the terminator at index 2. A width in kFields must therefore not exceed what
// its message field can hold.
void setText(char *field, int width, const std::string &text) {
    std::string v = cut(text, size_t(width));
    std::memcpy(field, v.data(), v.size());
    field[v.size()] = '\0';
}

} // namespace

const GlobalChangeField *GlobalChangeFields(int *count) {
    if (count != nullptr) *count = kFieldCount;
    return kFields;
}

// The item_sequences array is not copied: OnOK passes it on when the user confirms, so it has to
// live as long as the dialog.
GlobalChangesDlg::GlobalChangesDlg(UiWindow *parent, const std::string &library, int32_t document,
                                   int32_t item_sequence, const int32_t *item_sequences,
                                   int32_t count)
    : AScreenDialog(parent, "GlobalChanges", 0, kTemplate), library_(cut(library, 5)),
      document_(document), item_sequence_(item_sequence), items_(item_sequences),
      count_(count) {
    RequestC0902 &fields = *RequestC0902::Instance();
    // With an item given, its values are read to prefill the Select part. Without one the record
    // is blanked, because the shared instance may still hold the values of an earlier run.
    if (item_sequence_ != 0) {
        RequestResult out;
        ServerWaitScope wait;
        fields.Get(out, library_, document_, item_sequence_);
        wait.End();
        // On failure the constructor returns before any of the controls below is added. Such a
        // dialog must not be shown, which is what failed_ tells RunGlobalChangesDialog.
        if (out.error_code != 0) {
            KeepAndShowRequestResult(parent, out);
            failed_ = true;
            return;
        }
    } else {
        fields.Record().Blank();
    }
    const char *lib = library_.c_str();
    for (const GlobalChangeField &f : kFields) {
        if (f.table == nullptr) {
            Controls().AddEdit(f.id, f.width);
        } else {
            // The sub-library's expand list gets the library as its text at once. The others start
            // with an empty one, and those that depend on the sub-library get it later from
            // OnSubLibraryChanged.
            bool sub = std::strcmp(f.field, "SUB") == 0;
            Controls().AddExpandEdit(f.id, lib, f.width, kExpandTemplateM, f.table, sub ? lib : "",
                                     f.option);
        }
        // A label's id is its control's id plus 1000, so control 6078 has label 7078. The two
        // 100$a entries have no label, as they stand beside the 100$t control.
        if (f.label != nullptr) Controls().AddStatic(f.id + 1000, 0);
    }
    Controls().AddStatic(kHeaderSelect, 0);
    Controls().AddStatic(kHeaderChange, 0);
    for (int id : {int(IDOK), int(kClear), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool GlobalChangesDlg::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    // Runs after the base class has set up the dialog and before the edits are made read-only.
    ShowRecord();
    // When the caller has already chosen the items, the Select part can be read but not typed
    // into; the Change part stays open.
    if (count_ > 0)
        for (const GlobalChangeField &f : kFields)
            if (!f.change)
                if (auto *edit = dynamic_cast<VembaEdit *>(GetControl(f.id, BDLG_NONE)))
                    edit->SetReadOnly(true);
    return true;
}

void GlobalChangesDlg::ShowRecord() {
    C0902Message &m = RequestC0902::Instance()->Fields();
    for (const GlobalChangeField &f : kFields) {
        UiWindow *w = GetControl(f.id, BDLG_NONE);
        if (w == nullptr) continue;
        // The Change part starts empty whatever the message holds, so that the values of the item
        // read are not offered as new ones.
        if (f.change) {
            w->SetText("");
            continue;
        }
        FieldSlot s = slotOf(m, f);
        // A number of 0 is shown as an empty control, and ReadControls turns an empty control back
        // into 0, so an untouched field keeps its value.
        if (s.number != nullptr)
            w->SetText(*s.number != 0 ? std::to_string(*s.number) : "");
        else if (s.text != nullptr)
            w->SetText(cut(s.text, size_t(f.width)));
    }
    // Both calls read the sub-library controls, so they have to follow the loop that fills them.
    OnSubLibraryChanged(false);
    OnSubLibraryChanged(true);
}

// Writes each control of the table into the message, including the empty ones, so nothing from the
// earlier reply remains in these fields. A missing control counts as empty.
void GlobalChangesDlg::ReadControls(C0902Message &m) {
    for (const GlobalChangeField &f : kFields) {
        UiWindow *w = GetControl(f.id, BDLG_NONE);
        FieldSlot s = slotOf(m, f);
        std::string text = cut(w != nullptr ? w->Text() : std::string(), size_t(f.width));
        // Empty text or text without leading digits gives 0, and "12a" gives 12. The widths of 9
        // and 5 keep the number within 32 bits: the largest is 999999999.
        if (s.number != nullptr) {
            *s.number = int32_t(std::strtol(text.c_str(), nullptr, 10));
        } else if (s.text != nullptr) {
            // The location type is one character and may be a blank, which trimming would turn
            // into an empty field; the other texts lose their trailing blanks.
            bool type = std::strcmp(f.field, "100$t") == 0;
            setText(s.text, f.width, type ? text : trimRight(text));
        }
    }
    // A41's flag of the Change part; the change field the dialog has no control for goes
    // blank, so that a value read with the selected item is not written into every item.
    std::snprintf(m.reserved_flag, sizeof m.reserved_flag, "N");
    m.new_a81[0] = '\0';
}

// Passes the sub-library of one part to the status, process status and collection controls of that
// same part, whose expand lists depend on it. The two parts do not affect each other, and an empty
// sub-library is passed on as an empty text.
void GlobalChangesDlg::OnSubLibraryChanged(bool change_part) {
    UiWindow *w = GetControl(change_part ? kSubLibraryTo : kSubLibrary, BDLG_NONE);
    std::string text = cut(w != nullptr ? w->Text() : std::string(), 5);
    char sub[6] = "";
    std::snprintf(sub, sizeof sub, "%s", text.c_str());
    CollapseBlanks(sub);
    // These ids repeat those in kFields and have to change with them. Both arrays need the same
    // length: the choice between them in the loop compiles only while their types are equal.
    const int select[] = {6076, 6035, 6018}, change[] = {6069, 6071, 6062};
    for (int id : change_part ? change : select)
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE)))
            e->SetExpandTexts(sub, nullptr);
}

// Empties the controls of both parts; the message itself keeps its values until OnOK reads the
// controls.
void GlobalChangesDlg::OnClear() {
    for (const GlobalChangeField &f : kFields)
        if (UiWindow *w = GetControl(f.id, BDLG_NONE)) w->SetText("");
}

void GlobalChangesDlg::OnOK() {
    // An answer of 2 goes back to the dialog with nothing read or sent.
    if (::ShowMessage(this, "GlobalChangesConfirm", "") == 2) return;
    RequestC0902 &fields = *RequestC0902::Instance();
    ReadControls(fields.Fields());
    RequestResult out;
    ServerWaitScope wait;
    // The message carries the fields of both parts, and the item list goes beside it. After an
    // error the dialog stays open with its texts, so the user can try again.
    fields.Change(out, library_, document_, items_, count_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Matching 10 items and changing 8 is reported but is no failure: the 8 changes are done, so
    // the dialog still ends with IDOK.
    if (fields.Matched() != fields.Changed())
        ::ShowMessage(this, "GlobalChangesPartial", "d d", {int(fields.Matched()), int(fields.Changed())});
    EndDialog(IDOK);
}

// The edits tell of a change with message 1344 (their id in wparam).
int64_t GlobalChangesDlg::OnMessage(const UiEvent &event) {
    // The base class handles the event first and its answer is returned unchanged; refreshing the
    // expand texts is an addition to it.
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && (event.wparam == kSubLibrary || event.wparam == kSubLibraryTo))
        OnSubLibraryChanged(event.wparam == kSubLibraryTo);
    return answer;
}

bool GlobalChangesDlg::OnCommand(int id, int code) {
    if (id == kClear && code == UI_BN_CLICKED) {
        OnClear();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

int RunGlobalChangesDialog(UiWindow *parent, const std::string &library, int32_t document,
                           int32_t item_sequence, const int32_t *item_sequences, int32_t count) {
    // Checked before the dialog is constructed, since the constructor already sends a request.
    // Exactly kMaxItems is still accepted.
    if (count > GlobalChangesDlg::kMaxItems) {
        ShowMessage(parent, "TooManyItems", "d", {int(GlobalChangesDlg::kMaxItems)});
        return 2;
    }
    GlobalChangesDlg dialog(parent, library, document, item_sequence, item_sequences, count);
    if (dialog.Failed()) return 2;
    // The result is 1 when the change was carried out, even in part, and 2 for a cancel, too many
    // items or a failed first request.
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}
