// The trigger list dialog (triggers_list_dialog.h).
#include "apps/lender/desk/triggers_list_dialog.h"

#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"
#include "client/ui/ui.h"

// Builds a form dialog whose splitter holds two views that the dialog itself creates and owns. The
// library code is cut to its first five characters. list_ only borrows from owned_list_ and stays
// null until both views exist.
TriggersListDialog::TriggersListDialog(UiWindow *parent, const std::string &library)
    : ABaseFormDlg(parent, "TriggersList"), library_(library.substr(0, 5)) {}

TriggersListDialog::~TriggersListDialog() {
    // The views go before the dialog's splitter.
    if (owned_list_) owned_list_->Destroy();
    if (gen_) gen_->Destroy();
}

bool TriggersListDialog::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog()) return false;
    UiSplitter &splitter = Splitter();
    UiRect r = splitter.ClientRect();
    owned_list_ = std::make_unique<TriggersList>();
    gen_ = std::make_unique<AGenView>();
    // The list starts with the dialog's full height, while the lower view starts with none, its
    // top and bottom both being r.bottom.
    if (!owned_list_->CreateForm(&splitter, {r.left, r.top, r.right, r.top + ClientRect().Height()}) ||
        !gen_->Create(&splitter, 2, {r.left, r.bottom, r.right, r.bottom})) {
        // As in the destructor, the views go before their parent splitter.
        owned_list_.reset();
        gen_.reset();
        splitter.Destroy();
        return false;
    }
    if (!owned_list_->Exists()) return false;
    list_ = owned_list_.get();
    splitter.SetPane(0, list_);
    splitter.SetPane(1, gen_.get());
    // Library, mode and host are set before Refresh runs.
    list_->SetLibrary(library_);
    list_->SetDialogMode(1);
    list_->SetHostDialog(this);
    LayoutSplitter();
    list_->Refresh();
    SetInitialFocus(list_, nullptr);
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}

int RunTriggersListDialog(UiWindow *parent, const std::string &library) {
    TriggersListDialog dialog(parent, library);
    return dialog.DoModal(parent);
}
