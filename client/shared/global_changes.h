// Global item changes: every item of a title that matches the values of the Select part gets
// the non-empty values of the Change part, in one C0902 CHANGE. Opened from the items list for
// every item of its record (the Select part prefilled from the selected item) or from the
// binding list for the items selected there (the Select part read-only: the listed items are
// changed whatever their values).
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"

struct C0902Message;

/// One control of the dialog and the C0902 field it shows.
struct GlobalChangeField {
    const char *label; // the template's text beside the control (its label is id + 1000)
    int id;
    bool change;       // the Change part (else Select)
    int width;
    const char *table; // code table, nullptr for an edit
    int option;        // the code table's option flag
    const char *field; // the C0902 field ("HOL$L", "A85", "100$t")
};

/// The twenty controls, the Select part first.
const GlobalChangeField *GlobalChangeFields(int *count);

class GlobalChangesDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 3114, kClear = 6024;
    static constexpr int kSubLibrary = 6031, kSubLibraryTo = 6066;
    /// At most this many item sequences go in one change.
    static constexpr int32_t kMaxItems = 100;

    /// item_sequences (count of them, the caller's, living while the dialog does): the items
    /// to change; none (count 0) changes the matching items of the whole title. A non-zero
    /// item sequence prefills the Select part from that item (C0902 GET).
    GlobalChangesDlg(UiWindow *parent, const std::string &library, int32_t document,
                     int32_t item_sequence, const int32_t *item_sequences, int32_t count);
    /// The set-up request failed (its error was shown): the dialog is not to be shown.
    bool Failed() const { return failed_; }

    int64_t OnMessage(const UiEvent &event) override;
    void OnClear();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void ShowRecord();
    void ReadControls(C0902Message &m);
    void OnSubLibraryChanged(bool change_part);
    std::string library_;
    int32_t document_, item_sequence_;
    const int32_t *items_;
    int32_t count_;
    bool failed_ = false;
};

/// 1 after a successful change, 2 after Cancel or when the set-up request failed (shown).
/// More than 100 item sequences are refused with "TooManyItems" before any request (2).
int RunGlobalChangesDialog(UiWindow *parent, const std::string &library, int32_t document,
                           int32_t item_sequence, const int32_t *item_sequences, int32_t count);
