// The HTML view of the interface (kind WebBrowser): a window that shows local HTML or XML files
// with a history, a ready state, a location, the download and command-state events, and that
// prints and saves its document. It runs no scripts and fetches nothing from the network: a
// location that is not a readable local file never loads. The back end draws the document
// (wx: wxHtmlWindow; headless: nothing, the navigations are recorded) and renders it into a
// PDF for printing (wx: wxHtmlPrintout; headless: the interface's own text layout on cairo).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/ui/ui.h"

class AWebBrowser2 : public UiWindow {
public:
    // Ready states as the browser control numbers them.
    enum : int { READYSTATE_UNINITIALIZED = 0, READYSTATE_LOADING = 1, READYSTATE_LOADED = 2,
                 READYSTATE_INTERACTIVE = 3, READYSTATE_COMPLETE = 4 };
    // ExecWB commands and options; command-state commands.
    enum : int { OLECMDID_SAVEAS = 4, OLECMDID_PRINT = 6, OLECMDEXECOPT_PROMPTUSER = 1,
                 OLECMDEXECOPT_DONTPROMPTUSER = 2, CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };

    AWebBrowser2();
    ~AWebBrowser2() override;

    /// Goes to the address ("file://..." or a local path); the events follow as the document
    /// loads. A location that cannot be read stays loading, named "Cannot find server".
    void Navigate(const std::string &url);
    void GoBack();
    void GoForward();
    /// Loads the current location again.
    void Refresh();
    /// Ends a load that is under way (the ready state stays where it was).
    void Stop();
    int ReadyState() const { return ready_state_; }
    /// The document's title (the file name when it has none).
    const std::string &LocationName() const { return location_name_; }
    const std::string &LocationURL() const { return location_url_; }

    /// Print (the PDF of the document to the print command, asking first with the prompt
    /// option) or save as (the file chooser, then a copy); false when nothing was done.
    bool ExecWB(int command, int option);
    /// The printer the next print goes to (passed with the job as "-d"); empty: the default queue.
    void SetPrinter(const std::string &printer) { printer_ = printer; }
    const std::string &Printer() const { return printer_; }
    /// The PDF the last print made (kept beside the document until the next one).
    const std::string &LastPdf() const { return last_pdf_; }

    /// Shows a text: written to a new file of the per-user temporary folder (".xml" when its
    /// first 100 characters hold "xml", else ".html"), which is removed when the next text
    /// replaces it or the view goes. False (nothing shown) when the file cannot be made.
    bool ShowText(const std::string &text);
    /// The file ShowText wrote last; empty when none.
    const std::string &ShownFile() const { return shown_file_; }

    /// Every address navigated to, in order (what the headless back end records).
    const std::vector<std::string> &Navigations() const { return navigations_; }
    /// The local file the view shows; empty for none.
    const std::string &DocumentPath() const { return document_; }

    // The events.
    std::function<void()> on_download_begin;
    std::function<void()> on_download_complete;
    std::function<void(int command, bool enable)> on_command_state_change;

    /// Tests: while held, a navigation stays loading until CompleteLoading; the ready state a
    /// test wants answered.
    static void HoldLoading(bool hold);
    void CompleteLoading();
    void SetReadyState(int state) { ready_state_ = state; }
    void SetLocation(const std::string &url, const std::string &name) {
        location_url_ = url;
        location_name_ = name;
    }

private:
    void Load(const std::string &url, bool record);
    void Finish();
    void CommandStates();
    void RemoveShownFile();
    std::vector<std::string> history_;
    int position_ = -1;
    std::vector<std::string> navigations_;
    int ready_state_ = READYSTATE_UNINITIALIZED;
    bool loading_ = false;
    std::string pending_, document_, location_name_, location_url_;
    std::string printer_, last_pdf_, shown_file_;
    bool back_enabled_ = false, forward_enabled_ = false;
};

/// The local file an address names ("file://" taken off); empty when it names none.
std::string HtmlViewLocalPath(const std::string &url);
/// The HTML file rendered into a PDF by the back end; false when it could not be.
bool UiRenderHtmlPdf(const std::string &html_path, const std::string &pdf_path);
/// The interface's own rendering: the document's text laid out in pages through cairo (tables
/// a row a line, cells apart), scripts and styles left out.
bool UiRenderHtmlPdfText(const std::string &html_path, const std::string &pdf_path);
/// The PDF to [Print] LpCommand (default "lp"): "-d <printer> <pdf>", or "<pdf>" alone for the
/// default queue; arguments, never a shell. True when the command succeeded.
bool UiSendPdfToPrinter(const std::string &pdf_path, const std::string &printer);
