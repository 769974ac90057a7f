// The record's trigger dialog (doc_trigger_dialog.h).
#include "apps/registrar/dialogs/doc_trigger_dialog.h"

#include "client/shared/trigger_views.h"
#include "client/ui/ui.h"

DocTriggerListDialog::DocTriggerListDialog(UiWindow *parent, const std::string &library,
                                           int32_t recordNumber)
    : ABaseFormDlg(parent, "DocTriggerList"), library_(library), number_(recordNumber) {
    // Both rows keep the heights they are given: the list's row is not the whole splitter.
    Splitter().fixed = false;
    // Neither view exists before OnInitDialog creates them, so the focus targets stay null here
    // and are set there once both panes are in place.
    SetInitialFocus(nullptr, nullptr);
}

// Each owner pointer is tested because OnInitDialog may not have run, or may have dropped both
// views after a failed creation.
DocTriggerListDialog::~DocTriggerListDialog() {
    // The views go before the dialog's splitter.
    if (ownedList_) ownedList_->Destroy();
    if (ownedForm_) ownedForm_->Destroy();
}

bool DocTriggerListDialog::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog()) return false;
    UiSplitter &splitter = Splitter();
    const UiRect window = Rect();
    // The division comes first and drops the remainder: a window 500 high gives 500 / 3 * 2 = 332,
    // not 333. The form takes whatever is left of the splitter's client area below that.
    const int height = ListHeight(window.Height());
    const UiRect r = splitter.ClientRect();
    ownedList_ = std::make_unique<DocTriggerList>();
    ownedForm_ = std::make_unique<DocTriggerListExpand>();
    // If the list cannot be created, the form is not attempted. Either failure drops both views
    // and the splitter, so false never leaves a half-filled dialog.
    if (!ownedList_->CreateForm(&splitter, {r.left, r.top, r.right, r.top + height}) ||
        !ownedForm_->CreateForm(&splitter, {r.left, r.top + height, r.right, r.bottom})) {
        ownedList_.reset();
        ownedForm_.reset();
        splitter.Destroy();
        return false;
    }
    splitter.SetRowInfo(0, height, 0);
    splitter.SetPane(0, ownedList_.get());
    splitter.SetPane(1, ownedForm_.get());
    // list_ and form_ are plain pointers to the panes; ownedList_ and ownedForm_ keep the
    // ownership and must outlive every use of them.
    list_ = dynamic_cast<DocTriggerList *>(splitter.Pane(0));
    form_ = dynamic_cast<DocTriggerListExpand *>(splitter.Pane(1));
    if (!list_ || !form_ || !list_->Exists() || !form_->Exists()) return false;
    // List and form are linked in both directions, and the record, mode and host are set, before
    // Refresh is called at the end.
    list_->SetExpandView(form_);
    list_->SetRecord(library_, number_);
    list_->SetDialogMode(1);
    form_->SetDialogMode(1);
    list_->SetHostDialog(this);
    form_->SetHostDialog(this);
    form_->SetListView(list_);
    SetInitialFocus(list_, form_);
    LayoutSplitter();
    list_->Refresh();
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}

int RunDocTriggerListDialog(UiWindow *parent, const std::string &library, int32_t recordNumber) {
    DocTriggerListDialog dialog(parent, library, recordNumber);
    return dialog.DoModal(parent);
}
