// The library's triggers in a modal form dialog ("TriggersList"): the shared trigger list view
// in the upper row of the splitter, an empty view in the lower one. The view's Cancel closes
// the dialog.
#pragma once

#include <memory>
#include <string>

#include "client/frame/form_dialog.h"

class TriggersList;
class AGenView;

class TriggersListDialog : public ABaseFormDlg {
public:
    TriggersListDialog(UiWindow *parent, const std::string &library);
    ~TriggersListDialog() override;
    TriggersList *ListView() const { return list_; }
    const std::string &Library() const { return library_; }

protected:
    /// False (the dialog does not open) when a view cannot be created.
    bool OnInitDialog() override;

private:
    std::string library_;
    TriggersList *list_ = nullptr;
    std::unique_ptr<TriggersList> owned_list_;
    std::unique_ptr<AGenView> gen_;
};

/// Runs the dialog modally for the library; its end code.
int RunTriggersListDialog(UiWindow *parent, const std::string &library);
