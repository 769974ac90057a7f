// Who owns a record: the owner text of a new holdings record (`HolOwnTextDlg`, with defaults
// the user can save in ZadIvi.ini [HolOwnTextDefaults]), the local owners of a bibliographic
// record (`LocalOwnerList`, C0218 paged) and the choice of owners to add or remove
// (`LocalOwnerDlg`, C0212 GET and PUT; after an addition the file the server names is fetched
// into the local output folder).
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

/// The owner text from a library, a sub-library and a note: "$$a" and the library, replaced by
/// "$$a" and the sub-library when that is not blank, then "$$n" and the note when that is not
/// blank; text keeps what it held when the library and sub-library are both blank.
void ComposeOwnerText(const std::string &library, const std::string &sub_library,
                      const std::string &note, std::string *text);

class HolOwnTextDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 5000;
    static constexpr int kLibrary = 6041, kSubLibrary = 6043, kNote = 6045, kLibraryLabel = 6036,
                         kSubLibraryLabel = 6037, kNoteLabel = 6044, kSaveDefaults = 6046;
    static constexpr const char *kSection = "HolOwnTextDefaults";

    /// text: the caller's buffer, valid when the dialog ends with OK.
    HolOwnTextDlg(UiWindow *parent, const std::string &library, std::string *text);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string Value(int id);
    std::string library_;
    std::string *text_;
};

class LocalOwnerList : public ABaseDialog {
public:
    static constexpr int kTemplate = 5113;
    static constexpr int kList = 6201, kAdd = 6202, kDelete = 6204, kSeparator = 98;

    /// Runs the first query at once; status: 0, or the failure's status (shown): the caller
    /// then does not show the dialog.
    LocalOwnerList(UiWindow *parent, const std::string &library, int32_t document, int32_t *status);

    /// 0, or the failure's status (shown).
    int Query();
    void Show();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void RunOwnerDialog(const char *mode);
    std::string library_;
    int32_t document_;
};

/// The local owner list of a record, run modally when its first query succeeds: the entry point
/// of the record editor's and the navigation tree's "LocalOwnerList" command. The dialog's end
/// code, or 0 when the query failed (shown).
int RunLocalOwnerList(UiWindow *parent, const std::string &library, int32_t document);

class LocalOwnerDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 5114;
    static constexpr int kList = 6204, kSeparator = 98;
    static constexpr const char *kSection = "LOW";
    static constexpr const char *kOutputKey = "DefaultOutputDir";

    /// mode: "ADD" or "DEL".
    LocalOwnerDlg(UiWindow *parent, const std::string &library, int32_t document, const std::string &mode);

    /// The folder the fetched owner files go to: [LOW] DefaultOutputDir, by default the folder
    /// "low" of the program folder under the data root (made for the user alone).
    static std::string OutputFolder();
    /// The local name of a fetched file: the reply's name, "low<document>.dat" when it is
    /// empty; empty when the name is not a plain file name ("/", "\" or "..").
    static std::string LocalFileName(const std::string &reply_name, int32_t document);

    const std::string &Folder() const { return folder_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string library_, mode_, folder_;
    int32_t document_;
};
