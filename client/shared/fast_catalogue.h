// Fast cataloguing: a brief bibliographic record made on the spot from Server's brief
// cataloguing form (C0161 GET, then WRITE), in the catalogue library the user chose; and a
// list of the lines a request answered, with the buttons the caller asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

/// Up to ten entries of the brief form, one row each; an entry flagged "H" is hidden and
/// written with its label as value. Entries past the tenth go back as Server gave them.
class FastCatDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 3028, kMessage = 6508, kRows = 10;
    static constexpr int kLabels[kRows] = {6341, 6342, 6343, 6344, 6345, 6346, 6347, 6348, 6349, 6350};
    static constexpr int kTags[kRows] = {6396, 6398, 6399, 6400, 6785, 6786, 6787, 6788, 6789, 6790};
    static constexpr int kCodes[kRows] = {6379, 6381, 6382, 6383, 6384, 6385, 6386, 6387, 6388, 6389};
    static constexpr int kValues[kRows] = {6402, 6409, 6631, 6638, 6642, 6649, 6653, 6660, 6667, 6674};
    /// result: the new record's number after an OK.
    FastCatDlg(UiWindow *parent, const std::string &library, const std::string &catalogue,
               const std::string &text, int32_t *result);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ShowEntry(int entry, int row);
    void HideRow(int row);
    void CollectValues();
    std::string library_, catalogue_;
    int32_t *result_;
};

/// The catalogue libraries to choose from (at most 60 codes of 5 characters).
class BibLibraryDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3123, kList = 6594;
    /// chosen: room for 5 characters and the terminator.
    BibLibraryDlg(UiWindow *parent, const std::vector<std::string> &libraries, char *chosen);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void OnSelectionChange();
    std::vector<std::string> libraries_;
    char *chosen_;
};

/// IDOK when a record was stored (its number in *result); IDCANCEL without a catalogue library
/// ("LibListEmpty") or when the choice was cancelled. catalogues: the codes in slots of 6.
int RunFastCatalogue(UiWindow *parent, const std::string &library, const std::string &text,
                     const char *catalogues, int count, int32_t *result);

/// The lines a request answered, from the second on (the first is not shown).
class ErrorListDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3025, kList = 6401;
    ErrorListDlg(UiWindow *parent, const std::string &name, const std::vector<std::string> &lines,
                 bool okShown, bool okEnabled, bool listInTabOrder, bool cancelShown,
                 bool helpShown);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<std::string> lines_;
    bool okShown_, okEnabled_, listInTabOrder_, cancelShown_, helpShown_;
};

int RunErrorListDialog(UiWindow *parent, const std::string &name, const char *const *lines,
                       int count, bool okShown, bool okEnabled, bool listInTabOrder,
                       bool cancelShown, bool helpShown);
