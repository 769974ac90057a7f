// The screen audit (screen_audit.h).
#include "client/ui/screen_audit.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

#include "client/ui/grid.h"
#include "client/ui/html_view.h"

namespace {

// DejaVu Sans's advances of U+0020 to U+00FF in units of 1/2048 em.
constexpr int kAdvances[224] = {
    651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799, 690, 799, 1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995, 1298, 1253,
    1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716, 1229,
    1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,
    1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,
    651, 821, 1303, 1303, 1303, 1303, 690, 1024, 1024, 2048, 965, 1253, 1716, 739, 2048, 1024,
    1024, 1716, 821, 821, 1024, 1303, 1303, 651, 1024, 821, 965, 1253, 1985, 1985, 1985, 1087,
    1401, 1401, 1401, 1401, 1401, 1401, 1995, 1430, 1294, 1294, 1294, 1294, 604, 604, 604, 604,
    1587, 1532, 1612, 1612, 1612, 1612, 1612, 1716, 1612, 1499, 1499, 1499, 1499, 1251, 1239, 1290,
    1255, 1255, 1255, 1255, 1255, 1255, 2011, 1126, 1260, 1260, 1260, 1260, 569, 569, 569, 569,
    1253, 1298, 1253, 1253, 1253, 1253, 1253, 1716, 1253, 1298, 1298, 1298, 1298, 1212, 1300, 1212,};
// 10 points at 96 dots an inch are 13.33 pixels an em, and an em has 2048 units. "M" with its
// advance of 1767 is therefore 11.5 pixels wide.
constexpr double kPixelsPerUnit = 10.0 * 96.0 / 72.0 / 2048.0;

// These words become part of a finding's control name, which AuditUnlisted compares exactly with
// the exceptions table. Changing one makes the table's rows for that kind stop matching. A kind
// without a case of its own reads "WINDOW".
const char *kindName(UiKind k) {
    switch (k) {
    case UiKind::Static: return "STATIC";
    case UiKind::Button: return "BUTTON";
    case UiKind::Check: return "CHECK";
    case UiKind::Radio: return "RADIO";
    case UiKind::Group: return "GROUP";
    case UiKind::Edit: return "EDIT";
    case UiKind::Combo: return "COMBO";
    case UiKind::ListBox: return "LISTBOX";
    case UiKind::ListView: return "LISTVIEW";
    case UiKind::Tree: return "TREE";
    case UiKind::Tab: return "TAB";
    case UiKind::Grid: return "GRID";
    case UiKind::Custom: return "CUSTOM";
    case UiKind::Toolbar: return "TOOLBAR";
    case UiKind::Dialog: return "DIALOG";
    case UiKind::View: return "VIEW";
    case UiKind::Frame: return "FRAME";
    case UiKind::WebBrowser: return "BROWSER";
    default: return "WINDOW";
    }
}

// The kinds whose text is a label. The text of other kinds, such as an edit's, is not tested for
// internal names or for its width.
bool captioned(UiKind k) {
    return k == UiKind::Static || k == UiKind::Button || k == UiKind::Check || k == UiKind::Radio ||
           k == UiKind::Group;
}

// Gives for instance "BUTTON 12". Two controls of the same kind and id share a name, so a row of
// the exceptions table covers both.
std::string controlName(const UiWindow &w) {
    return std::string(kindName(w.Kind())) + " " + std::to_string(w.Id());
}

// Visibility is tested before the comparison with root, so a hidden root hides everything below
// it.
bool shownUpTo(const UiWindow &w, const UiWindow &root) {
    for (const UiWindow *p = &w; p; p = p->Parent()) {
        if (!p->Visible()) return false;
        if (p == &root) return true;
    }
    // Reached only when root is not among the ancestors of w; then every window up to the top was
    // visible.
    return true;
}

// The match is case-sensitive and finds the phrase anywhere in the text. Null means no fallback,
// and the callers test the result only for that.
const char *fallbackIn(const std::string &text) {
    for (const char *f : {"Unable to Find Id", "Unknown text", "Unable to open file", "Unable to load file",
                          "Format of message:", "Unable to Find File"})
        if (text.find(f) != std::string::npos) return f;
    return nullptr;
}

std::string shownCaption(const std::string &text) {
    // A caption's mnemonic marks are not drawn; "&&" is one "&".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The mark is dropped and the character after it is kept whatever it is: "&Save && Close"
        // becomes "Save & Close". A single "&" at the very end has nothing after it and stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The comparisons are strict, so controls that only touch do not overlap: a right edge of 50
// beside a left edge of 50 is fine.
bool overlaps(const UiRect &a, const UiRect &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void auditTexts(const std::string &screen, const std::string &control, const std::string &text,
                std::vector<UiAuditFinding> *out) {
    // One text can give several findings: one for a fallback, and one more for each foreign form
    // in it.
    if (fallbackIn(text)) out->push_back({screen, control, "text", "a fallback: " + text.substr(0, 80)});
    for (const std::string &form : AuditForeignFormats(text))
        out->push_back({screen, control, "format", "\"" + form + "\" in \"" + text.substr(0, 60) + "\""});
}

// The texts a document shows, one per line of each run of text between its tags: markup, comments, style
// sheets and scripts are not shown; entities of spaces read as spaces.
std::vector<std::string> documentTexts(const std::string &document) {
    // Tags are searched for in this lower-case copy and texts are taken from the original.
    // Lowering goes byte by byte and keeps the length, so an index into one is valid in the other.
    std::string lower = document;
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> out;
    std::string text;
    // Stores the collected run without its outer white space, or nothing when the run is blank,
    // and starts a new one in either case.
    auto flush = [&] {
        size_t b = text.find_first_not_of(" \t\r\n");
        if (b != std::string::npos) out.push_back(text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1));
        text.clear();
    };
    size_t i = 0;
    while (i < document.size()) {
        if (document[i] == '<') {
            flush();
            // A comment may itself hold tags, so it ends at "-->" and not at the first ">".
            const bool comment = lower.compare(i, 4, "<!--") == 0;
            size_t end = comment ? lower.find("-->", i) : lower.find('>', i);
            // A tag or comment that is never closed ends the scan. The text before it has already
            // been flushed; the rest is not reported.
            if (end == std::string::npos) break;
            size_t next = end + (comment ? 3 : 1);
            for (const char *skipped : {"<style", "<script"})
                if (!comment && lower.compare(i, std::strlen(skipped), skipped) == 0) {
                    // skipped + 1 leaves out the "<", so "<style" is closed by "</style". The scan
                    // resumes on the closing tag itself, which the next round skips like any other
                    // tag. With no closing tag the rest of the document is skipped.
                    size_t close = lower.find(std::string("</") + (skipped + 1), next);
                    next = close == std::string::npos ? document.size() : close;
                }
            i = next;
            continue;
        }
        // Both spellings are six characters long, hence the one step of 6. Other entities stay in
        // the text as written.
        if (lower.compare(i, 6, "&nbsp;") == 0 || lower.compare(i, 6, "&#160;") == 0) {
            text += ' ';
            i += 6;
            continue;
        }
        // A line break in the source ends a run just as a tag does, so a sentence over two lines
        // gives two texts.
        if (document[i] == '\n') flush();
        else text += document[i];
        ++i;
    }
    // Text after the last tag has no later "<" to flush it.
    flush();
    return out;
}

// An HTML view's document: its dates and amounts as the view shows them.
void auditDocument(const UiWindow &w, const std::string &screen, std::vector<UiAuditFinding> *out) {
    const auto *view = dynamic_cast<const AWebBrowser2 *>(&w);
    if (!view || view->DocumentPath().empty()) return;
    // The file is read anew at each audit. One that cannot be opened reads as an empty document
    // and gives no finding here.
    std::ifstream in(view->DocumentPath(), std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), {});
    for (const std::string &text : documentTexts(document))
        for (const std::string &form : AuditForeignFormats(text))
            out->push_back({screen, controlName(w), "format",
                            "\"" + form + "\" in the document's \"" + text.substr(0, 60) + "\""});
}

// A control of a shown form or dialog that its resizer squeezed to no width or height: the
// pane or window is lower or narrower than the form's template, and what the control holds is
// cut. A parked control (an empty rectangle at the origin) is not squeezed.
void auditSqueezed(const UiWindow &w, const std::string &screen, std::vector<UiAuditFinding> *out) {
    if (w.Kind() != UiKind::View && w.Kind() != UiKind::Dialog) return;
    for (const UiWindow *c : w.Children()) {
        // Nested views, windows and frames are left out; only the controls of the form itself are
        // judged.
        if (!c->Visible() || c->Kind() == UiKind::View || c->Kind() == UiKind::Window ||
            c->Kind() == UiKind::Frame || c->Rect() == UiRect{})
            continue;
        // auditWindow passes over children without a size, so this is the one place that reports
        // them. One empty dimension is enough, and a negative one counts as well.
        if (c->Rect().Width() <= 0 || c->Rect().Height() <= 0)
            out->push_back({screen, controlName(*c), "layout",
                            "squeezed to " + std::to_string(c->Rect().Width()) + " x " +
                                std::to_string(c->Rect().Height())});
    }
}

// Reports on w itself first, then on how its children lie in it and over each other, and then
// descends into the children. root stays the same through the recursion as the limit for
// shownUpTo.
void auditWindow(const UiWindow &root, const UiWindow &w, const std::string &screen,
                 std::vector<UiAuditFinding> *out) {
    const std::string name = controlName(w);
    auditSqueezed(w, screen, out);
    auditTexts(screen, name, w.Text(), out);
    auditDocument(w, screen, out);
    // The marks are removed first because "&" is no word character: "&OrderNo1" would otherwise
    // not be taken for one word.
    if (captioned(w.Kind()) && AuditLooksInternal(shownCaption(w.Text())))
        out->push_back({screen, name, "text", "an internal name: " + w.Text()});
    // The lines of every kind are searched for fallbacks and foreign forms, but only a tab's lines
    // are tested for internal names.
    for (const std::string &line : w.Items()) {
        auditTexts(screen, name, line, out);
        if (w.Kind() == UiKind::Tab && AuditLooksInternal(line))
            out->push_back({screen, name, "text", "a tab that is an internal name: " + line});
    }
    for (const UiTreeItem &item : w.TreeItems()) auditTexts(screen, name, item.text, out);
    if (w.Kind() == UiKind::Grid) {
        if (const auto *grid = dynamic_cast<const UiGrid *>(&w)) {
            for (int c = 0; c < grid->ColumnCount(); ++c) {
                // A column of no width is hidden, so neither its header nor its cells are looked
                // at.
                if (grid->ColumnWidth(c) <= 0) continue;
                if (grid->ColumnTitle(c).empty())
                    out->push_back({screen, name, "list", "column " + std::to_string(c) + " has no header"});
                else if (AuditLooksInternal(grid->ColumnTitle(c)))
                    out->push_back({screen, name, "list", "column header " + grid->ColumnTitle(c)});
                // Only the widest cell is reported, so a column gives at most one width finding.
                // "25.00" measures 39 pixels and needs 43 with its margins, so a column of 42 is
                // reported. With no rows the widest stays 0.
                int widest = 0;
                std::string widest_text;
                for (int r = 0; r < grid->RowCount(); ++r) {
                    std::string cell = grid->CellText(r, c);
                    auditTexts(screen, name, cell, out);
                    int width = AuditTextWidth(cell);
                    if (width > widest) widest = width, widest_text = cell;
                }
                // A cell's text has 2 pixels of margin on each side.
                if (widest + 4 > grid->ColumnWidth(c))
                    out->push_back({screen, name, "list",
                                    "column " + std::to_string(c) + " (" + grid->ColumnTitle(c) + ") is " +
                                        std::to_string(grid->ColumnWidth(c)) + " px, \"" + widest_text +
                                        "\" needs " + std::to_string(widest + 4)});
            }
        }
    }
    // This asks for the interface, not the kind, so any window class that also implements it is
    // covered. c counts columns of no width too, because AuditedColumnValues takes the position in
    // AuditedColumns' order.
    if (const auto *columns = dynamic_cast<const UiAuditedColumns *>(&w)) {
        int c = 0;
        for (const auto &[title, width] : columns->AuditedColumns()) {
            if (width > 0 && title.empty())
                out->push_back({screen, name, "list", "column " + std::to_string(c) + " has no header"});
            else if (width > 0 && AuditLooksInternal(title))
                out->push_back({screen, name, "list", "column header " + title});
            // A row may wrap between words, not inside one: the widest word and its 2 pixels
            // of margin on each side fit the column.
            int widest = 0;
            std::string widest_word;
            for (const std::string &value : columns->AuditedColumnValues(c)) {
                auditTexts(screen, name, value, out);
                size_t at = 0;
                while (at < value.size()) {
                    // "#" separates words just as a space does. "29.01.2027 10:15" is measured as
                    // two words; the date is the wider at 77 pixels, so the column needs 81. Two
                    // separators in a row give an empty word of width 0, which never becomes the
                    // widest.
                    size_t end = value.find_first_of(" #", at);
                    if (end == std::string::npos) end = value.size();
                    std::string word = value.substr(at, end - at);
                    int pixels = AuditTextWidth(word);
                    if (pixels > widest) widest = pixels, widest_word = word;
                    at = end + 1;
                }
            }
            if (width > 0 && widest + 4 > width)
                out->push_back({screen, name, "list",
                                "column " + std::to_string(c) + " (" + title + ") is " + std::to_string(width) +
                                    " px, \"" + widest_word + "\" needs " + std::to_string(widest + 4)});
            ++c;
        }
    }
    // The caption fits its control: one line unless a static has room for more.
    if (captioned(w.Kind()) && w.Kind() != UiKind::Group && !w.Text().empty() && w.Rect().Width() > 0 &&
        !fallbackIn(w.Text())) {
        // Measured as drawn, without the mnemonic marks. Texts holding a fallback do not get here,
        // since auditTexts has already reported them.
        std::string shown = shownCaption(w.Text());
        int need = AuditTextWidth(shown);
        // Room a button needs beside its text: "Save" is 33 pixels wide, so its button must have
        // 45. A check or radio button needs 22 more than its text.
        if (w.Kind() == UiKind::Button) need += 12;
        if (w.Kind() == UiKind::Check || w.Kind() == UiKind::Radio) need += 22;
        // A static counts one line for each full 16 pixels of height and at least one: 40 pixels
        // give 2 lines, 15 still give 1. The other kinds have a single line.
        int lines = w.Kind() == UiKind::Static ? std::max(1, w.Rect().Height() / 16) : 1;
        bool fits = need <= w.Rect().Width();
        if (!fits && lines > 1) {
            // Word wrap into the lines the static has.
            int used = 1, row = 0, space = AuditTextWidth(" ");
            fits = true;
            size_t i = 0;
            while (i < shown.size() && fits) {
                size_t end = shown.find(' ', i);
                if (end == std::string::npos) end = shown.size();
                int word = AuditTextWidth(shown.substr(i, end - i));
                // A word wider than the control cannot be wrapped, so it fails whatever number of
                // lines is left.
                if (word > w.Rect().Width()) fits = false;
                else if (row && row + space + word > w.Rect().Width()) ++used, row = word;
                else row = row ? row + space + word : word;
                i = end + 1;
            }
            fits = fits && used <= lines;
        }
        if (!fits)
            out->push_back({screen, name, "layout",
                            "\"" + shown + "\" needs " + std::to_string(need) + " px, has " +
                                std::to_string(w.Rect().Width())});
    }
    // The children: inside the client area, captioned ones not over each other.
    const UiRect client = w.ClientRect();
    // Collects the captioned children for the overlap test below, which compares siblings only.
    std::vector<const UiWindow *> shown;
    for (const UiWindow *c : w.Children()) {
        if (!c->Visible()) continue;
        // A window at no size (a pane stack's collapsed pane) shows nothing of itself or of
        // its controls; the wx back end keeps it hidden natively.
        if (c->Rect().Width() <= 0 || c->Rect().Height() <= 0) continue;
        // A frame lays out its own bars; a combo's rectangle holds its drop-down list below it.
        if (w.Kind() != UiKind::Frame && w.Kind() != UiKind::Window && w.Kind() != UiKind::View &&
            (c->Rect().left < client.left || c->Rect().top < client.top || c->Rect().right > client.right ||
             (c->Kind() != UiKind::Combo && c->Rect().bottom > client.bottom)))
            out->push_back({screen, controlName(*c), "layout",
                            "outside its parent " + name + " (" + std::to_string(client.Width()) + " x " +
                                std::to_string(client.Height()) + ")"});
        // A view reaches its controls by its scroll bars: each must lie inside the contents they
        // scroll over (the client area where it shows none).
        if (w.Kind() == UiKind::View) {
            const UiWindow::ScrollBarState &v = w.ScrollBar(true), &h = w.ScrollBar(false);
            // The range may be smaller than the client area; what is visible without scrolling is
            // always within reach.
            const int reach_w = h.shown ? std::max(h.range, client.Width()) : client.Width();
            const int reach_h = v.shown ? std::max(v.range, client.Height()) : client.Height();
            // A child's rectangle moves as the view scrolls, so the position is added to get its
            // place in the contents. At position 100 a control with its top at -40 lies at 60 and
            // is not cut.
            const int x = h.shown ? h.position : 0, y = v.shown ? v.position : 0;
            const UiRect r = c->Rect();
            if (r.left + x < 0 || r.top + y < 0 || r.right + x > reach_w ||
                (c->Kind() != UiKind::Combo && r.bottom + y > reach_h))
                out->push_back({screen, controlName(*c), "layout",
                                "cut by its pane " + name + ": reaches " + std::to_string(r.left + x) + "," +
                                    std::to_string(r.top + y) + " to " + std::to_string(r.right + x) + "," +
                                    std::to_string(r.bottom + y) + " (" + std::to_string(client.Width()) + " x " +
                                    std::to_string(client.Height()) + ", scrolls over " +
                                    std::to_string(reach_w) + " x " + std::to_string(reach_h) + ")"});
        }
        // A group box is drawn around other controls, so covering them is no fault; it is left
        // out, as are controls with an empty caption.
        if (captioned(c->Kind()) && c->Kind() != UiKind::Group && !c->Text().empty()) shown.push_back(c);
    }
    // Each pair is compared once and reported under the child that comes first.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (overlaps(shown[i]->Rect(), shown[j]->Rect()))
                out->push_back({screen, controlName(*shown[i]), "layout", "\"" + shown[i]->Text() + "\" overlaps " + controlName(*shown[j]) + " \"" +
                                                                        shown[j]->Text() + "\""});
    // With a hidden root shownUpTo fails for every child, so the audit ends with the root and the
    // layout of its direct children.
    for (const UiWindow *c : w.Children())
        if (c->Visible() && c->Rect().Width() > 0 && c->Rect().Height() > 0 && shownUpTo(*c, root))
            auditWindow(root, *c, screen, out);
}

}  // namespace

// Adds up the advances of the single characters, without kerning. Control characters below U+0020
// add nothing, and an empty text is 0 wide.
int AuditTextWidth(const std::string &utf8) {
    double units = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = b;
        int n = 1;
        // The lead byte tells how many bytes the character has, and each further byte adds six
        // bits. C3 A9 gives 3 * 64 + 41 = 0xE9, which is inside the table.
        if (b >= 0xF0) cp = b & 0x07, n = 4;
        else if (b >= 0xE0) cp = b & 0x0F, n = 3;
        else if (b >= 0xC0) cp = b & 0x1F, n = 2;
        // The size check stops at a sequence cut off by the end of the text; i then passes the end
        // and the outer loop finishes.
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += n;
        if (cp >= 0x20 && cp <= 0xFF) units += kAdvances[cp - 0x20];
        else if (cp > 0xFF) units += kAdvances['M' - 0x20];
    }
    // Adding 0.999 before the cut to int rounds up: 38.17 pixels become 39, so a text is not taken
    // for narrower than it is.
    return int(units * kPixelsPerUnit + 0.999);
}

// Both tests must hold: the whole text is one word, and inside it a small letter meets a capital,
// a letter is followed by a digit, or there is a "_". "A4" passes; "Order", "2027" and "Order 1"
// do not. The expressions are static so that they are compiled once and not for every cell.
bool AuditLooksInternal(const std::string &text) {
    static const std::regex word("^\\w+$");
    static const std::regex inner("[a-z][A-Z]|[A-Za-z][0-9]|_");
    return std::regex_match(text, word) && std::regex_search(text, inner);
}

// A form counts only when no digit touches it on either side, so "1,250.00" gives nothing: "1,25"
// is followed by a 0. Month and day of the undivided form are checked too, so "20271345" is no
// date. Each result is group 1, without the neighbouring characters the match includes.
std::vector<std::string> AuditForeignFormats(const std::string &text) {
    // A time stamp as YYYYMMDDhhmmss, a day as YYYYMMDD, D-M-Y or D M YYYY, an amount with a
    // decimal comma.
    static const std::regex forms(
        "(?:^|[^0-9.,])((?:19|20)[0-9]{2}(?:0[1-9]|1[0-2])(?:0[1-9]|[12][0-9]|3[01])"
        "(?:(?:[01][0-9]|2[0-3])[0-5][0-9][0-5][0-9])?|"
        "[0-3][0-9]-[01][0-9]-[0-9]{2,4}|[0-3][0-9] [01][0-9] (?:19|20)[0-9]{2}|[0-9]+,[0-9]{2})(?:$|[^0-9])");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), forms); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// root is both the start of the walk and its limit. Its own place in a parent is not checked, as
// that is done while auditing the parent.
std::vector<UiAuditFinding> AuditScreen(const UiWindow &root, const std::string &screen) {
    std::vector<UiAuditFinding> out;
    auditWindow(root, root, screen, &out);
    return out;
}

namespace {

// A strip with one tab has no other page to show. UiAuditedTabs goes before the kind here and in
// the helpers below; they must all choose the same way, or count, index and text would come from
// different sources.
bool isTabStrip(const UiWindow &w) {
    if (const auto *t = dynamic_cast<const UiAuditedTabs *>(&w)) return t->AuditTabCount() > 1;
    return w.Kind() == UiKind::Tab && w.Items().size() > 1;
}

// Collects handles and not pointers, because choosing a tab runs the application, which may
// destroy windows before the next strip's turn.
void shownTabs(const UiWindow &root, const UiWindow &w, std::vector<int> *handles) {
    for (const UiWindow *c : w.Children()) {
        if (!c->Visible() || c->Rect().Width() <= 0 || c->Rect().Height() <= 0) continue;
        if (isTabStrip(*c) && shownUpTo(*c, root)) handles->push_back(c->Handle());
        shownTabs(root, *c, handles);
    }
}

int tabCount(const UiWindow &w) {
    if (const auto *t = dynamic_cast<const UiAuditedTabs *>(&w)) return t->AuditTabCount();
    return int(w.Items().size());
}

int currentTab(const UiWindow &w) {
    if (const auto *t = dynamic_cast<const UiAuditedTabs *>(&w)) return t->AuditCurrentTab();
    return w.Selection();
}

// index must be from 0 to tabCount - 1; it is not checked here.
std::string tabText(const UiWindow &w, int index) {
    if (const auto *t = dynamic_cast<const UiAuditedTabs *>(&w)) return t->AuditTabText(index);
    return w.Items()[size_t(index)];
}

// For a plain strip, setting the selection is followed by the UI_LBN_SELCHANGE command to the
// parent, the notice by which it learns of the new choice.
void chooseTab(UiApp &app, UiWindow *tab, int index) {
    if (auto *t = dynamic_cast<UiAuditedTabs *>(tab)) {
        t->AuditChooseTab(index);
    } else {
        tab->SetSelection(index);
        if (tab->Parent())
            app.Send(tab->Parent(), UI_COMMAND, MakeCommandParam(tab->Id(), UI_LBN_SELCHANGE), tab->Handle());
    }
    // Lets the work queued by the change finish, so that the audit sees the new page laid out.
    app.RunUntilIdle();
}

}  // namespace

std::vector<UiAuditFinding> AuditScreenTabs(UiApp &app, UiWindow &root, const std::string &screen, int *screens,
                                            const std::function<void(const std::string &)> &shown) {
    if (shown) shown(screen);
    std::vector<UiAuditFinding> out = AuditScreen(root, screen);
    // Adds to the caller's count without resetting it, so one counter can run over several calls.
    if (screens) ++*screens;
    // The strips are collected once, before a tab is chosen. A strip that appears only on another
    // page is audited with that page, but its own tabs are not walked.
    std::vector<int> tabs;
    shownTabs(root, root, &tabs);
    // Each strip is walked while the others are back on their first shown tab, so the screens add
    // up and do not multiply: strips of 3 and 4 tabs give 1 + 2 + 3 = 6.
    for (int handle : tabs) {
        UiWindow *tab = app.FromHandle(handle);
        if (!tab) continue;
        const int first = currentTab(*tab), count = tabCount(*tab);
        for (int i = 0; i < count; ++i) {
            // This tab was showing during the first audit, under the plain screen name.
            if (i == first) continue;
            // The strip is looked up again each round, since the previous choice may have removed
            // or hidden it.
            tab = app.FromHandle(handle);
            if (!tab || !tab->Visible()) break;
            const std::string name = screen + ", tab " + tabText(*tab, i);
            chooseTab(app, tab, i);
            if (shown) shown(name);
            // The whole of root is audited again, so a fault outside the page comes back under
            // each tab's name, and the exceptions table needs a row for each of these screens.
            for (auto &f : AuditScreen(root, name)) out.push_back(f);
            if (screens) ++*screens;
        }
        // With no tab selected at first (a negative index) there is none to go back to, and the
        // last one chosen stays.
        if ((tab = app.FromHandle(handle)) && first >= 0) chooseTab(app, tab, first);
    }
    return out;
}

std::vector<UiAuditFinding> AuditUnlisted(const std::string &program, const std::vector<UiAuditFinding> &findings,
                                         const std::string &table) {
    // "\r" is trimmed at the end only, so a table with Windows line ends reads the same.
    auto trim = [](std::string t) {
        size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t\r");
        return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    std::vector<std::vector<std::string>> rows;
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos) end = table.size();
        std::string line = table.substr(at, end - at);
        at = end + 1;
        // "#" marks a comment only as the very first character of a line.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        size_t from = 0;
        for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
            cells.push_back(trim(line.substr(from, bar - from)));
        cells.push_back(trim(line.substr(from)));
        // A row needs exactly five cells and a reason that is not empty; others are ignored
        // without notice. A "|" inside the reason makes a sixth cell and so drops the row.
        if (cells.size() == 5 && !cells[4].empty()) rows.push_back(cells);
    }
    std::vector<UiAuditFinding> out;
    for (const UiAuditFinding &f : findings) {
        // Screen, control and kind must be equal, but the finding's own words are not compared:
        // one row covers all findings of that kind on the control. The screen is trimmed because
        // the table's cells are.
        bool listed = false;
        for (const auto &r : rows)
            if ((r[0] == program || r[0] == "*") && r[1] == trim(f.screen) && r[2] == f.control && r[3] == f.kind)
                listed = true;
        if (!listed) out.push_back(f);
    }
    return out;
}

std::vector<UiAuditFinding> AuditScreenUnlisted(const std::string &program, const UiWindow &root,
                                                const std::string &screen, const std::string &table_path) {
    std::ifstream in(table_path);
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<UiAuditFinding> findings = AuditScreen(root, screen);
    // Every finding is printed and counted, listed or not; the table filters only what is
    // returned.
    for (const UiAuditFinding &f : findings) std::printf("%s\n", FormatAuditFinding(program, f).c_str());
    std::printf("%s: %s: %zu findings\n", program.c_str(), screen.c_str(), findings.size());
    return AuditUnlisted(program, findings, table);
}

// The fields come in the order of the table's columns, so a printed line can serve as the start of
// a row: the part after the kind gives way to "| reason".
std::string FormatAuditFinding(const std::string &program, const UiAuditFinding &f) {
    return program + " | " + f.screen + " | " + f.control + " | " + f.kind + ": " + f.what;
}

// Returns what the window made of the 10 by 10 request, read after the waiting work has run. The
// former size is not restored.
UiRect AuditShrinkToSmallest(UiApp &app, UiWindow &window) {
    UiRect r = window.Rect();
    window.Move({r.left, r.top, r.left + 10, r.top + 10});
    app.RunUntilIdle();
    return window.Rect();
}
