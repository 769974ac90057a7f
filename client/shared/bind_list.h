// The binding list and the completed volumes printout of a title's items.
//
// BindListDlg: the title's items for binding on the left (C0901 "BIND", paged in as the list
// shows them), the bind list on the right, ordered by the four-digit sort number of the line
// keys (characters 1-6 the item sequence, 8-11 the sort number). Bind checks the bind list
// with Server (C0905), then the bound item is edited and stored in the item pane's dialog;
// the chosen items' fields can be changed at once (global changes).
//
// CompletedVolDlg: the title's items ready to be bound printed by Server (C0108), restricted
// to a sub-library and a copy sequence when given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class AListBox;
class PrintUtility;

/// The print utility the completed volumes printout is fetched and printed with (null: OK
/// asks Server for nothing, as nobody would fetch the file).
void SetCompletedVolPrintUtility(PrintUtility *print);

class BindListDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 4052;
    static constexpr int kItems = 6993, kBindList = 6994, kAdd = 6995, kRemove = 6996,
                         kBind = 1, kGlobalChanges = 6992;
    /// Binding and selections are limited to this many items.
    static constexpr int32_t kMaxItems = 400;

    /// Sends the first page of the title's items; when it fails the error is shown and
    /// *failure gets its status (else 0): the caller shows the dialog modally only on 0, and
    /// reloads its items list afterwards whatever the result.
    BindListDlg(UiWindow *parent, const std::string &library, int32_t document,
                int32_t item_sequence, int32_t *failure);

    // The commands, each acting only while its button is enabled and visible.
    void OnAdd();
    void OnRemove();
    void OnBind();
    void OnGlobalChanges();

    /// The item sequence (characters 1-6) and sort number (8-11) of a line key.
    static int32_t KeySequence(const std::string &key);
    static int32_t KeySortNumber(const std::string &key);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void UpdateButtons();
    /// The item sequences of the bind list's lines (only the selected ones), in list order.
    std::vector<int32_t> BindSequences(bool selected_only);
    bool TooMany(size_t count);
    std::string library_;
    int32_t document_, item_sequence_;
};

/// Runs the binding list for the record; -1 when its first request failed (shown), else the
/// dialog's end code.
int RunBindListDialog(UiWindow *parent, const std::string &library, int32_t document, int32_t item_sequence);

class CompletedVolDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 4056;
    static constexpr int kFilterCopy = 7037, kFilterSubLib = 7038;

    CompletedVolDlg(UiWindow *parent, const std::string &library, int32_t document);

protected:
    void OnOK() override;

private:
    std::string library_;
    int32_t document_;
};

/// Runs the completed volumes printout's dialog for the record; the dialog's end code.
int RunCompletedVolDialog(UiWindow *parent, const std::string &library, int32_t document);
