// Registrar's tool bars (catalog_bars.h).
#include "apps/registrar/frame/catalog_bars.h"

#include <cstring>

#include "apps/registrar/frame/registrar_frame.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/fields.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/rfid_reader.h"

namespace {

// Bitmap, separator, field, go button, separator, info field.
void FillFieldBar(std::vector<ToolBarButton> *list, int field, int go) {
    auto add = [list](int command, int style, int go_button, int width) {
        ToolBarButton b;
        b.command = command;
        b.style = style;
        b.go_button = go_button;
        b.width = width;
        b.position = int(list->size());
        list->push_back(b);
    };
    constexpr int kPlaceholder = 8;
    add(AToolBar::kBitmapFieldId, kPlaceholder, 0, 25);
    add(0, 0, 0, 0);
    add(field, kPlaceholder, 0, 150);
    add(go, 0, 1, 0);
    add(0, 0, 0, 0);
    add(AToolBar::kInfoFieldId, kPlaceholder, 0, 400);
}

// A field's text changed: the frame's go buttons follow their commands' rules.
void FollowFieldChange(const UiEvent &event) {
    bool changed = event.message == kMsgEditChanged ||
                   (event.message == UI_COMMAND && ((event.wparam >> 16) & 0xFFFF) == UI_EN_CHANGE);
    if (!changed) return;
    if (RegistrarMainFrame *frame = CurrentRegistrarFrame()) frame->UpdateBarStates();
}

}  // namespace

std::string TypedFieldText(VembaEdit *field) {
    std::string text = field && field->Exists() ? field->Value() : "";
    text.push_back('\0');
    CollapseBlanks(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

void RecordBar::FillButtons(std::vector<ToolBarButton> *list) { FillFieldBar(list, kCommandEditId, kGo); }

int RecordBar::OnCreate() {
    if (!Exists()) return -1;
    // The button sizes first, so that each field is placed behind buttons of their width.
    ApplySizes();
    if (!CreateBitmapField(kBitmap)) return -1;
    if (!CreateCommandEdit(kNumberLength, true)) return -1;
    // The number field is the bar's Return field: the frame's Return hook runs its go button.
    if (!CreateInfoField()) return -1;
    ResizeButtons(0);
    UpdateToolTip("Go", kGo);
    return 0;
}

int64_t RecordBar::OnMessage(const UiEvent &event) {
    FollowFieldChange(event);
    return AToolBar::OnMessage(event);
}

int64_t CatalogItemBar::OnMessage(const UiEvent &event) {
    FollowFieldChange(event);
    return AToolBar::OnMessage(event);
}

void CatalogItemBar::FillButtons(std::vector<ToolBarButton> *list) { FillFieldBar(list, kExpandEditId, kGo); }

int CatalogItemBar::OnCreate(const std::string &adm_library) {
    if (!Exists()) return -1;
    // The button sizes first, so that each field is placed behind buttons of their width.
    ApplySizes();
    if (!CreateBitmapField(kBitmap)) return -1;
    if (!CreateExpandEdit(kListButton, kItemLength, false)) return -1;
    ItemField()->ApplyAutoInput(kAutoInput, adm_library.c_str(), kAutoInputType);
    if (!CreateInfoField()) return -1;
    ResizeButtons(0);
    UpdateToolTip("Go", kGo);
    return 0;
}

// ---- The frame's bars and their commands ----

int RegistrarMainFrame::CreateCatalogBars() {
    record_bar_ = std::make_unique<RecordBar>();
    record_commands_ = std::make_unique<RecordBarCommands>();
    item_bar_ = std::make_unique<CatalogItemBar>();
    item_commands_ = std::make_unique<AGeneralCommandsBar>(kCatalogItemBarCommands);
    std::string adm = settings_ ? settings_->admLibrary : "";
    if (CreateToolBars(0, record_bar_.get(), RecordBar::kResource, false) != 1 || record_bar_->OnCreate() != 0)
        return 0;
    if (CreateToolBars(1, record_commands_.get(), RecordBarCommands::kResource, true) != 1) return 0;
    record_commands_->ResizeButtons(0);
    if (CreateToolBars(2, item_bar_.get(), CatalogItemBar::kResource, false) != 1 || item_bar_->OnCreate(adm) != 0)
        return 0;
    if (CreateToolBars(3, item_commands_.get(), kCatalogItemBarCommandsResource, true) != 1) return 0;
    item_commands_->ResizeButtons(0);
    UpdateBarStates();
    return 1;
}

void RegistrarMainFrame::RegisterProgramWindows(void *receiver) {
    auto *list = static_cast<std::vector<UiWindow *> *>(receiver);
    if (!list) return;
    for (UiWindow *bar : std::initializer_list<UiWindow *>{record_commands_.get(), item_commands_.get()})
        if (bar && bar->Exists()) list->push_back(bar);
}

void RegistrarMainFrame::SetBarTexts(const std::string &record1, const std::string &record2,
                                     const std::string &item1, const std::string &item2) {
    bar_texts_ = {record1, record2, item1, item2};
    for (AToolBar *bar : std::initializer_list<AToolBar *>{record_bar_.get(), item_bar_.get()})
        if (bar && bar->Exists()) bar->EnableEmbeddedControls(true);
    if (record_bar_ && record_bar_->Exists()) record_bar_->SetEditTexts(record1, record2);
    if (item_bar_ && item_bar_->Exists()) item_bar_->SetEditTexts(item1, item2);
    UpdateBarStates();
}

void RegistrarMainFrame::ShowCommandPressed(int command, bool down) {
    if (command != kCmdEditorMode && command != kCmdKeyboard && command != kCmdEditorView) return;
    if (record_commands_ && record_commands_->Exists()) record_commands_->CheckButton(command, down);
}

void RegistrarMainFrame::UpdateBarStates() {
    auto enable = [](UiWindow *w, bool on) {
        if (w && w->Exists() && w->Enabled() != on) w->Enable(on);
    };
    if (record_bar_ && record_bar_->Exists())
        for (size_t i = 0; i < record_bar_->Buttons().size(); ++i)
            if (record_bar_->Buttons()[i].command == kCmdRecordGo)
                enable(record_bar_->ButtonWindow(int(i)), IsRegistrarCommandEnabled(kCmdRecordGo));
    if (item_bar_ && item_bar_->Exists()) {
        for (size_t i = 0; i < item_bar_->Buttons().size(); ++i)
            if (item_bar_->Buttons()[i].command == kCmdItemGo)
                enable(item_bar_->ButtonWindow(int(i)), IsRegistrarCommandEnabled(kCmdItemGo));
        if (ToolBarExpandEdit *field = item_bar_->ItemField(); field && field->Exists())
            field->EnableButton(IsRegistrarCommandEnabled(kCmdItemList));
    }
    // The command bars' buttons follow their commands as the menu items do.
    for (AToolBar *bar : {static_cast<AToolBar *>(record_commands_.get()), static_cast<AToolBar *>(item_commands_.get())}) {
        if (!bar || !bar->Exists()) continue;
        for (size_t i = 0; i < bar->Buttons().size(); ++i)
            if (int command = bar->Buttons()[i].command)
                enable(bar->ButtonWindow(int(i)), IsRegistrarCommandEnabled(command));
    }
}

void RegistrarMainFrame::OnRecordGo() {
    if (!settings_ || !settings_->HasCurrentLibrary() || !record_bar_ || !record_bar_->NumberField()) return;
    std::string text = TypedFieldText(record_bar_->NumberField());
    if (text.empty()) return;
    record_bar_->NumberField()->SetText("");
    if (!Strip()) return;
    // The first nine characters, padded so that the field reader stays inside the text.
    std::string digits = text.substr(0, 9);
    digits.resize(9, ' ');
    OpenRecord(kOpenKindNumber, "", settings_->currentLibrary, FieldToLong(digits.c_str(), 9), 0);
    UpdateBarStates();
}

int RegistrarMainFrame::OnItemGo() {
    if (!settings_ || settings_->admLibrary.empty()) return 0;
    if (PaneLayoutState() != 0) RestorePaneLayout();
    ToolBarExpandEdit *field = item_bar_ ? item_bar_->ItemField() : nullptr;
    std::string text = TypedFieldText(field);
    if (text.empty()) return 1;
    field->SetText("");
    ShowItems(settings_->admLibrary, 0, 0, text);
    UpdateBarStates();
    return 1;
}

void RegistrarMainFrame::OnItemListButton() {
    if (!settings_ || !item_bar_ || !item_bar_->ItemField()) return;
    char first[81] = {}, second[31] = {};
    LocationListRunner run = location_list_ ? location_list_ : LocationListRunner(RunLocationListDialog);
    int answer = run(this, settings_->admLibrary, '1', "", "", first, second);
    ToolBarExpandEdit *field = item_bar_->ItemField();
    if (answer != 1) {
        if (UiApp *app = CurrentUi(); app && field->Exists()) app->SetFocus(field);
        return;
    }
    auto blank_start = [](const char *text) { return text[0] == '\0' || static_cast<unsigned char>(text[0]) <= ' '; };
    field->SetText(blank_start(second) && !blank_start(first) ? first : second);
    OnItemGo();
}

void RegistrarMainFrame::OnReturnKey() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    if (!focus) return;
    if (record_bar_ && focus == record_bar_->NumberField()) {
        if (IsRegistrarCommandEnabled(kCmdRecordGo)) OnRecordGo();
        return;
    }
    if (item_bar_ && focus == item_bar_->ItemField()) {
        if (rfid_ && settings_ && TypedFieldText(item_bar_->ItemField()).empty()) {
            UiRfidEdit edit(*item_bar_->ItemField());
            if (rfid_->FillEditFromTag(edit, settings_->currentLibrary, false)) return;
        }
        OnItemGo();
    }
}
