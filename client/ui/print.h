// Printing an HTML file until the print utility prints HTML itself: the page rendered without
// scripts into a PDF file beside it (headless chromium, the HTML view's print), the PDF handed
// to the print command ([Print] LpCommand, default "lp") as "-d <printer> <pdf>", or as
// "<pdf>" alone for the print system's default destination when no printer is given; a
// preview opens the page with xdg-open instead. Programs are started with their arguments,
// never through a shell.
#pragma once

#include <functional>
#include <string>

struct UiHtmlPrintJob {
    std::string html_path;
    std::string printer;        // empty: the print system's default destination
    bool print_dialog = false;  // ask first ("Print"; cancelled: nothing printed)
    bool preview = false;       // shown, not printed
    std::string pdf_path;       // out: the PDF made
};

/// Prints by the hook when one is set (tests), else as above; false when nothing was printed.
bool UiPrintHtml(UiHtmlPrintJob &job);
using UiHtmlPrinter = std::function<bool(UiHtmlPrintJob &)>;
void SetHtmlPrinter(UiHtmlPrinter printer);
/// The default: renders the PDF and runs the print command; false (noted on standard error)
/// when either fails.
bool UiPrintHtmlDefault(UiHtmlPrintJob &job);
