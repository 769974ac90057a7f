// The browser dialogs: the print browser, an invisible dialog whose HTML view loads a document
// and prints it (or saves it) without showing it, and the browser dialog, a modal window with an
// HTML view in browser mode (address field, Go, navigation toolbar) or preview mode (Print,
// Close, Close all). The printer goes with the print job ("lp -d"): no default printer or
// setting of the user or the system is changed to print.
#pragma once

#include <memory>
#include <string>

#include "client/frame/base_dialog.h"
#include "client/ui/dialog.h"
#include "client/ui/html_view.h"

class APrintBrowserDlg : public UiDialog {
public:
    static constexpr int kTemplate = 3036;
    static constexpr int kBrowser = 6509;
    static constexpr int kSaveAs = 4;
    explicit APrintBrowserDlg(UiWindow *parent = nullptr);

    /// Made modeless without parent, moved to the empty rectangle and hidden; false when the
    /// template could not be made.
    bool CreateHidden();
    /// Loads the address and waits on the interface's pump until it is loaded (ready state 2),
    /// at most [Print] LoadTimeout seconds (default 60); then prints it on the printer (kind
    /// 4: saves it through the file chooser). After the timeout "IDS_LOAD_FAILED" with the
    /// address, and nothing is printed. True when printed or saved.
    bool PrintUrl(const std::string &address, int prompt, int kind, const std::string &printer);
    /// Keeps the printer name, whole, for the next print (an empty one: the default queue).
    void SelectPrinter(const std::string &printer);
    /// Forgets the printer name again; nothing outside the program was changed.
    void RestorePrinter();
    const std::string &SelectedPrinter() const { return printer_; }
    AWebBrowser2 *Browser() const;

protected:
    void OnOK() override {}

private:
    std::string printer_;
};

/// The print browser of the process: the main frame makes it (printer "") when it starts; a
/// printout for another printer than the last one gets a new one, as the printing services
/// keep it. DropPrintBrowser deletes it (the frame's end).
APrintBrowserDlg *PrintBrowserFor(const std::string &printer);
void DropPrintBrowser();
/// The interface's HTML printing (UiPrintHtml: a list's printout) goes through the print
/// browser on the job's printer, and a preview through the browser dialog in preview mode.
void InstallPrintBrowserPrinting();

class ABrowserDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3033;
    static constexpr int kBrowser = 6509, kAddress = 6510, kAddressLabel = 6511, kGo = 6512;
    static constexpr int kCloseAll = 6792, kSeparator = 98, kToolbar = 59392, kToolbarResource = 160;
    static constexpr int kBack = 6577, kForward = 6578, kStop = 6579, kPrint = 6580, kRefresh = 6581;
    static constexpr int kEndCloseAll = 8;

    ABrowserDlg(UiWindow *parent, const std::string &address, int preview);

    AWebBrowser2 *Browser() const { return browser_; }
    const std::string &Address() const { return address_; }
    bool Preview() const { return preview_ != 0; }
    UiWindow *Toolbar() const { return toolbar_; }
    /// The print prompt flag (1 from construction: printing asks first).
    void SetPrintPrompt(int prompt) { print_prompt_ = prompt; }

    void OnGo();
    void OnPrint();
    void OnStop();
    void OnCloseAll() { EndDialog(kEndCloseAll); }
    void OnDownloadBegin();
    void OnDownloadComplete();
    void OnCommandStateChange(int command, bool enable);
    void LayoutControls();

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    bool SetUp();
    void PlaceWindow();
    bool CreateToolbar();
    void EnableTool(int id, bool on);
    std::string ControlText(const std::string &control, const std::string &item) const;
    AWebBrowser2 *browser_ = nullptr;
    std::string address_;
    int preview_ = 0;
    int print_prompt_ = 1;
    UiWindow *toolbar_ = nullptr;
};
