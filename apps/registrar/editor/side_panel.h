// RecordEditorSidePanel: the side panel beside the record editor with four pages: the check
// messages of the record's last server check (0), the help page of the field under the caret
// (1), a web page the editor asks for (2) and the holdings records of the title (3). Notices only
// mark pages and restart a 500 ms timer; the work runs in the timer, for the page shown. The
// panel is the form "RecordEditorExpand" of template 5018: its screen tab control shows one page's
// controls at a time, and the pages' lists, combo and buttons show what the panel holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "client/frame/form_view.h"
#include "client/ui/html_view.h"
#include "client/ui/ui.h"

class RecordEditorFrame;

/// The help file names of a field: the specific names (5-, 4- and 3-character prefix of tag and
/// indicators with the format code, or with the text's first character for 006 and 007) and the
/// general names (the prefixes with "XX"). A name holds only [0-9A-Za-z#]: a tag, indicator or
/// specific character outside that set leaves the specific names empty, and a prefix outside it
/// has no general name.
struct HelpNames {
    std::array<std::string, 3> specific, general;
};
HelpNames HelpNamesOf(const std::u16string &fieldLine, const std::string &formatCode);

class RecordEditorSidePanel : public ABaseFormView, public RecordEditorExpand {
public:
    static constexpr int kRefreshTimer = 1;
    static constexpr int kRefreshMs = 500;
    static constexpr int kMarkFieldMessage = 1144;
    static constexpr int kTabChosenMessage = 1336;
    static constexpr int kMaxEditHol = 50;
    enum Tab : int { kMessagesTab = 0, kHelpTab = 1, kWebTab = 2, kHoldingsTab = 3 };
    // The form's template and controls.
    static constexpr int kTemplate = 5018;
    static constexpr int kTabs = 6059, kMessageList = 6060, kView = 6063, kHelpView = 6067,
                         kWebView = 6064, kHoldingsList = 6195, kEditHol = 6196, kAddHol = 6197,
                         kHolLibraryCombo = 6200, kHolLibraryLabel = 6198;

    RecordEditorSidePanel();
    ~RecordEditorSidePanel() override;

    void SetEditorFrame(RecordEditorFrame *frame) { editorFrame_ = frame; }
    /// The text of an AddHol's owner dialog: false when the user did not end it with OK. The
    /// items' HolOwnTextDlg unless a test gives another.
    using OwnerTextAsk = std::function<bool(UiWindow *owner, const std::string &library, std::string *text)>;
    void SetOwnerTextAsk(OwnerTextAsk ask) { ownerTextAsk_ = std::move(ask); }
    /// The navigation tree's rebuild after AddHol made a holdings record (the pane stack's).
    void SetNavigationRefresh(std::function<void()> refresh) { navigationRefresh_ = std::move(refresh); }

    // RecordEditorExpand.
    void Notify(char what, RecordDocument *document, int sameCheck) override;
    void ShowWebPage(const std::string &address) override;
    void ShowMessagesPage(RecordDocument *document) override;
    void ShowHoldingsPage(RecordDocument *document) override;
    void ShowHelpPage(RecordDocument *document) override;

    /// The timer's work: the pages cleared without a record, else the shown tab's page.
    void RefreshPages();
    /// The form's own refresh does nothing: the pages follow the notices.
    void Refresh() override {}
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void SelectTab(int tab);
    int SelectedTab() const { return tab_; }

    // The messages page.
    /// Selects a message line (0-based, the caption not counted): the active editor marks its
    /// field (1144) and View follows the key's record.
    void SelectMessage(int line);
    /// View: the named record opened in the editor (mode 4); false when View is disabled.
    bool ViewMessageRecord();
    const std::vector<std::string> &MessageLines() const { return messageLines_; }
    const std::string &MessageCaption() const { return messageCaption_; }
    int SelectedMessage() const { return selectedMessage_; }
    bool ViewEnabled() const { return viewEnabled_; }

    // The help page.
    AWebBrowser2 &HelpBrowser() { return help_; }
    AWebBrowser2 &WebBrowser() { return web_; }
    /// The files looked for by the last help search, in order (NoInformation.html last when
    /// none was there).
    const std::vector<std::string> &HelpProbes() const { return helpProbes_; }
    const std::string &ShownHelpPath() const { return shownHelpPath_; }
    int HelpSearches() const { return helpSearches_; }

    // The holdings page.
    /// Rebuilds the page: C0207 for the holdings libraries, the combo's entry index, then C0102
    /// for its lines; selectMode 99 selects the last line.
    void RefreshHoldings(int comboIndex, int selectMode);
    void SelectHoldingsLibrary(int index);
    void SetHoldingsSelection(const std::vector<int> &lines);
    /// EditHol: each selected line's record (at most 50) opened in the editor; how many.
    int EditHoldings();
    /// AddHol: a new holdings record of the title (C0103); true when created.
    bool AddHoldings();
    const std::vector<std::string> &HoldingsLibraries() const { return holLibraries_; }
    int HoldingsLibraryIndex() const { return holLibraryIndex_; }
    const std::vector<std::string> &HoldingsLines() const { return holLines_; }
    const std::vector<int> &HoldingsSelection() const { return holSelection_; }
    bool EditHolEnabled() const { return editHolEnabled_; }
    bool AddHolEnabled() const { return addHolEnabled_; }
    int32_t CreatedHoldings() const { return createdHoldings_; }

    const RecordDocument &PanelRecord() const { return record_; }
    bool NoRecord() const { return noRecord_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;
    bool OnCommand(int id, int code) override;

private:
    RecordEditor *ActiveEditor() const;
    void RefreshMessages();
    void RefreshHelp();
    void ClearPages();
    void ShowPageOf(RecordDocument *document, int tab);
    /// The pages' controls painted from what the panel holds (a panel without its template
    /// has none).
    void ShowControls();
    /// The browsers' place: the form's client area below the tab row.
    UiRect BrowserRect() const;

    RecordEditorFrame *editorFrame_ = nullptr;
    RecordDocument record_;
    bool noRecord_ = true;
    bool messagesDirty_ = false, helpDirty_ = false, holdingsDirty_ = false;
    int tab_ = kMessagesTab;
    bool selectingTab_ = false, painting_ = false;
    AWebBrowser2 help_, web_;
    // Messages.
    std::string messageCaption_;
    std::vector<std::string> messageLines_;
    int selectedMessage_ = -1;
    bool viewEnabled_ = false;
    // Help.
    std::array<std::string, 3> shownHelpNames_;
    std::string shownHelpPath_;
    std::vector<std::string> helpProbes_;
    int helpSearches_ = 0;
    // Holdings.
    std::vector<std::string> holLibraries_;
    int holLibraryIndex_ = -1;
    std::string holBibLibrary_;
    int32_t holBibNumber_ = 0;
    std::string holCaption_;
    std::vector<std::string> holLines_;
    std::vector<int> holSelection_;
    bool editHolEnabled_ = false, addHolEnabled_ = false;
    int32_t createdHoldings_ = 0;
    OwnerTextAsk ownerTextAsk_;
    std::function<void()> navigationRefresh_;
};
