// The batch-service dialog's window: the controls of the definition's rows made at run time,
// the run-time options, the layout, the pickers, the library switch, the help page, the field
// error in the bubble, and the values read from and written to the controls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/controls/buttons.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/user_list.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/services_history.h"
#include "client/printing/html_page_view.h"
#include "client/printing/services/service_dialog.h"
#include "client/printing/services/service_history_dialog.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"

namespace {

// System metrics the layout counts with.
constexpr int kVScrollWidth = 16, kHScrollHeight = 16, kCaption = 24;
constexpr int kPickerWidth = 17;
constexpr int kMsgHideAfterInit = 0x8001;  // the dialog's own: hide a window that failed to set up

bool pickerKind(ServiceKind k) {
    return k == ServiceKind::BudgetCode || k == ServiceKind::VendorCode ||
           k == ServiceKind::BorrowerCode || k == ServiceKind::SupplierCode;
}

// The picker kind of a control kind: 1 budget, 2 vendor, 3 borrower, 4 supplier.
int pickerOf(ServiceKind k) {
    switch (k) {
    case ServiceKind::BudgetCode: return 1;
    case ServiceKind::VendorCode: return 2;
    case ServiceKind::BorrowerCode: return 3;
    case ServiceKind::SupplierCode: return 4;
    default: return 0;
    }
}

bool comboKind(ServiceKind k) {
    return k == ServiceKind::DropDown || k == ServiceKind::Combo || k == ServiceKind::ReportLng ||
           k == ServiceKind::ExpandDropDown || k == ServiceKind::ExpandCombo;
}

// A list name whose entries are the library's own: the library is its sub-library text.
bool subLibraryList(const std::string &name, bool base_too) {
    return name.rfind("SUB-LIBRARY", 0) == 0 || name.rfind("ORDER-UNIT", 0) == 0 ||
           (base_too && name.rfind("BASE", 0) == 0);
}

const ServiceWindows kNoWindows;

// A letter in the case asked for ('U' upper, 'L' lower): ASCII and Latin-1 letters.
char32_t inCase(char32_t ch, char want) {
    const bool lower = (ch >= 'a' && ch <= 'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7);
    const bool upper = (ch >= 'A' && ch <= 'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7);
    if (want == 'U' && lower) return ch - 0x20;
    if (want == 'L' && upper) return ch + 0x20;
    return ch;
}

// An edit whose typed letters are turned into one case.
class CaseEdit : public VembaEdit {
public:
    CaseEdit(UiWindow *parent, int id, int max_length, char want)
        : VembaEdit(parent, id, max_length), want_(want) {}
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == UI_CHAR && want_ != 0) {
            const char32_t ch = static_cast<char32_t>(event.wparam), to = inCase(ch, want_);
            if (to != ch)
                if (UiApp *app = CurrentUi()) {
                    app->TypeChar(to);
                    return 1;
                }
        }
        return VembaEdit::OnMessage(event);
    }

private:
    char want_;
};

} // namespace

/// A single-line edit with a picker button beside it (1 budget, 2 vendor, 3 borrower,
/// 4 supplier); it owns the button.
class AExpDlgEdit : public VembaEdit {
public:
    AExpDlgEdit(UiWindow *parent, int id, int max_length, int kind)
        : VembaEdit(parent, id, max_length), kind_(kind) {}
    ~AExpDlgEdit() override {
        if (button_) button_->Destroy();
    }
    int PickerKind() const { return kind_; }
    VembaBitmapButton *Button() const { return button_.get(); }
    bool MakeButton(UiWindow *parent, int id) {
        button_ = std::make_unique<VembaBitmapButton>(parent, 548);
        return button_->Create(parent, id, {0, 0, kPickerWidth, 20}, "...", UI_TABSTOP);
    }

private:
    int kind_;
    std::unique_ptr<VembaBitmapButton> button_;
};

AServiceDlg::AServiceDlg(std::string library, const LanguageTable *languages)
    : AScrollDialog(kTemplate, nullptr, "ServiceDialog"), library_(std::move(library)),
      languages_(languages) {}

AServiceDlg::AServiceDlg(AMDIMainFrame *frame, const std::string &library, const std::string &admin_library,
                         const std::string &xml_path, const std::string &page_path,
                         const std::string &server_xml, const std::string &server_page, bool from_history,
                         const LanguageTable *languages)
    : AScrollDialog(kTemplate, frame, "ServiceDialog"), library_(library),
      languages_(languages ? languages : CurrentLanguageTable()), frame_(frame),
      admin_library_code_(admin_library), xml_path_(xml_path), page_path_(page_path),
      add_to_history_(!from_history) {
    SetServerPaths(server_xml, server_page);
    // A hidden "USER-NAME" is the login's user.
    SetUserName(CurrentLogin().userName);
    char value[16] = "";
    ReadCommonSetting("Services", "CtlHeight", "25", value, sizeof value, 1, false);
    ctl_height_ = std::max(std::atoi(value), 10);
    ReadCommonSetting("Services", "StaticWidth", "110", value, sizeof value, 1, false);
    static_width_ = std::max(std::atoi(value), 20);
    for (int id : {int(IDOK), int(IDCANCEL), int(kHelpButton), kViewHistory}) Controls().AddButton(id);
    Controls().AddCheck(kAddToHistory);
    Controls().AddCheck(kOnLine);
}

AServiceDlg::~AServiceDlg() {
    bubble_.Destroy();
    if (help_frame_) help_frame_->Destroy();
    run_time_.reset();
    library_list_.reset();
    hour_.reset();
    targets_.reset();
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        (*it)->Destroy();
}

std::string AServiceDlg::DialogText(const char *control, const char *item, const char *types) const {
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    return texts->GetControlText("ServiceDialog", control, item, types);
}

const ServiceWindows &AServiceDlg::WindowsOf(size_t row, size_t control) const {
    if (row >= windows_.size() || control >= windows_[row].size()) return kNoWindows;
    return windows_[row][control];
}

AStaticText *AServiceDlg::RowLabel(size_t row) const { return row < labels_.size() ? labels_[row] : nullptr; }

// ---- Building ----

bool AServiceDlg::OnInitDialog() {
    if (!LoadDefinition(xml_path_)) {
        ShowMessage(this, "IDE_FAILED_TO_OPEN_XML", "s s", {xml_path_, error_line_});
        CloseWindow();
        // The window shows once its creation ends: it hides again right after.
        if (UiApp *app = CurrentUi()) app->Post(this, kMsgHideAfterInit);
        return true;
    }
    // A service that asks for it runs in the program's administration library.
    if (AdminLibrary() && !admin_library_code_.empty()) library_ = admin_library_code_;
    if (!CreateRowWindows() || !CreateRunTimeOptions()) {
        ShowMessage(this, "IDE_FAILED_TO_OPEN_DIALOG", "", {});
        CloseWindow();
        if (UiApp *app = CurrentUi()) app->Post(this, kMsgHideAfterInit);
        return true;
    }
    UiRect work = CurrentUi() ? CurrentUi()->Backend().WorkAreaOf(*this) : UiRect{0, 0, 1280, 984};
    const int left = work.left + work.Width() / 4, width = work.Width() / 2;
    Move({left, work.top + work.Height() / 4, left + width, work.top + work.Height() / 4 + work.Height() / 2});
    PlaceButtons();
    LayoutRows(true);
    // The content is the needed rectangle: it scrolls only where the window is smaller.
    SetContentRect({0, 0, needed_.Width(), needed_.Height()});
    if (!AScrollDialog::OnInitDialog()) return false;
    SetTitle(Caption());
    int top = 0, height = 0;
    if (needed_.Height() > work.Height()) {
        top = work.top;
        height = work.Height();
    } else {
        top = work.Height() / 2 - needed_.Height() / 2;
        height = needed_.Height();
    }
    Move({left, top, left + width, top + height});
    PlaceButtons();
    LayoutRows(false);
    UpdateScrollBars();
    if (UiWindow *help = Item(kHelpButton)) help->Enable(!page_path_.empty());
    if (UiWindow *check = Item(kAddToHistory)) check->SetCheck(add_to_history_ ? 1 : 0);
    if (UiWindow *online = Item(kOnLine)) {
        online->Show(AllowOnline());
        online->SetCheck(AllowOnline() && run_online_ ? 1 : 0);
    }
    if (UiWindow *view = Item(kViewHistory)) {
        const std::string path =
            BuildDataCommonPath({"files", library_, "Services", "History", ""}) + "ServicesHistory.xml";
        std::error_code ec;
        const auto perms = std::filesystem::status(path, ec).permissions();
        const bool rw = !ec && std::filesystem::is_regular_file(path, ec) &&
                        (perms & std::filesystem::perms::owner_read) != std::filesystem::perms::none &&
                        (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
        view->Enable(rw);
    }
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kFocusTimer, 500);
    return true;
}

bool AServiceDlg::CreateRowWindows() {
    labels_.assign(rows_.size(), nullptr);
    windows_.assign(rows_.size(), {});
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!rows_[r].label.empty()) {
            auto label = std::make_unique<AStaticText>(0);
            if (!label->Create(this, next_static_++, {0, 0, static_width_, ctl_height_}, "", 0)) return false;
            label->SetText(rows_[r].label);
            labels_[r] = label.get();
            owned_.push_back(std::move(label));
        }
        windows_[r].resize(rows_[r].controls.size());
        for (size_t k = 0; k < rows_[r].controls.size(); ++k)
            if (!CreateControlWindows(r, k)) return false;
    }
    return true;
}

bool AServiceDlg::CreateControlWindows(size_t row, size_t control) {
    ServiceControl &c = rows_[row].controls[control];
    ServiceWindows &w = windows_[row][control];
    const UiRect r{0, 0, 100, ctl_height_};
    const int length = -(c.size > 0 ? c.size : 1000); // no long-text button of its own
    const std::string sub = subLibraryList(c.source, false) ? library_ : "";
    auto keep = [&](std::unique_ptr<UiWindow> window) {
        UiWindow *raw = window.get();
        owned_.push_back(std::move(window));
        return raw;
    };
    switch (c.kind) {
    case ServiceKind::UEdit: {
        auto edit = std::make_unique<AUnicodeEdit>(this, next_id_, c.text.c_str(), c.size > 0 ? c.size : 1000);
        if (!edit->Create(this, next_id_++, r, "", UI_TABSTOP)) return false;
        edit->ComputeTextRect();
        w.input = keep(std::move(edit));
        break;
    }
    case ServiceKind::Edit:
    case ServiceKind::EditNum: {
        std::unique_ptr<VembaEdit> edit;
        if (c.kind == ServiceKind::Edit && c.char_case != 0)
            edit = std::make_unique<CaseEdit>(this, next_id_, length, c.char_case);
        else
            edit = std::make_unique<VembaEdit>(this, next_id_, length);
        if (!edit->Create(this, next_id_++, r, "", UI_TABSTOP)) return false;
        if (c.kind == ServiceKind::EditNum) edit->SetInputType(2);  // digits only
        edit->SetupControl();
        edit->SetText(c.text);
        w.input = keep(std::move(edit));
        break;
    }
    case ServiceKind::Radio:
    case ServiceKind::Checkbox:
        for (size_t i = 0; i < c.items.size(); ++i) {
            const bool radio = c.kind == ServiceKind::Radio;
            std::unique_ptr<UiWindow> button;
            if (radio) button = std::make_unique<VembaRadioButton>(next_id_);
            else button = std::make_unique<VembaCheckBox>(next_id_);
            unsigned style = UI_TABSTOP | (radio && i == 0 ? unsigned(UI_GROUP) : 0u);
            if (!button->Create(this, next_id_++, r, c.items[i].display, style)) return false;
            button->SetCheck(c.items[i].checked ? 1 : 0);
            w.items.push_back(keep(std::move(button)));
        }
        break;
    case ServiceKind::ExpandEdit: {
        auto edit = std::make_unique<AExpandEdit>(this, next_id_, length, 1011, library_.c_str(),
                                                  c.source.c_str(), sub.c_str(), 0);
        if (!edit->Create(this, next_id_++, r, "", UI_TABSTOP)) return false;
        edit->SetupControl();
        edit->SetText(c.text);
        w.input = keep(std::move(edit));
        break;
    }
    case ServiceKind::ExpandDropDown:
    case ServiceKind::ExpandCombo: {
        auto combo = std::make_unique<AExpand_Combo>(next_id_, library_.c_str(), c.source.c_str(),
                                                     sub.c_str(), 1, c.empty_line);
        if (!combo->Create(this, next_id_++, {0, 0, 100, ctl_height_ + 100}, "", UI_TABSTOP)) return false;
        combo->SelectCode(c.text);
        w.input = keep(std::move(combo));
        break;
    }
    case ServiceKind::DropDown:
    case ServiceKind::Combo:
    case ServiceKind::ReportLng: {
        auto combo = std::make_unique<VembaComboBox>();
        if (!combo->Create(this, next_id_++, {0, 0, 100, ctl_height_ + 100}, "", UI_TABSTOP)) return false;
        for (const ServiceItem &it : c.items)
            combo->AddEntry(it.display, it.value, nullptr, 0);
        combo->SetTextLimit(c.kind == ServiceKind::ReportLng ? 260 : std::max(c.size, 0));
        combo->SetSelection(c.selected);
        w.input = keep(std::move(combo));
        break;
    }
    case ServiceKind::ExpandCheckbox: {
        std::unique_ptr<AExp_ListCtrl> list;
        if (c.source == "explicit") {
            list = std::make_unique<AExp_ListCtrl>(next_id_, nullptr, nullptr, nullptr, 0, 1);
        } else {
            const std::string own = subLibraryList(c.source, true) ? library_ : "";
            list = std::make_unique<AExp_ListCtrl>(next_id_, library_.c_str(), c.source.c_str(), own.c_str(), 1,
                                                   c.empty_line);
        }
        if (!list->Create(this, next_id_++, {0, 0, 100, ctl_height_ + 20}, "", UI_TABSTOP)) return false;
        if (c.source == "explicit") {
            for (const ServiceItem &it : c.items)
                list->AddCode("", it.display, it.value);
            list->SetCheckBoxStyle();
            if (!c.items.empty()) list->SetSelection(0);
        }
        if (!c.text.empty()) list->SetSelectedCodes(c.text);
        w.input = keep(std::move(list));
        break;
    }
    case ServiceKind::DateTime:
        if (c.time_style) {
            auto time = std::make_unique<ATimeEdit>(this, next_id_);
            if (!time->Create(this, next_id_++, r, "", UI_TABSTOP)) return false;
            time->SetTime(c.text.substr(0, 4).c_str());
            w.input = keep(std::move(time));
        } else {
            auto date = std::make_unique<ADateEdit>(this, next_id_);
            if (!date->Create(this, next_id_++, r, "", UI_TABSTOP)) return false;
            date->CreateCalendarButton();
            date->SetDate(c.text.substr(0, 8).c_str());
            w.input = keep(std::move(date));
        }
        break;
    case ServiceKind::BudgetCode:
    case ServiceKind::VendorCode:
    case ServiceKind::SupplierCode:
    case ServiceKind::BorrowerCode: {
        const int kind = pickerOf(c.kind);
        const int last = (kind == 1 ? kBudgetButtons : kind == 2 ? kVendorButtons
                          : kind == 3 ? kBorrowerButtons : kSupplierButtons) + kMaxPickerEdits - 1;
        if (next_button_[kind - 1] > last) return false;
        auto edit = std::make_unique<AExpDlgEdit>(this, next_id_, length, kind);
        if (!edit->Create(this, next_id_++, r, "", UI_TABSTOP)) return false;
        edit->SetupControl();
        edit->SetText(c.text);
        if (!edit->MakeButton(this, next_button_[kind - 1]++)) return false;
        w.button = edit->Button();
        w.input = keep(std::move(edit));
        break;
    }
    case ServiceKind::Hidden:
    case ServiceKind::LabelOnly:
        break;
    }
    return true;
}

bool AServiceDlg::CreateRunTimeOptions() {
    if (library_.empty() || !Exists()) return false;
    auto label = [&](const char *item, AStaticText **out) {
        auto s = std::make_unique<AStaticText>(0);
        if (!s->Create(this, next_static_++, {0, 0, static_width_, ctl_height_}, "", 0)) return false;
        s->SetText(DialogText("Static", item, ""));
        *out = s.get();
        owned_.push_back(std::move(s));
        return true;
    };
    auto line = std::make_unique<AStaticText>(0);
    if (!line->Create(this, next_static_++, {0, 0, 10, 3}, "", 0)) return false;
    separator_ = line.get();
    owned_.push_back(std::move(line));

    if (!label("RunTime", &run_label_)) return false;
    run_time_ = std::make_unique<AExpand_Combo>(next_id_, library_.c_str(), "RUN-TIME-OPTIONS", "", 1, 0);
    if (!run_time_->Create(this, next_id_++, {0, 0, static_width_, ctl_height_ + 100}, "", UI_TABSTOP)) return false;

    if (!label("At", &at_label_)) return false;
    hour_ = std::make_unique<VembaEdit>(this, next_id_, -2);
    if (!hour_->Create(this, next_id_++, {0, 0, 50, ctl_height_}, "", UI_TABSTOP)) return false;
    hour_->SetInputType(2);  // digits only
    hour_->SetupControl();
    hour_->SetTextLimit(2);
    if (!label("Clock", &clock_label_)) return false;

    if (!label("Library", &library_label_)) return false;
    library_list_ = std::make_unique<AExpand_Combo>(kLibraryList, library_.c_str(), "PASS-LIBRARY", "", 0, 0);
    if (!library_list_->Create(this, kLibraryList, {0, 0, static_width_, ctl_height_ + 100}, "", UI_TABSTOP))
        return false;
    library_list_->SelectCode(library_);

    if (!IgnorePrintId()) {
        if (!label("PrintID", &target_label_)) return false;
        targets_ = std::make_unique<VembaComboBox>();
        if (!targets_->Create(this, next_id_++, {0, 0, static_width_, ctl_height_ + 100}, "", UI_TABSTOP))
            return false;
        targets_->AddEntry("", "", nullptr, 0);
        char setting[1001] = "";
        ReadCommonSetting("General", "Targets", "", setting, sizeof setting, 0, false);
        std::string all = setting, target;
        int count = 0;
        auto flush = [&] {
            // Blanks go; each target at most 10 characters, at most 29 of them.
            if (!target.empty() && count < 29) {
                targets_->AddEntry(target.substr(0, 10), target.substr(0, 10), nullptr, 0);
                ++count;
            }
            target.clear();
        };
        for (char ch : all) {
            if (ch == ',') flush();
            else if (ch != ' ') target += ch;
        }
        flush();
        targets_->SetSelection(0);
    }
    if (!bubble_.Create(this)) return false;
    bubble_.Hide();
    return true;
}

// ---- Layout ----

void AServiceDlg::PlaceButtons() {
    const UiRect w = ClientRect();
    UiWindow *cancel = Item(IDCANCEL);
    const int bw = cancel ? cancel->Rect().Width() : 80, bh = cancel ? cancel->Rect().Height() : 24;
    const int x = w.right - bw - kVScrollWidth - 10;
    int y = w.top + kCaption + 15;
    for (int id : {int(IDOK), kViewHistory, int(IDCANCEL), int(kHelpButton), kAddToHistory, kOnLine}) {
        UiWindow *b = Item(id);
        if (!b) continue;
        b->Move({x, y, x + bw, y + bh});
        y += bh + 5;
    }
    if (UiWindow *line = Item(kLine))
        line->Move({x - 10, w.top + kCaption + 5, x - 7, w.top + kCaption + 5 + std::max(w.Height() - kCaption - 10, 0)});
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
}

void AServiceDlg::LayoutRows(bool initial) {
    const UiRect w = ClientRect();
    UiWindow *cancel = Item(IDCANCEL);
    const int bw = cancel ? cancel->Rect().Width() : 80;
    const int x = w.left + static_width_ + 15;
    const int width = std::max(w.Width() - bw - static_width_ - kVScrollWidth - 45, 20);
    // The content scrolls: rows start lower by the scrolled part.
    const int scrolled = Initialised() ? VerticalPosition() * kUnitY : 0;
    int y = w.top + kCaption + 15 - scrolled;
    int advances = 0;
    for (size_t r = 0; r < rows_.size() && r < windows_.size(); ++r) {
        if (r > 0) y += 5, advances += 5;
        if (labels_[r]) labels_[r]->Move({w.left + 10, y, w.left + 10 + static_width_, y + ctl_height_});
        bool any = false;
        for (size_t k = 0; k < windows_[r].size(); ++k) {
            const ServiceWindows &cw = windows_[r][k];
            std::vector<UiWindow *> stack = cw.items;
            if (cw.input) stack.insert(stack.begin(), cw.input);
            for (UiWindow *win : stack) {
                any = true;
                int height = ctl_height_, advance = ctl_height_ + 5;
                int narrower = 0;
                const ServiceKind kind = rows_[r].controls[k].kind;
                if (comboKind(kind)) height = ctl_height_ + 100;
                if (kind == ServiceKind::ExpandCheckbox) {
                    const int lines = static_cast<int>(win->Items().size());
                    height = lines == 0 ? ctl_height_ + 20 : std::min(lines * 16 + 4 + 2, ctl_height_ + 100);
                    advance = height + 5;
                }
                if (kind == ServiceKind::ExpandEdit || pickerKind(kind) ||
                    (kind == ServiceKind::DateTime && !rows_[r].controls[k].time_style))
                    narrower = kPickerWidth;
                win->Move({x, y, x + width - narrower, y + height});
                if (cw.button && win == cw.input)
                    cw.button->Move({x + width - narrower + 1, y, x + width - narrower + 1 + kPickerWidth, y + ctl_height_});
                y += advance;
                advances += advance;
            }
        }
        if (!any) y += ctl_height_ + 5, advances += ctl_height_ + 5;
    }
    int before = y;
    LayoutRunTimeOptions(&y);
    advances += y - before;
    if (initial) {
        UiWindow *c = Item(IDCANCEL);
        const int bwidth = c ? c->Rect().Width() : 80;
        const int bottom = w.top + 15 + advances + ctl_height_ + 10 + kHScrollHeight + kCaption;
        const int right = w.left + bwidth + static_width_ + kVScrollWidth + 35;
        needed_ = {0, 0, std::max(right, Rect().Width()), bottom};
    }
}

void AServiceDlg::LayoutRunTimeOptions(int *y) {
    const UiRect w = ClientRect();
    UiWindow *cancel = Item(IDCANCEL);
    const int bw = cancel ? cancel->Rect().Width() : 80;
    const int left = w.left + 10, list_x = left + static_width_ + 10;
    auto place = [&](UiWindow *win, int x, int width, int height) {
        if (win) win->Move({x, *y, x + width, *y + height});
    };
    place(separator_, left, std::max(w.Width() - bw - kVScrollWidth - 30, 10), 3);
    *y += 8;
    place(run_label_, left, static_width_, ctl_height_);
    place(run_time_.get(), list_x, static_width_, ctl_height_ + 100);
    *y += ctl_height_ + 5;
    place(at_label_, left, static_width_, ctl_height_);
    place(hour_.get(), list_x, 50, ctl_height_);
    place(clock_label_, list_x + 55, 100, ctl_height_);
    *y += ctl_height_ + 10;
    place(library_label_, left, static_width_, ctl_height_);
    place(library_list_.get(), list_x, static_width_, ctl_height_ + 100);
    *y += ctl_height_ + 5;
    if (!IgnorePrintId()) {
        place(target_label_, left, static_width_, ctl_height_);
        place(targets_.get(), list_x, static_width_, ctl_height_ + 100);
        *y += ctl_height_ + 10;
    }
    if (bubble_.Exists()) bubble_.Hide();
}

// ---- Values between the controls and the rows ----

void AServiceDlg::ReadControls() {
    for (size_t r = 0; r < rows_.size() && r < windows_.size(); ++r)
        for (size_t k = 0; k < rows_[r].controls.size() && k < windows_[r].size(); ++k) {
            ServiceControl &c = rows_[r].controls[k];
            const ServiceWindows &w = windows_[r][k];
            for (size_t i = 0; i < w.items.size() && i < c.items.size(); ++i)
                c.items[i].checked = w.items[i]->Check() != 0;
            if (!w.input) continue;
            switch (c.kind) {
            case ServiceKind::DateTime:
                if (c.time_style) {
                    char time[16] = "";
                    static_cast<ATimeEdit *>(w.input)->GetTime(time);
                    c.text = std::string(time).substr(0, 4);
                } else {
                    c.text = static_cast<ADateEdit *>(w.input)->GetDate();
                }
                break;
            case ServiceKind::DropDown:
            case ServiceKind::Combo:
            case ServiceKind::ReportLng:
                c.selected = w.input->Selection();
                if (c.kind == ServiceKind::Combo && c.items.empty()) c.text = w.input->Text();
                break;
            case ServiceKind::ExpandDropDown:
            case ServiceKind::ExpandCombo: {
                // The combo answers its code; the model holds it as an entry-less combo's text.
                std::string code;
                static_cast<AExpand_Combo *>(w.input)->GetSelectedText(&code);
                c.text = code;
                break;
            }
            case ServiceKind::ExpandCheckbox:
                static_cast<AExp_ListCtrl *>(w.input)->GetSelectedCodes(&c.text);
                break;
            case ServiceKind::UEdit:
                c.text = static_cast<AUnicodeEdit *>(w.input)->TextUtf8();
                break;
            default:
                static_cast<VembaEdit *>(w.input)->GetTextUtf8(&c.text);
                break;
            }
        }
}

void AServiceDlg::WriteControls() {
    for (size_t r = 0; r < rows_.size() && r < windows_.size(); ++r)
        for (size_t k = 0; k < rows_[r].controls.size() && k < windows_[r].size(); ++k) {
            const ServiceControl &c = rows_[r].controls[k];
            const ServiceWindows &w = windows_[r][k];
            for (size_t i = 0; i < w.items.size() && i < c.items.size(); ++i)
                w.items[i]->SetCheck(c.items[i].checked ? 1 : 0);
            if (!w.input) continue;
            switch (c.kind) {
            case ServiceKind::DateTime:
                if (c.time_style) static_cast<ATimeEdit *>(w.input)->SetTime(c.text.c_str());
                else static_cast<ADateEdit *>(w.input)->SetDate(c.text.c_str());
                break;
            case ServiceKind::DropDown:
            case ServiceKind::Combo:
            case ServiceKind::ReportLng:
                if (c.selected >= 0 || !c.items.empty()) w.input->SetSelection(c.selected);
                else w.input->SetText(c.text);
                break;
            case ServiceKind::ExpandDropDown:
            case ServiceKind::ExpandCombo:
                static_cast<AExpand_Combo *>(w.input)->SelectCode(c.text);
                break;
            case ServiceKind::ExpandCheckbox:
                static_cast<AExp_ListCtrl *>(w.input)->SetSelectedCodes(c.text);
                break;
            case ServiceKind::UEdit:
                static_cast<AUnicodeEdit *>(w.input)->SetTextUtf8(c.text.c_str());
                break;
            default:
                static_cast<VembaEdit *>(w.input)->SetText(c.text);
                break;
            }
        }
}

UiWindow *AServiceDlg::SlotWindow(const ServiceSlot &s) const {
    if (s.row < 0 || s.control < 0) return nullptr;
    const ServiceWindows &w = WindowsOf(static_cast<size_t>(s.row), static_cast<size_t>(s.control));
    if (s.item >= 0) return static_cast<size_t>(s.item) < w.items.size() ? w.items[static_cast<size_t>(s.item)] : nullptr;
    return w.input;
}

ServiceRunOptions AServiceDlg::RunOptions() {
    ServiceRunOptions o;
    if (run_time_) run_time_->GetSelectedText(&o.run_time_code);
    if (hour_) o.hour = hour_->Text();
    if (targets_ && targets_->Selection() >= 0 &&
        static_cast<size_t>(targets_->Selection()) < targets_->Items().size())
        o.print_target = targets_->Items()[static_cast<size_t>(targets_->Selection())];
    o.online = run_online_;
    return o;
}

// ---- Events ----

void AServiceDlg::OnOK() {
    if (bubble_.Exists()) bubble_.Hide();
    if (!CollectValues()) {
        ShowMessage(this, "IDE_FAILED_TO_GET_DATA", "", {});
        return;
    }
    if (!run_time_ || !hour_ || !bubble_.Exists()) return;
    RequestResult out;
    const bool ok = Submit(out, RunOptions());
    if (!ok) {
        // A field named: shown beside it (nothing for one the dialog does not have, such as
        // the print target of a definition that ignores it); none named: the error box.
        if (out.error_code == 20 && out.error_control_id > 0) {
            ShowFieldError();
            if (UiApp *app = CurrentUi()) app->Backend().Beep(-1);
        } else if (out.error_code != 0) {
            ShowRequestResult(this, out);
        }
        return;
    }
    if (add_to_history_) {
        ServicesHistory *history = nullptr;
        if (frame_) {
            // The frame's history of this library stays (an open history dialog works on its
            // document); another library's, or none, is replaced.
            history = frame_->History();
            if (!history || history->Library() != library_ || !history->Document()) {
                frame_->ResetServicesHistory(library_, true);
                history = frame_->History();
            }
        }
        if (!AddToHistory(history))
            ShowMessage(this, "IDE_FAILED_ADD_TO_HISTORY", "s s", {library_, proc_});
    }
    CloseWindow();
}

void AServiceDlg::OnCancel() { CloseWindow(); }

// The frame closes a dialog it replaces and deletes it itself: no 1330 then, which would end
// the next dialog.
void AServiceDlg::Close() { CloseWindow(false); }

void AServiceDlg::CloseWindow(bool tell_frame) {
    if (closed_) return;
    closed_ = true;
    if (help_frame_) {
        help_frame_->Destroy();
        help_frame_.reset();
        help_view_ = nullptr;
    }
    if (!xml_path_.empty()) std::remove(xml_path_.c_str());
    if (!page_path_.empty()) std::remove(page_path_.c_str());
    if (bubble_.Exists()) bubble_.Hide();
    if (Exists()) {
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kFocusTimer);
        Show(false);
    }
    if (frame_ && tell_frame)
        if (UiApp *app = CurrentUi()) app->Post(frame_, kMsgServiceClosed);
}

void AServiceDlg::ShowFieldError() {
    UiWindow *target = nullptr;
    switch (field_error_.target) {
    case ServiceFieldError::RunTime: target = run_time_.get(); break;
    case ServiceFieldError::Hour: target = hour_.get(); break;
    case ServiceFieldError::PrintTarget: target = targets_.get(); break;
    case ServiceFieldError::Slot:
        if (field_error_.slot >= 0 && static_cast<size_t>(field_error_.slot) < slots_.size())
            target = SlotWindow(slots_[static_cast<size_t>(field_error_.slot)]);
        break;
    case ServiceFieldError::None: break;
    }
    if (!target || !target->Exists()) return;
    UiApp *app = CurrentUi();
    if (app) app->SetFocus(target);
    // Scrolled into view: in steps of 10 units while the control lies within 15 pixels of an edge.
    const int area = ClientRect().Height();
    for (int guard = 0; guard < 1000; ++guard) {
        const UiRect r = target->Rect();
        int step = 0;
        if (r.bottom > area - 15 && VerticalPosition() < VerticalMaximum()) step = 10;
        else if (r.top < 15 && VerticalPosition() > 0) step = -10;
        if (step == 0) break;
        const int to = std::clamp(VerticalPosition() + step, 0, VerticalMaximum());
        if (to == VerticalPosition()) break;
        SetVerticalPosition(to);
        PlaceButtons();
    }
    const int chars = static_cast<int>(field_error_.text.size());
    bubble_.SetWidth(chars * 6 - chars + 10);
    UiRect screen = target->Rect();
    for (UiWindow *p = target->Parent(); p; p = p->Parent()) {
        screen.left += p->Rect().left, screen.right += p->Rect().left;
        screen.top += p->Rect().top, screen.bottom += p->Rect().top;
    }
    bubble_.Show(field_error_.text, screen);
}

void AServiceDlg::ChangeLibrary(const std::string &code) {
    const std::string library = code.substr(0, 5);
    if (library.empty()) return;
    library_ = library;
    // The caption keeps the title before the last "- " and takes the new code.
    std::string caption = Text().empty() ? Caption() : Text();
    const size_t dash = caption.rfind("- ");
    caption = dash == std::string::npos ? caption + " - " + library_ : caption.substr(0, dash + 2) + library_;
    SetText(caption);
    for (size_t r = 0; r < rows_.size() && r < windows_.size(); ++r)
        for (size_t k = 0; k < rows_[r].controls.size() && k < windows_[r].size(); ++k) {
            ServiceControl &c = rows_[r].controls[k];
            UiWindow *input = windows_[r][k].input;
            if (!input) continue;
            if (c.kind == ServiceKind::ExpandCheckbox && c.source != "explicit") {
                const bool own = subLibraryList(c.source, true);
                static_cast<AExp_ListCtrl *>(input)->SetSource(own ? library_.c_str() : nullptr, library_.c_str());
            } else if (c.kind == ServiceKind::ExpandDropDown || c.kind == ServiceKind::ExpandCombo) {
                const bool own = subLibraryList(c.source, false);
                static_cast<AExpand_Combo *>(input)->SetSource(own ? library_.c_str() : nullptr, library_.c_str());
            } else if (c.kind == ServiceKind::ExpandEdit) {
                const bool own = subLibraryList(c.source, false);
                static_cast<AExpandEdit *>(input)->SetExpandTexts(own ? library_.c_str() : nullptr, library_.c_str());
            }
        }
    if (run_time_) run_time_->SetSource(nullptr, library_.c_str());
}

int AServiceDlg::OpenPicker(int command) {
    int kind = command >= kSupplierButtons ? 4 : command >= kBorrowerButtons ? 3 : command >= kVendorButtons ? 2 : 1;
    AExpDlgEdit *edit = nullptr;
    for (auto &row : windows_)
        for (ServiceWindows &w : row)
            if (w.button && w.button->Id() == command) edit = static_cast<AExpDlgEdit *>(w.input);
    if (!edit || edit->PickerKind() != kind) return 2;
    int x = 0, y = 0;
    if (const LanguageTable *lt = CurrentLanguageTable()) lt->GetPopupOrigin(*edit->Button(), &x, &y);
    char code[256] = "", name[256] = "";
    int result = 2;
    switch (kind) {
    case 1: {
        std::string start;
        edit->GetTextUtf8(&start);
        std::snprintf(code, 51, "%s", start.c_str());
        result = ShowBudgetList(this, library_, x, y, code, nullptr, nullptr);
        break;
    }
    case 2:
    case 4:
        result = ShowVendorList(this, library_, x, y, code, nullptr, kind == 2 ? 2 : 3);
        break;
    case 3:
        result = ShowUserList(this, library_, false, true, x, y, code, nullptr, name, nullptr, nullptr, nullptr,
                              nullptr, false);
        break;
    }
    if (result == 1) edit->SetText(code);
    return result;
}

void AServiceDlg::ShowHelp() {
    UiWindow *help = Item(kHelpButton);
    if (!help || !help->Enabled() || !help->Visible() || page_path_.empty()) return;
    UiApp *app = CurrentUi();
    if (!app) return;
    const UiRect work = app->Backend().WorkAreaOf(*this);
    const UiRect r = Rect();
    Move({work.left, r.top, work.left + r.Width(), r.bottom});
    if (help_frame_ && help_frame_->Exists()) {
        help_frame_->Show(true);
        return;
    }
    std::string title = Caption();
    const size_t dash = title.rfind(" - ");
    if (dash != std::string::npos) title = title.substr(0, dash);
    std::string caption;
    if (!FormatArguments(DialogText("Help", "Title", "s"), {title}, &caption)) caption = title;
    help_frame_ = std::make_unique<UiFrameWindow>();
    if (!help_frame_->Create(nullptr, 0, {work.left + r.Width(), work.top, work.right, work.bottom}, caption, 0)) {
        help_frame_.reset();
        return;
    }
    auto view = std::make_unique<AHtmlView>();
    const UiRect client = help_frame_->ClientRect();
    if (!view->Create(help_frame_.get(), 1, client, "", 0)) return;
    view->SetUrl(page_path_);
    view->OnInitialUpdate();
    help_view_ = view.get();
    owned_.push_back(std::move(view));
    help_frame_->Show(true);
}

void AServiceDlg::CheckToggled(int id) {
    UiWindow *check = Item(id);
    const bool on = check && check->Check() != 0;
    if (id == kAddToHistory) {
        add_to_history_ = on;
    } else {
        run_online_ = on;
        if (run_time_) run_time_->Enable(!on);
        if (hour_) hour_->Enable(!on);
    }
}

bool AServiceDlg::OnCommand(int id, int code) {
    if (id >= kBudgetButtons && id < kSupplierButtons + kMaxPickerEdits && code == UI_BN_CLICKED) {
        OpenPicker(id);
        return true;
    }
    if (id == kViewHistory && code == UI_BN_CLICKED) {
        UiWindow *b = Item(kViewHistory);
        if (!b || !b->Enabled() || !b->Visible()) return true;
        std::unique_ptr<ServicesHistory> local;
        ServicesHistory *history = nullptr;
        if (frame_) {
            frame_->ResetServicesHistory(library_, false);
            history = frame_->History();
        } else {
            local = std::make_unique<ServicesHistory>(library_, false);
            history = local.get();
        }
        if (history && history->Loaded()) RunServicesHistory(this, frame_, *history, server_xml_);
        return true;
    }
    if ((id == kAddToHistory || id == kOnLine) && code == UI_BN_CLICKED) {
        CheckToggled(id);
        return true;
    }
    if (id == kLibraryList && code == UI_CBN_SELCHANGE) {
        std::string library;
        if (library_list_) library_list_->GetSelectedText(&library);
        ChangeLibrary(library);
        return true;
    }
    return AScrollDialog::OnCommand(id, code);
}

int64_t AServiceDlg::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case kMsgHideAfterInit:
        Show(false);
        return 1;
    case UI_TIMER:
        if (event.wparam == kFocusTimer) {
            if (UiApp *app = CurrentUi()) {
                app->KillTimer(this, kFocusTimer);
                for (const ServiceSlot &s : slots_) {
                    UiWindow *w = s.argument > 0 && !s.hidden ? SlotWindow(s) : nullptr;
                    if (w && w->Exists()) {
                        app->SetFocus(w);
                        break;
                    }
                }
            }
            return 0;
        }
        break;
    case kMsgButtonClicked:
        // The template's check boxes and the library list tell their clicks and choices so.
        if (event.wparam == kAddToHistory || event.wparam == kOnLine) {
            CheckToggled(static_cast<int>(event.wparam));
            return 1;
        }
        if (event.wparam == kLibraryList) {
            std::string library;
            if (library_list_) library_list_->GetSelectedText(&library);
            ChangeLibrary(library);
            return 1;
        }
        break;
    case UI_MOVE:
        if (bubble_.Exists()) bubble_.Hide();
        break;
    case UI_SIZE: {
        int64_t r = AScrollDialog::OnMessage(event);
        if (Initialised()) {
            // The smallest the window may be: the buttons' column beside two label widths, five
            // buttons high.
            UiWindow *cancel = Item(IDCANCEL);
            const int bw = cancel ? cancel->Rect().Width() : 80, bh = cancel ? cancel->Rect().Height() : 24;
            const int min_w = bw + 2 * static_width_ + kVScrollWidth + 35;
            const int min_h = 5 * (bh + 5) + kHScrollHeight + kCaption + 20;
            const UiRect w = Rect();
            if (w.Width() < min_w || w.Height() < min_h) {
                Move({w.left, w.top, w.left + std::max(w.Width(), min_w), w.top + std::max(w.Height(), min_h)});
                return r;  // the move laid the dialog out
            }
            PlaceButtons();
            LayoutRows(false);
        }
        return r;
    }
    case UI_VSCROLL: {
        int64_t r = AScrollDialog::OnMessage(event);
        PlaceButtons();
        if (bubble_.Exists()) bubble_.Hide();
        return r;
    }
    default: break;
    }
    return AScrollDialog::OnMessage(event);
}

bool AServiceDlg::PreTranslateKey(const UiKey &key) {
    // Escape while the bubble shows only hides the bubble.
    if (key.vk == VK_ESCAPE && bubble_.Exists() && bubble_.Visible()) {
        bubble_.Hide();
        return true;
    }
    return AScrollDialog::PreTranslateKey(key);
}

// ---- The frame's maker ----

void InstallServiceDialog() {
    SetServiceDialogFactory([](AMDIMainFrame &frame, const std::string &parameter, const FrameServiceFiles &files)
                                -> std::unique_ptr<FrameServiceDialog> {
        auto dlg = std::make_unique<AServiceDlg>(&frame, files.library, parameter, files.xml_path, files.page_path,
                                                 files.server_xml, files.server_page, files.from_history);
        if (!dlg->ShowModeless(&frame)) return nullptr;
        return dlg;
    });
    SetServicesHistoryRunner([](UiWindow *parent, ServicesHistory &history, const std::string &filter) {
        AMDIMainFrame *frame = dynamic_cast<AMDIMainFrame *>(CurrentUi() ? CurrentUi()->MainWindow() : nullptr);
        return RunServicesHistory(parent, frame, history, filter);
    });
}

void UninstallServiceDialog() {
    SetServiceDialogFactory(nullptr);
    SetServicesHistoryRunner(nullptr);
}
