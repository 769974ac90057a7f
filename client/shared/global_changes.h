// The global change of a record's items: every item that matches the values of the Select part
// (or every listed item, the Select part then read-only) gets the non-empty values of the
// Change part, by one C0902 CHANGE.
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"

class GlobalChangesDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 3114, kClear = 6024;
    /// At most this many listed items are changed by one request.
    static constexpr int32_t kMostItems = 100;
    /// With an item sequence the Select part is read from that item (C0902 GET); its failure
    /// is shown and Failed() answers true.
    GlobalChangesDlg(UiWindow *parent, const std::string &library, int32_t document, int32_t item,
                     const int32_t *items, int32_t count);
    bool Failed() const { return failed_; }

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void SubLibraryChanged(bool change_part);
    std::string library_;
    int32_t document_ = 0, item_ = 0, count_ = 0;
    const int32_t *items_ = nullptr;
    bool failed_ = false;
};

/// 1 after a change, 2 after Cancel, a failed GET (shown) or a list of more than 100 items
/// ("TooManyItems", nothing sent). The list is the caller's.
int RunGlobalChangesDialog(UiWindow *parent, const std::string &library, int32_t document, int32_t item,
                           const int32_t *items, int32_t count);
