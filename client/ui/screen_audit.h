// The screen audit: what a librarian would see wrong on a shown screen, read from the window
// tree as the back end shows it. One finding per control and fault:
//   text    a fallback for a missing resource ("Unable to Find Id", "Unknown text", the notices
//           of a file that cannot be read or of a text whose format does not fit), or a
//           caption that is an internal name (one word with an inner capital, a digit or "_",
//           such as OrderNo1);
//   layout  a control outside its parent's client area (a combo's drop-down below it
//           excepted; a view's controls outside the contents its scroll bars reach), two captioned controls over each other, a
//           caption wider than its control (a window at no size shows nothing and is skipped),
//           a control of a shown form or dialog squeezed to no width or height (its pane is
//           lower or narrower than the form's template);
//   list    a column header left blank or an internal name (grids, and the windows that tell
//           their columns, UiAuditedColumns), a grid column narrower than its widest cell, a
//           told column narrower than the widest word of its values (a word wider than its
//           column breaks inside, as "29./01./202/7");
//   format  a date, a time stamp or an amount in another form than DD.MM.YYYY [hh:mm] and a
//           decimal point, in any text shown, the values of told columns and the text of an
//           HTML view's document included.
// Widths are measured in the wx back end's font under Xvfb (DejaVu Sans at 10 points) from
// the font's own advances, whatever back end shows the screen.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/ui.h"

/// A window above this layer that shows column headers (a list's caption) tells the audit its
/// visible columns: each header's text and width in pixels.
class UiAuditedColumns {
public:
    virtual ~UiAuditedColumns() = default;
    virtual std::vector<std::pair<std::string, int>> AuditedColumns() const = 0;
    /// The texts the rows show in visible column `column` (in AuditedColumns' order); none
    /// where the window does not tell them.
    virtual std::vector<std::string> AuditedColumnValues(int /*column*/) const { return {}; }
};

/// A tab strip above this layer tells the audit its tabs and lets it choose one as the user
/// does (a plain tab strip is chosen by its line, its parent told of the click).
class UiAuditedTabs {
public:
    virtual ~UiAuditedTabs() = default;
    virtual int AuditTabCount() const = 0;
    virtual int AuditCurrentTab() const = 0;
    virtual std::string AuditTabText(int index) const = 0;
    virtual void AuditChooseTab(int index) = 0;
};

struct UiAuditFinding {
    std::string screen, control, kind, what;
};

/// The width in pixels of a UTF-8 text in DejaVu Sans at 10 points (96 dots an inch);
/// characters beyond U+00FF count as the advance of "M".
int AuditTextWidth(const std::string &utf8);
/// True for one word with an inner capital, a digit or "_" (OrderNo1, ETermsSign, NO_ITEMS).
bool AuditLooksInternal(const std::string &text);
/// The date, time or amount forms other than the configured ones a text holds, each as found
/// ("20270101", "20261120101500", "01-01-27", "01 01 2027", "25,00"); empty when it holds none.
std::vector<std::string> AuditForeignFormats(const std::string &text);

/// Audits root's visible descendants (root itself for its text); `screen` names the screen in
/// the findings, each control is named by its kind, id and text.
std::vector<UiAuditFinding> AuditScreen(const UiWindow &root, const std::string &screen);
/// AuditScreen of root as shown, then of each other tab of every tab strip shown in it, chosen
/// as the user chooses one (the strip's line clicked, its parent told), then the tab shown
/// first chosen again. A tab's screen is named "<screen>, tab <its text>"; *screens counts the
/// screens audited. `shown`, when set, is called with each screen's name as it is shown, before
/// its audit (a wx walk takes its screenshot there).
std::vector<UiAuditFinding> AuditScreenTabs(UiApp &app, UiWindow &root, const std::string &screen, int *screens,
                                            const std::function<void(const std::string &)> &shown = {});
/// Drags the window as small as it lets itself be made (to 10 by 10 pixels from its corner)
/// and answers the rectangle it kept; what waits runs first, so that its layout follows.
UiRect AuditShrinkToSmallest(UiApp &app, UiWindow &window);
/// The findings that no row of the exceptions table lists. A row: "program | screen | control
/// | kind | reason" ("*" any program, a reason required), "#" starts a comment line.
std::vector<UiAuditFinding> AuditUnlisted(const std::string &program, const std::vector<UiAuditFinding> &findings,
                                         const std::string &table);
/// AuditUnlisted against the table of the file (no file: no row), each finding left printed on
/// standard output as a line of FormatAuditFinding, then "<program>: <screen>: <n> findings".
std::vector<UiAuditFinding> AuditScreenUnlisted(const std::string &program, const UiWindow &root,
                                                const std::string &screen, const std::string &table_path);
/// One line: "<program> | <screen> | <control> | <kind>: <what>".
std::string FormatAuditFinding(const std::string &program, const UiAuditFinding &f);
