// The file-list page of the job manager sheet: the print files of one library twice, above
// those of the local print folder files/<library>/print, below those of the server's print
// directory, in one sort order. Its buttons refresh both lists, copy server files into the
// local folder (one through the copy-target dialog, several under their own names), print a
// server file (fetched plainly) or a local one with the chosen print configuration, and delete
// or rename a local file. A server name that is not one plain file name is never fetched to a
// local path ("BadLclFileName").
#pragma once

#include <string>

#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/frame/sheets.h"
#include "client/printing/job_file_lists.h"

class PrintUtility;

class JobMgrFileList : public ABasePropertyPage {
public:
    static constexpr int kTemplate = 4005;
    enum : int { kLocalList = 6728, kRemoteList = 6729, kCopy = 6730, kSort = 6731,
                 kConfig = 6846, kMailSetup = 6848, kPrint = 6733, kDelete = 6734,
                 kRename = 6735, kRefresh = 6732, kSortLabel = 6736, kConfigLabel = 6847,
                 kMailSetupLabel = 6849, kCopyBitmap = 544 };
    /// The notification code of a double click in one of the two lists.
    static constexpr int kListDoubleClick = 2;

    /// sheet: the owning sheet; print: the program's print utility. Loads both lists of the
    /// library under the server wait state.
    JobMgrFileList(void *sheet, PrintUtility &print, const std::string &library);

    /// The sheet's library after a switch; OnLibraryChanged refreshes with it.
    void SetSheetLibrary(const std::string &library) { sheetLibrary_ = library; }
    void OnLibraryChanged() { Refresh(); }
    const std::string &Library() const { return library_; }
    /// The code of the mail-setup combo chosen with the last print of configuration 0.
    const std::string &MailSetup() const { return mailSetup_; }
    /// The codes of the sort and mail-setup combos, for the sheet to store at its close.
    std::string SortCode();
    std::string MailSetupCode();

    void Refresh();
    void OnCopy();
    void OnPrint();
    void OnDelete();
    void OnRename();
    void OnSortChanged();
    void OnLocalSelChange();
    void OnRemoteSelChange();
    void OnConfigChanged();

    VembaComboBox *GetComboBox(int id) { return dynamic_cast<VembaComboBox *>(GetControl(id, BDLG_COMBO)); }
    AListBox *GetAListBox(int id) { return dynamic_cast<AListBox *>(GetControl(id, BDLG_ALISTBOX)); }
    VembaButton *GetButton(int id) { return dynamic_cast<VembaButton *>(GetControl(id, BDLG_BUTTON)); }
    VembaBitmapButton *GetBitmapButton(int id) {
        return dynamic_cast<VembaBitmapButton *>(GetControl(id, BDLG_BITMAPBUTTON));
    }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void FillLocalList();
    void FillRemoteList();
    void ReloadLocal();
    int SortKind();
    int ConfigCode();
    void EnableControl(int id, bool on);
    /// The server file of a line fetched to the local name; false when the name is refused.
    bool Fetch(const std::string &address, const std::string &remote, const std::string &local);

    PrintUtility &print_;
    std::string sheetLibrary_, library_;
    JobFileEntry local_;
    RemoteFileEntry remote_;
    std::string printDir_;
    std::string mailSetup_;
};
