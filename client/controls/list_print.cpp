// The printout of a screen-line list (F11): an HTML table of the list's rows under the
// caption's titles, written to a file of the per-user temporary folder and handed to the
// interface's HTML printing. Every text is escaped before "##" becomes "<br>".
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/controls/screen_line.h"
#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/text/text_resources.h"
#include "client/ui/print.h"

namespace {

// Works byte by byte in one pass, so the bytes of a multi-byte UTF-8 character go through
// unchanged and the ampersand that starts an entity is not itself escaped again.
std::string Escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Empty text counts as blank too, because the search then finds no other character.
bool Blank(const std::string &text) { return text.find_first_not_of(" \t") == std::string::npos; }

// A cell's text as HTML: escaped, "##" a line break, "<br>" for a blank one.
std::string CellHtml(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (Blank(text)) return "<br>";
    std::string escaped = Escape(text), out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        // Escape adds no "#" of its own, so a pair found here comes from the cell's text. Of three
        // in a row the first two become the break and the third stays. At the last character the
        // comparison sees a single byte and cannot match.
        if (escaped.compare(i, 2, "##") == 0) {
            out += "<br>";
            ++i;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

// Tries two lookups in message.dat that differ in the last argument, and falls back to the id
// itself, so the caller has something to print even when no entry is found. The local resources
// stand in when there are no current ones.
std::string MessageText(const std::string &id) {
    TextResources own;
    TextResources &tr = CurrentTextResources() ? *CurrentTextResources() : own;
    MessageEntry entry;
    if (tr.FindMessage(id, &entry, "message.dat", false) || tr.FindMessage(id, &entry, "message.dat", true))
        return entry.text;
    return id;
}

// The family of [ListBoxPrintout] Font as a CSS string may hold it.
std::string CssFamily(const std::string &family) {
    // A quote would end the family's string, a brace or semicolon the rule, and an angle bracket
    // could begin a tag, so these are dropped rather than escaped.
    std::string out;
    for (char c : family)
        if (c != '"' && c != '\\' && c != '<' && c != '>' && c != '{' && c != '}' && c != ';')
            out += c;
    return out;
}

}  // namespace

std::string AListBox::BuildPrintout() const {
    char font[128];
    ReadCommonSetting("ListBoxPrintout", "Font", "16Courier New", font, sizeof font, 3, false);
    // The setting's first two characters are the size and the rest is the family: "16Courier New"
    // gives 16 and "Courier New". A one-digit size therefore needs two places, as in "08Arial".
    // Two characters that are no number give 0, and the font-size rule is then left out.
    int size = std::atoi(std::string(font, 2).c_str());
    std::string family = CssFamily(font + 2);
    std::string html = "<html>\n<head>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
                       "<style type=\"text/css\">";
    // A rule that takes effect: the page and the table in the printout's font, black on white.
    html += "body, table { background-color:white; font-family:\"" + family + "\"; ";
    if (size > 0) html += "font-size:" + std::to_string(size) + "px; ";
    html += "color:black; }\n</style></head>\n<body>\n<table width=\"600\" border=\"1\">\n";
    if (count_ == 0) return html;

    // With a usable caption its items decide the order of the cells; without one each row is laid
    // out by its own segments.
    bool captioned = caption_ && !caption_->Columns().empty() && !caption_line_.empty();
    int ncol = 0;
    if (captioned) {
        html += "<tr>\n";
        for (int v = 0; v < int(caption_->ItemWidths().size()); ++v) {
            // v counts the caption's items, and ColumnOfItem turns that into an index into
            // Columns(). A negative result gives an empty title, which prints as a blank heading.
            int column = caption_->ColumnOfItem(v);
            std::string text = column >= 0 ? caption_->Columns()[size_t(column)].caption : "";
            if (text.size() > 255) text.resize(255);
            html += "<th>\n" + (Blank(text) ? std::string("<br>") : Escape(text)) + "\n</th>\n";
        }
        html += "</tr>\n";
        ncol = int(caption_->Columns().size());
    } else {
        // The row with the most segments sets the number of columns.
        for (int i = 0; i < count_; ++i) ncol = std::max(ncol, ScreenLineSegmentCount(rows_[size_t(i)].text.c_str()));
    }
    // A segment that the row lacks becomes a blank cell, so the cells after it keep their columns.
    // A "bitmap" segment is blank as well, since its text is not meant to be read.
    auto cell = [&](const char *line, int j) {
        int length = 0, width = 0;
        if (!ScreenLineSegmentWidth(line, j, &length, &width)) return std::string("<td>\n<br>\n</td>\n");
        std::string text = ScreenLineSegmentAttribute(line, j) == "bitmap" ? "" : ScreenLineSegmentText(line, j);
        return "<td>\n" + CellHtml(text) + "\n</td>\n";
    };
    for (int i = 0; i < count_; ++i) {
        if (source_ && IsEmptyLine(i)) {
            // A run of empty rows prints one message: if rows 3, 4 and 5 are empty, row 3 writes
            // it and the other two add nothing.
            if (i == 0 || !IsEmptyLine(i - 1))
                html += "<tr>\n<td>" + Escape(MessageText("NonRetrieveableData")) + "</td></tr>";
            continue;
        }
        const char *line = rows_[size_t(i)].text.c_str();
        html += "<tr>\n";
        if (captioned) {
            for (int v = 0; v < int(caption_->ItemWidths().size()); ++v) {
                if (caption_->ItemWidths()[size_t(v)] == 0) continue;
                html += cell(line, caption_->ColumnOfItem(v));
            }
        } else {
            for (int j = 0; j < ncol; ++j) {
                int length = 0, width = 0;
                // A segment of width 0 gets no cell. One the row does not have fails the width
                // call and still gets its blank cell below.
                if (ScreenLineSegmentWidth(line, j, &length, &width) && width == 0) continue;
                html += cell(line, j);
            }
        }
        html += "</tr>\n";
    }
    html += "</table>\n</body>\n</html>\n";
    return html;
}

bool AListBox::PrintHtml() {
    if (count_ == 0) return false;
    std::string path;
    if (!MakeUniqueTempPath(path)) return false;
    std::string html_path = path + ".html";
    // The "x" makes the open fail if the file already exists, so an existing file is not
    // overwritten.
    std::FILE *out = std::fopen(html_path.c_str(), "wx");
    if (!out) {
        std::remove(path.c_str());
        return false;
    }
    std::string html = BuildPrintout();
    bool written = std::fwrite(html.data(), 1, html.size(), out) == html.size();
    // The close stands first in the condition so that it runs even after a short write. Buffered
    // data may reach the disk only now, so its result counts as well.
    written = std::fclose(out) == 0 && written;
    // The path without the extension only reserved the name and is no longer needed, whether or
    // not the writing succeeded.
    std::remove(path.c_str());
    if (!written) {
        std::remove(html_path.c_str());
        return false;
    }
    UiHtmlPrintJob job;
    job.html_path = html_path;
    char value[256];
    ReadCommonSetting("Print", "Printer", "", value, sizeof value, 1, false);
    job.printer = value;
    job.print_dialog = print_setup_;
    ReadCommonSetting("Print", "DefaultPrintConfig", "0", value, sizeof value, 1, false);
    job.preview = std::atoi(value) != 0;
    // Set before the printing starts, so it names the file even if UiPrintHtml returns false. The
    // file is left in place here.
    last_printout_ = html_path;
    return UiPrintHtml(job);
}
