// The item change dialogs (item_change.h).
#include "apps/lender/desk/item_change.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/lender/desk/renewals.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/item_view_requests.h"
#include "client/text/text_resources.h"

namespace {

constexpr int kLocationWidth = 80;

bool usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

std::string collapsed(std::string text) {
    std::vector<char> b(text.begin(), text.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

// A field's text cut to its width; with collapse its runs of blanks made one.
std::string fieldText(ABaseDialog &dialog, int id, size_t width, bool collapse) {
    UiWindow *w = dialog.Item(id);
    std::string t = w ? w->Text() : std::string();
    if (collapse) t = collapsed(t);
    return t.substr(0, width);
}

// The dialog's title under the restriction: its "Title"/"Override" text.
void showRestrictedTitle(ABaseDialog &dialog) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return;
    std::string title = texts->GetControlText(dialog.Name(), "Title", "Override", "");
    if (!title.empty() && title.rfind("Unable to", 0) != 0) dialog.SetTitle(title);
}

constexpr int kFields[] = {ChangeItemInput::kCollection, ChangeItemInput::kLocation2, ChangeItemInput::kLocation,
                           ChangeItemInput::kProcStatus, ChangeItemInput::kStatus,    ChangeItemInput::kSublibrary,
                           ChangeItemInput::kDepository};

}  // namespace

RequestC0424::Values &ChangeItemValues() {
    static RequestC0424::Values values;
    return values;
}

ChangeItemLocationMode ReadChangeItemLocationMode(int number) {
    char value[8] = "";
    ReadCommonSetting("ExpandField", number == 1 ? "ItemLocation1Field" : "ItemLocation2Field", "1", value, 2, 1,
                      true);
    ChangeItemLocationMode m;
    m.mode = value[0] != '\0' ? value[0] : '1';
    return m;
}

// ---- ChangeItemInput ----

ChangeItemInput::ChangeItemInput(UiWindow *parent)
    : AScreenDialog(parent, "ChangeItemInput", 0, kTemplate), library_(DeskLibrary()) {
    mode1_ = ReadChangeItemLocationMode(1);
    mode2_ = ReadChangeItemLocationMode(2);
    RequestC0424 &change = *RequestC0424::Instance();
    RequestResult out;
    ServerWaitScope wait;
    change.Get(out, library_);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ShowRequestResult(parent, out);
        startStatus_ = out.error_code;
        return;
    }
    restricted_ = change.Allowed();  // the reply's second flag
    const char *lib = library_.c_str();
    ControlTable &c = Controls();
    c.AddExpandEdit(kSublibrary, lib, 5, kExpandTemplateM, "SUB-LIBRARY", lib, 0);
    c.AddExpandEdit(kStatus, lib, 2, kExpandTemplateM, "ITEM-STATUS", "", 0);
    c.AddExpandEdit(kProcStatus, lib, 2, kExpandTemplateM, "ITEM-PROCESS_STATUS", "", 0);
    c.AddExpandEdit(kDepository, lib, 5, kExpandTemplateM, "ITEM-DEPOSITORY-ID", "", 0);
    c.AddExpandEdit(kCollection, lib, 5, kExpandTemplateM, "ITEM-COLLECTION", "", 0);
    struct Location {
        const ChangeItemLocationMode &mode;
        int edit, button, position;
        const char *table;
    } locations[] = {{mode1_, kLocation, kLocationButton, 3, "ITEM-LOCATION"},
                     {mode2_, kLocation2, kLocation2Button, 6, "ITEM-LOCATION-2"}};
    for (const Location &l : locations) {
        if (!l.mode.Shown()) continue;
        if (l.mode.Expand())
            c.AddExpandEdit(l.edit, lib, kLocationWidth, kExpandTemplateM, l.table, "", 0);
        else
            c.AddEdit(l.edit, kLocationWidth);
        c.AddButton(l.button);
        SetControlPosition(l.edit, l.position);
    }
    SetControlPosition(kSublibrary, 2);
    SetControlPosition(kStatus, 1);
    SetControlPosition(kProcStatus, 5);
    SetControlPosition(kDepository, 7);
    SetControlPosition(kCollection, 4);
    for (int id : {int(kSublibraryLabel), int(kStatusLabel), int(kProcStatusLabel), int(kDepositoryLabel),
                   int(kCollectionLabel)})
        c.AddStatic(id, 0);
    if (mode1_.Shown()) c.AddStatic(kLocationLabel, 0);
    if (mode2_.Shown()) c.AddStatic(kLocation2Label, 0);
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        c.AddButton(id);
}

bool ChangeItemInput::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    if (restricted_) showRestrictedTitle(*this);
    // A location of mode "2" is never shown; a button only for the modes "3" to "5".
    const struct {
        const ChangeItemLocationMode &mode;
        int edit, label, button;
    } locations[] = {{mode1_, kLocation, kLocationLabel, kLocationButton},
                     {mode2_, kLocation2, kLocation2Label, kLocation2Button}};
    for (const auto &l : locations) {
        for (int id : {l.edit, l.label})
            if (UiWindow *w = Item(id)) w->Show(l.mode.Shown());
        if (UiWindow *b = Item(l.button)) b->Show(l.mode.Button());
    }
    OnFieldChanged();
    return true;
}

RequestC0424::Values ChangeItemInput::ReadValues() {
    RequestC0424::Values v;
    v.permanentChange = true;
    v.flag3 = true;
    v.subLibrary = fieldText(*this, kSublibrary, 5, true);
    v.itemStatus = fieldText(*this, kStatus, 2, true);
    v.procStatus = fieldText(*this, kProcStatus, 2, false);
    v.procCode = fieldText(*this, kDepository, 5, false);  // the depository id's field
    v.collection = fieldText(*this, kCollection, 5, false);
    // A location that is never shown goes out empty, whatever its edit may hold.
    if (mode1_.Shown()) v.location = fieldText(*this, kLocation, kLocationWidth, false);
    if (mode2_.Shown()) v.location2 = fieldText(*this, kLocation2, kLocationWidth, false);
    if (restricted_) {
        v.collection.clear();
        v.location.clear();
    }
    return v;
}

void ChangeItemInput::OnFieldChanged() {
    // The sublibrary typed narrows the lists of the status, the collection and each location
    // of mode "1".
    const std::string sub = fieldText(*this, kSublibrary, 5, true);
    std::vector<int> narrowed = {kStatus, kCollection};
    if (mode1_.TakesSublibrary()) narrowed.push_back(kLocation);
    if (mode2_.TakesSublibrary()) narrowed.push_back(kLocation2);
    for (int id : narrowed)
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
    bool any = false;
    for (int id : kFields) {
        if ((id == kLocation && !mode1_.Shown()) || (id == kLocation2 && !mode2_.Shown())) continue;
        if (UiWindow *w = Item(id)) any = any || !w->Text().empty();
    }
    if (UiWindow *ok = Item(IDOK)) ok->Enable(any);
}

void ChangeItemInput::OnLocationButton(int number) {
    const ChangeItemLocationMode &mode = number == 1 ? mode1_ : mode2_;
    const int edit = number == 1 ? kLocation : kLocation2;
    if (!usable(Item(number == 1 ? kLocationButton : kLocation2Button)) || !mode.Button()) return;
    const std::string sub = fieldText(*this, kSublibrary, 5, true);
    char result[512] = "";
    int answer = 0;
    if (mode.mode == '3') {
        SpecialLocationDlg dialog(this, library_, sub, result);
        answer = dialog.DoModal(this) == IDOK ? 1 : 2;
    } else {
        // The shelf list takes no sublibrary: the library, the location type and the text.
        char code[32] = "";
        answer = RunLocationListDialog(this, library_, number == 1 ? '1' : '2',
                                       collapsed(fieldText(*this, edit, kLocationWidth, false)), "", result, code);
    }
    if (answer != 1) return;
    if (UiWindow *w = Item(edit)) w->SetText(std::string(result).substr(0, kLocationWidth));
    OnFieldChanged();
}

bool ChangeItemInput::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        if (id == kLocationButton) {
            OnLocationButton(1);
            return true;
        }
        if (id == kLocation2Button) {
            OnLocationButton(2);
            return true;
        }
    }
    return AScreenDialog::OnCommand(id, code);
}

int64_t ChangeItemInput::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged)
        for (int id : kFields)
            if (event.wparam == int64_t(id)) OnFieldChanged();
    return answer;
}

void ChangeItemInput::OnOK() {
    if (!usable(Item(IDOK))) return;
    HideMessage();
    RequestC0424::Values &values = ChangeItemValues();
    values = ReadValues();
    RequestC0424 &change = *RequestC0424::Instance();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    change.Check(out, library_, values);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    RunChangeItem(this);
}

int RunChangeItemInput(UiWindow *parent, int mode) {
    if (mode != 0) return 0;
    ChangeItemInput dialog(parent);
    if (dialog.StartStatus() != 0) return 2;
    return dialog.DoModal(parent);
}

// ---- ChangeItem ----

ChangeItem::ChangeItem(UiWindow *parent) : ABaseDialog(parent, "ChangeItem", kTemplate), library_(DeskLibrary()) {
    ControlTable &c = Controls();
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    c.AddStatic(kBarcodeLabel, 0);
    c.AddReturnEdit(kBarcode, kBarcodeLength);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        c.AddButton(id);
}

bool ChangeItem::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    if (AListBox *list = GetAListBox(kList)) {
        list->ClearLines();
        const std::vector<std::string> &lines = RequestC0424::Instance()->Lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == 0) list->SetCaptionLine(lines[0]);
            else list->AddLine(lines[i]);
        }
    }
    if (RequestC0424::Instance()->Allowed()) showRestrictedTitle(*this);
    return r;
}

void ChangeItem::UpdateOk() {
    UiWindow *edit = Item(kBarcode);
    if (UiWindow *ok = Item(IDOK)) ok->Enable(edit != nullptr && !edit->Text().empty());
}

void ChangeItem::OnOK() {
    if (!usable(Item(IDOK))) return;
    const std::string barcode = fieldText(*this, kBarcode, kBarcodeLength, true);
    RequestC0105 &find = *RequestC0105::Instance();
    RequestResult out;
    ServerWaitScope wait;
    find.Send(out, library_, barcode);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
    } else {
        ServerWaitScope wait;
        RequestC0424::Instance()->Put(out, library_, find.doc_number, find.item_sequence, ChangeItemValues());
        LastRequestResult = out;
        ShowServerMessages(this, out);
        if (out.error_code != 0) ShowRequestResult(this, out);
    }
    if (UiWindow *edit = Item(kBarcode)) edit->SetText("");
    UpdateOk();
}

bool ChangeItem::OnCommand(int id, int code) {
    if (id == kBarcode && code == kNotifyEditReturn) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t ChangeItem::OnMessage(const UiEvent &event) {
    int64_t answer = ABaseDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == int64_t(kBarcode)) UpdateOk();
    return answer;
}

int RunChangeItem(UiWindow *parent) {
    ChangeItem dialog(parent);
    return dialog.DoModal(parent);
}
