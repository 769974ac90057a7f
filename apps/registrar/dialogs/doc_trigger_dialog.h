// The triggers of one record in a modal form dialog ("DocTriggerList"): the shared list of the
// record's triggers in the splitter's upper row (two thirds of the height), the form of the
// chosen trigger in the lower one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/frame/form_dialog.h"

class DocTriggerList;
class DocTriggerListExpand;

class DocTriggerListDialog : public ABaseFormDlg {
public:
    DocTriggerListDialog(UiWindow *parent, const std::string &library, int32_t recordNumber);
    ~DocTriggerListDialog() override;
    DocTriggerList *ListView() const { return list_; }
    DocTriggerListExpand *FormView() const { return form_; }
    const std::string &Library() const { return library_; }
    int32_t RecordNumber() const { return number_; }
    /// The upper row's height for a dialog of the height: a third of it, times two.
    static int ListHeight(int height) { return height / 3 * 2; }

protected:
    /// False (the dialog has no panes) when a view cannot be created.
    bool OnInitDialog() override;

private:
    std::string library_;
    int32_t number_;
    DocTriggerList *list_ = nullptr;
    DocTriggerListExpand *form_ = nullptr;
    std::unique_ptr<DocTriggerList> ownedList_;
    std::unique_ptr<DocTriggerListExpand> ownedForm_;
};

/// Runs the dialog modally for the record; its end code.
int RunDocTriggerListDialog(UiWindow *parent, const std::string &library, int32_t recordNumber);
