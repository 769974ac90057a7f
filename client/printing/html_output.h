// The delivery of an HTML printout by its method: preview, save, print through the print
// browser window or through Typesetter, or mail.
//
// The browser dialogs and the mail of printouts live in layers above this one; they reach the
// print utility through the process-wide hook table below, which the main frame fills at
// start-up. An empty slot is not there: the delivery logs that and answers 0, it never reports
// a printout delivered that was not.
#pragma once

#include <functional>
#include <string>

#include "client/printing/print_utility.h"

/// End code of a preview ended by its "CloseAll" command.
constexpr int kPreviewCloseAll = 8;

struct HtmlOutputHooks {
    /// Shows the file modally in the browser dialog, in preview mode (Print, Close, Close all)
    /// or in browser mode; its end code (8: CloseAll).
    std::function<int(const std::string &path, bool preview)> browserDialog;
    /// Replaces the process's print browser window by a new hidden one whose printer is the
    /// given one (empty: the default queue); false when it could not be made.
    std::function<bool(const std::string &printer)> replacePrintBrowser;
    /// The print browser window loads the file and prints it (with the print dialog when
    /// printSetup is set) on the printer given, or on its own when that is empty; method
    /// PRINT_METHOD_SAVEAS offers to save it instead. true when done.
    std::function<bool(const std::string &html, bool printSetup, int method,
                       const std::string &printer)>
        printFile;
    /// Mails the printout in place of the print utility's own mail (SendPrintoutMail): the
    /// mail HTML, the plain text file (or empty), address and subject; 1 when it was sent.
    std::function<int(const std::string &mailHtml, const std::string &plain,
                      const std::string &address, const std::string &subject)>
        mailPrintout;
};

/// Installs the process's hooks (the main frame at start-up; tests).
void SetHtmlOutputHooks(HtmlOutputHooks hooks);
const HtmlOutputHooks &GetHtmlOutputHooks();

class HtmlOutput {
public:
    explicit HtmlOutput(PrintUtility &utility);
    virtual ~HtmlOutput() = default;

    /// 1 delivered, 0 not.
    int Deliver(const std::string &html, const std::string &plain, const std::string &mailHtml,
                const PrintoutInfo &info);
    int MailPrintout(const std::string &mailHtml, const std::string &plain,
                     const std::string &address, const std::string &subject);
    /// The mail of the printout through PrintUtility::SendMail: body and attachment by
    /// [Mail] HTMLBody and PlainAttachment, [Mail] BccAddress added; 1 sent, 0 not.
    int SendPrintoutMail(const std::string &mailHtml, const std::string &plain,
                         const std::string &address, const std::string &subject);
    int PrintWithTypesetter(const std::string &html, const PrintoutInfo &info);

    bool PlainAttachment() const { return plainAttachment_; }
    bool HtmlBody() const { return htmlBody_; }
    void SetHtmlBody(bool on) { htmlBody_ = on; }
    const std::string &LastPrinter() const { return lastPrinter_; }

private:
    int PrintOut(const std::string &html, const PrintoutInfo &info);

    PrintUtility &utility_;
    bool plainAttachment_ = true;
    bool htmlBody_ = false;
    std::string lastPrinter_;
};
