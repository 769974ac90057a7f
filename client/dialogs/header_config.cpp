/*
 * Lets the user tick which columns of a list header are shown. LoadColumns adds one line per
 * column in column order, so line i stands for column i throughout. OnGetDefault sets the ticks
 * from the default screen line, and OnOK either stores the ticks in column_states_ or answers with
 * the default code. RunHeaderConfig passes the stored states on once the modal loop has ended.
 */
#include "client/dialogs/header_config.h"

#include "client/controls/check_lists.h"
#include "client/controls/list_caption.h"
#include "client/controls/screen_line.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"

HeaderConfigDlg::HeaderConfigDlg(UiWindow *parent, ListBoxCaption *header, int x, int y,
                                 const std::string &default_line)
    : ABaseDialog(parent, "HeaderConfigDlg", kTemplate), header_(header), x_(x), y_(y), default_line_(default_line) {
    Controls().AddButton(IDOK);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    Controls().AddCheck(kGetDefault);
    Controls().AddCheckListCtrl(kList, kList);
}

bool HeaderConfigDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kGetDefault, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (header_ && !header_->Columns().empty() && LoadColumns()) {
        PlaceDialog();
        return true;
    }
    // The modal loop starts after this returns: the cancel comes through it.
    if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
    EndDialog(IDCANCEL);
    return false;
}

bool HeaderConfigDlg::LoadColumns() {
    ACheckListCtrl *list = GetCheckListCtrl(kList);
    if (!list) return false;
    const auto &columns = header_->Columns();
    for (int i = 0; i < int(columns.size()); ++i) {
        std::string text = columns[size_t(i)].caption;
        // A column without a caption gets a text formatted from its zero-based index, so the first
        // column passes 0. If formatting fails, the bare format is shown.
        if (text.empty()) {
            std::string format;
            if (TextResources *texts = CurrentTextResources())
                format = texts->GetControlText(Name(), "Static", "ColNo", "d");
            if (!FormatArguments(format, {i}, &text)) text = format;
        }
        // One failed insertion gives up the whole dialog, since later lines would no longer match
        // their columns.
        if (list->InsertItem(i, text) < 0) return false;
        // Hidden columns are listed as well, unticked, so that they can be switched on again.
        list->SetTicked(i, !columns[size_t(i)].hidden);
    }
    return true;
}

void HeaderConfigDlg::PlaceDialog() {
    UiRect r = Rect();
    int w = r.Width(), h = r.Height();
    int x = x_, y = y_;
    UiApp *app = CurrentUi();
    if (app) {
        // The full-screen area: the work area less a window caption.
        UiRect area = app->Backend().WorkArea();
        int bottom = area.bottom - app->Backend().CaptionHeight();
        // Moves the dialog only as far as needed to fit: with y 900, height 300 and bottom 1000, y
        // becomes 700.
        if (y + h > bottom) y = bottom - h;
        if (x + w > area.right) x = area.right - w;
    }
    Move({x, y, x + w, y + h});
}

void HeaderConfigDlg::OnGetDefault() {
    UiWindow *box = Item(kGetDefault);
    ACheckListCtrl *list = GetCheckListCtrl(kList);
    // Only ticking the box acts; unticking it leaves the list's ticks as they stand.
    if (!box || !list || !box->Check()) return;
    // No default line counts as -1 segments, which cannot match the list. Any mismatch unticks the
    // box, because segment i would not describe column i.
    int segments = default_line_.empty() ? -1 : ScreenLineSegmentCount(default_line_.c_str());
    if (segments != list->LineCount()) {
        box->SetCheck(0);
        return;
    }
    for (int i = 0; i < segments; ++i) {
        int length = 0, width = 0;
        ScreenLineSegmentWidth(default_line_.c_str(), i, &length, &width);
        // A segment of zero width counts as a hidden column.
        list->SetTicked(i, width != 0);
    }
}

int64_t HeaderConfigDlg::OnMessage(const UiEvent &event) {
    // The check box tells of its click itself.
    if (event.message == kMsgButtonClicked && int(event.wparam) == kGetDefault) {
        OnGetDefault();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void HeaderConfigDlg::OnOK() {
    // The default box wins over the ticks: column_states_ stays empty and the caller has to act on
    // kDefaultColumns itself.
    if (UiWindow *box = Item(kGetDefault); box && box->Check()) {
        EndDialog(kDefaultColumns);
        return;
    }
    ACheckListCtrl *list = GetCheckListCtrl(kList);
    if (list && list->LineCount() > 0 && list->TickedCount() > 0) {
        column_states_.clear();
        for (int i = 0; i < list->LineCount(); ++i) column_states_.push_back(list->IsTicked(i) ? 1 : 0);
        EndDialog(IDOK);
        return;
    }
    EndDialog(IDCANCEL);  // never all columns hidden
}

int RunHeaderConfig(UiWindow *owner, ListBoxCaption *header, int x, int y, const std::string &default_line,
                    std::vector<int> *shown) {
    HeaderConfigDlg dlg(owner, header, x, y, default_line);
    int answer = dlg.DoModal(owner);
    // For any answer but IDOK the caller's vector keeps its old content.
    if (answer == IDOK && shown) *shown = dlg.ColumnStates();
    return answer;
}

void InstallHeaderConfigDialog() { SetHeaderConfigHook(RunHeaderConfig); }
