// One record found by the library's find codes (`CommonFind`, dialog 3012): up to eight rows
// of a code's caption and its value, searched with C0140 in the own library or a linked one;
// several matches are chosen from the record chooser, and a record of a linked library is
// exchanged for the own library's record through C0102 ADM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"

class CommonFind : public ABaseDialog {
public:
    static constexpr int kTemplate = 3012, kLibrary = 6005, kLibraryCaption = 6025, kRows = 8;
    static constexpr int kCaptions[kRows] = {6208, 6227, 6231, 6245, 6260, 6261, 6262, 6263};
    static constexpr int kEdits[kRows] = {6046, 6069, 6094, 6116, 6139, 6159, 6175, 6189};
    static constexpr size_t kValueChars = 50;

    /// codes and captions: the find codes (the first eight used); recordNumber: written only
    /// when a record was found; numbers: when given, its 100 entries are set to 0.
    CommonFind(UiWindow *parent, const std::string &ownLibrary, const std::vector<std::string> &libraries,
               const std::vector<std::string> &codes, const std::vector<std::string> &captions,
               int32_t *recordNumber, int32_t *numbers);

    /// The edit's width of a code: BAR 30, ADM and BIB 9 (digits only), any other 50.
    static int EditWidth(const std::string &code);
    /// "%s=%s" for BAR, SICI, ADM and BIB, else "%s=(%s)".
    static std::string Term(const std::string &code, const std::string &value);
    /// The terms of the filled rows joined by "#".
    std::string FindText();
    /// The library code behind each entry of the combo, in order.
    const std::vector<std::string> &ShownLibraries() const { return shown_; }
    /// C0140 in the chosen library, the choice among several records, and for another library
    /// the own library's record through C0102; true when the record number was written.
    bool Find(const std::string &query);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    int UsedRows() const { return int(codes_.size()); }
    std::string RowText(int row);
    std::string ChosenLibrary();
    void OnFindEditChange();

    std::string own_;
    std::vector<std::string> libraries_, codes_, captions_, shown_;
    int32_t *recordNumber_;
};

/// CommonFind shown modally: 1 after a record number was written, 2 on Cancel.
int RunCommonFind(UiWindow *parent, const std::string &ownLibrary, const std::vector<std::string> &libraries,
                  const std::vector<std::string> &codes, const std::vector<std::string> &captions,
                  int32_t *recordNumber, int32_t *numbers = nullptr);

/// RunCommonFind for the circulation context's library: its linked libraries after it (each
/// once) and the find codes of the library's last C0101 reply.
int RunCommonFindAtDesk(UiWindow *parent, int32_t *recordNumber);
