// The binding of a record's items into one volume: the record's items on the left, the items
// to be bound on the right in the order of their sort numbers; Bind checks them with Server
// and opens the new volume in the item pane. And the printout of the items ready to be bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class PrintUtility;

class BindListDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 4052;
    static constexpr int kItems = 6993, kBindList = 6994, kAdd = 6995, kRemove = 6996, kBind = 1,
                         kGlobalChanges = 6992;
    /// At most this many items are bound at once.
    static constexpr int kMostItems = 400;
    /// Sends the first page of the record's items; a failure is shown and put into *failure
    /// (0 otherwise), and the dialog is then not to be shown.
    BindListDlg(UiWindow *parent, const std::string &library, int32_t document, int32_t item, int *failure);

    /// The item sequence (characters 1-6) and the sort number (8-11) of a line's key.
    static int32_t ItemOf(const std::string &key);
    static int32_t SortOf(const std::string &key);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void Add();
    void Remove();
    void OnGlobalChanges();
    void UpdateButtons();
    std::vector<int> Selected(int list) const;
    std::vector<int32_t> Sequences(bool selected_only) const;
    std::string library_;
    int32_t document_ = 0, item_ = 0;
    bool made_ = false;
};

/// Runs the binding list for the record; -1 when its first request failed (shown), else the
/// dialog's end code.
int RunBindListDialog(UiWindow *parent, const std::string &library, int32_t document, int32_t item);

class CompletedVolDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 4056, kSubLibrary = 7038, kCopy = 7037;
    CompletedVolDlg(UiWindow *parent, const std::string &library, int32_t document);

protected:
    void OnOK() override;

private:
    std::string library_;
    int32_t document_ = 0;
};

/// The print utility of the completed-volume printout (none: not asked for, logged).
void SetCompletedVolPrintUtility(PrintUtility *print);
int RunCompletedVolDialog(UiWindow *parent, const std::string &library, int32_t document);
