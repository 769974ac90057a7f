// The library settings sheet: the modal, resizable sheet in which an administrator keeps the
// settings the client programs share: which libraries each application offers (per_lib.ini of
// each application, page "PerLib"), the libraries and their servers (library.ini, "Libraries"),
// the bases the locate function searches (locate.dat, "Bases") and the search bases of the
// search views (SearBase.dat, "OPACBases").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/tables/cell_editors.h"
#include "apps/registrar/tables/grid_dialogs.h"
#include "apps/registrar/tables/grid_list_ctrl.h"
#include "apps/registrar/tables/settings_tables.h"
#include "client/frame/sheets.h"

class CLibSheet;

/// A window.dat text of dialog, control and item; the fallback when there is none.
std::string LibSheetText(const std::string &dialog, const std::string &control, const std::string &item,
                         const std::string &fallback);

/// What the sheet's pages share: the owning sheet, the changed flags, the page's part in
/// Apply, OK and Cancel, and whether the page was ever shown (its window "exists": only such
/// pages apply, and a never-shown page still loses what a deleted library takes).
class CLibSheetPage : public ABasePropertyPage {
public:
    CLibSheetPage(int templateId, const std::string &name);
    CLibSheet *sheet = nullptr;
    int unchanged = 1;
    int refuseApply = 0;
    /// Set at the first activation.
    bool shown = false;

    /// The sheet's Apply button follows the pages' flags.
    void SetModified(bool changed);
    bool Modified() const { return modified_; }
    /// Marks changed: SetModified(TRUE) and unchanged = 0.
    void MarkChanged();
    /// The page's part of Apply and OK: false keeps the sheet open.
    virtual bool OnApply() { return true; }
    void OnOK() override {}
    void OnCancel() override {}
    bool OnSetActive() override;

private:
    bool modified_ = false;
};

/// The list pages (libraries, locate bases, search bases): the list with its floating editor,
/// the four-button tool bar (New 10, Delete 11, Up 12, Down 13) with its tips, message 1175 for
/// the buttons' states, and the Enter key that moves the focus instead of closing the sheet.
class CListPage : public CLibSheetPage {
public:
    enum : int { kCmdNew = 10, kCmdDelete = 11, kCmdUp = 12, kCmdDown = 13, kCmdEnter = 8251 };
    /// Posted to the page: the focus goes back to its control wparam once the focus change
    /// that left it is over.
    static constexpr int kMsgFocusBack = 0x8001;
    static constexpr int kToolBarId = 7723, kBitmap = 1900;
    CListPage(int templateId, const std::string &name, int listId)
        : CLibSheetPage(templateId, name), listId_(listId) {}

    CGridListCtrl list;
    CFlyingEdit floatEdit;
    UiWindow toolBar{UiKind::Toolbar};
    int currentRow = -1;

    /// The states of the tool bar's buttons by the code of message 1175.
    void SetButtonStates(int code);
    /// Runs one of the commands 10-13 or 8251.
    virtual void OnListCommand(int command) = 0;
    /// The list's lines selected: the checked ones, else the focused one.
    std::vector<int> SelectedLines() const;

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    /// List, tool bar and tips, the columns (fractions of the list's width per page).
    bool MakeListAndToolBar();
    virtual void SizeColumns() = 0;
    virtual void OnBeginEdit(int line, int column, const std::string &text) = 0;
    virtual void OnEndEdit(int line, int column, const char *text) = 0;
    /// The selection step (click, Up or Down key: vk 0, VK_UP or VK_DOWN).
    virtual void OnSelect(int vk) = 0;
    bool OnCommand(int id, int code) override;
    /// The first selected line after the key moved it; -1 without rows or selection.
    int SelectionStep(int vk);
    int RowCount() const { return list.RowCount(); }

private:
    int listId_;
    bool selecting_ = false;
};

/// Library.ini: the libraries with their code, name and server address.
class CLibrariesPg : public CListPage {
public:
    static constexpr int kTemplate = 5519, kList = 7722, kName = 7724, kHost = 7725, kPort = 7785,
                         kApplyAll = 7726, kApplySelected = 7727;
    CLibrariesPg() : CListPage(kTemplate, "LibPg", kList) {}

    std::vector<std::string> applyAllSaved;
    std::vector<std::string> applySelSaved;
    int applySelCount = -1;
    std::string nameText, hostText, portText;

    void OnListCommand(int command) override;
    void OnNew();
    void OnDelete();
    void OnMove(int direction);
    void OnApplyToAll();
    void OnApplyToSelected();
    /// Stores a cell's value after its check; false when refused (the cell keeps its value).
    bool StoreCell(int line, int column, const std::string &text);
    /// Writes library.ini; false keeps the page changed.
    bool Save();

    bool OnApply() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnSetActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void SizeColumns() override;
    void OnBeginEdit(int line, int column, const std::string &text) override;
    void OnEndEdit(int line, int column, const char *text) override;
    void OnSelect(int vk) override;

private:
    bool Editable() const;
    void ReadPanel();
    void ShowPanel(int row);
    void RewriteLine(int row);
    void OnNameLeft();
    void OnAddressLeft(int id);
    void OnEnter();
    void EnablePanel(bool on);
    int lastSelected_ = -1;
};

/// A base list page (locate.dat on "Bases", SearBase.dat on "OPACBases"): base, library code
/// and description, the code chosen among the libraries of library.ini.
class CBasesPg : public CListPage {
public:
    static constexpr int kTemplate = 5501, kList = 7729, kDescription = 7724, kCodeCombo = 7728,
                         kFloatComboId = 7703;
    CBasesPg() : CBasesPg(kTemplate, "BasesPg", "LibBase", "LibCode") {}

    std::vector<BaseRow> rows;
    std::vector<std::string> trailingComments;
    std::string descriptionText, codeText;
    CFloatCombo floatCombo;

    /// Reads the table (the sheet does it before the page is shown).
    void LoadLocateFile();
    /// Writes the table when changed and not empty; false keeps the page changed.
    bool SaveLocateFile();
    virtual std::string FilePath() const { return LocatePath(); }
    virtual std::string TemplatePath() const { return LocateHdrPath(); }

    void OnListCommand(int command) override;
    void OnNew();
    void OnDelete();
    void OnMove(int direction);
    bool StoreCell(int line, int column, const std::string &text);
    /// The code combo left: its entry, or the first entry its typed text begins (any case).
    void OnCodeComboLeft();

    bool OnApply() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnSetActive() override;

protected:
    CBasesPg(int templateId, std::string dialog, std::string baseItem, std::string codeItem)
        : CListPage(templateId, dialog, kList), dialog_(std::move(dialog)), baseItem_(std::move(baseItem)),
          codeItem_(std::move(codeItem)) {}
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void SizeColumns() override;
    void OnBeginEdit(int line, int column, const std::string &text) override;
    void OnEndEdit(int line, int column, const char *text) override;
    void OnSelect(int vk) override;

private:
    void ShowPanel();
    void EnablePanel(bool on);
    void OnDescriptionLeft();
    void OnEnter();
    std::string dialog_, baseItem_, codeItem_;
};

/// SearBase.dat: the search bases of the search views, the same page with its own file.
class CSearPg : public CBasesPg {
public:
    static constexpr int kTemplate = 5539;
    CSearPg() : CBasesPg(kTemplate, "SearPg", "OPACBase", "LibCode") {}
    std::string FilePath() const override { return SearBasePath(); }
    std::string TemplatePath() const override { return SearBaseHdrPath(); }
};

/// One application's libraries (its per_lib.ini codes, in order).
struct PerLibApp {
    std::string name;
    std::vector<std::string> codes;
};

/// The libraries each application offers: a grid of libraries by applications, a grey cell
/// where the application offers the library.
class CPerLibPg : public CLibSheetPage, public ChangeOrderPage {
public:
    static constexpr int kTemplate = 5532, kGrid = 7720;
    static constexpr uint32_t kShade = 0x828282;  // RGB(130,130,130)
    CPerLibPg() : CLibSheetPage(kTemplate, "PerLibPg") {}

    std::vector<PerLibApp> applications;
    int saved = 1;
    std::vector<std::string> applicationNames;
    int headingColumn = 0;
    int headingX = 0;
    CEditFlexGrid grid;
    /// The per_lib.ini paths the last SaveAll could not write.
    std::vector<std::string> failedFiles;

    /// Toggles the grid's current cell.
    void OnToggleCell();
    /// A right click on the heading of an application column opens the order dialog.
    void OnGridMouseDown(int button, int x, int y);
    /// Writes every application's per_lib.ini; saved is 1 only when all were written.
    bool SaveAll();
    bool SavePerLib(const std::string &path, size_t index);
    /// The cell's text and whether it is shaded (for the tests and the screen).
    bool Shaded(int row, int column) const;

    bool OnApply() override;
    void OnOK() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int64_t OnMessage(const UiEvent &event) override;

    // ChangeOrderPage
    int CurrentColumn() const override { return headingColumn; }
    int ClickX() const override { return headingX; }
    UiWindow *Grid() override { return &grid; }
    const std::vector<std::string> &ApplicationNames() const override { return applicationNames; }
    std::vector<std::vector<std::string>> &ApplicationCodes() override;
    void SetModified(bool changed) override;

protected:
    bool OnInitDialog() override;

private:
    bool LoadPerLib(size_t index);
    void KeepEditableApps();
    void ShadeColumn(int column);
    void SizeColumns();
    std::vector<std::vector<std::string>> orderCodes_;
    std::vector<std::vector<char>> shade_;
};

class CLibSheet : public CResizablePropertySheet {
public:
    static constexpr int kApplyButton = 0x3021, kHelpButton = 9, kAccelerators = 1167;
    CLibSheet(const std::string &caption, UiWindow *parent, int firstPage);
    ~CLibSheet() override;

    CPerLibPg perLibPage;
    CLibrariesPg librariesPage;
    CBasesPg basesPage;
    CSearPg opacBasesPage;

    /// Makes the sheet and its pages, then the buttons, the base tables and the tab captions.
    bool Open(UiWindow *parent, const UiRect &rect);
    /// The Apply button: every shown page applies, then both base tables are saved when
    /// changed (shown or not); false when a page or a save refused.
    bool OnApplyNow();
    /// OK: the same saves as Apply, then the sheet closes; a refusal keeps it open.
    void OnOK() override;
    void OnCancel() override;
    /// The pages' changed flags to the Apply button.
    void UpdateApply();
    /// The four captions padded with blanks to one length: the first one's plus 5, or a longer
    /// other one's.
    static std::vector<std::string> PadTabTexts(const std::vector<std::string> &texts);
    /// Empties the shared tables and the base pages' rows (the sheet closes).
    void ReleaseTables();

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    bool OnInitSheet();
    std::vector<CLibSheetPage *> Pages();
    int firstPage_;
    bool released_ = false;
};

/// The main frame's IDM_LIB_SHEET: the sheet with its caption, modal on page 0; the end code.
int RunLibSheet(UiWindow *parent);
