// The patron letters: the letters the library defines in its code table BOR-PRINT (reminders,
// confirmations and the like), one printed at a time for the patron through C0411. The
// printout's parameters are those of the print.ini row "BorLetter<code>", else of the row
// "BorLetter"; the print file Server names is fetched and printed by the print utility. The
// dialog stays open for further letters.
#pragma once

#include <string>
#include <vector>

#include "client/frame/base_dialog.h"

class BorPrint : public ABaseDialog {
public:
    static constexpr int kTemplate = 5016;
    enum : int { kList = 6559, kPrint = 6956, kSeparator = 98 };
    static constexpr size_t kPatronIdLength = 12;

    /// Lists the letters of the circulation context's library. *status: 0 when the dialog can
    /// run; the list request's status when it failed (shown over the parent); 1 when the
    /// library defines no letters ("EmptyBorPrintSelect" shown over the parent).
    BorPrint(UiWindow *parent, const std::string &patronId, int *status);

    void OnPrint();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void ShowLetters();
    void UpdatePrint();
    std::string patron_;
    std::vector<std::string> rows_;  // the caption line, then one line per letter
};
