// Local record files (the document folder's copies and the template folder's templates), the
// names of new local records and the HTML printout made from the local copy.
//
// A local record file, one line per entry, columns in bytes:
//   0-4 tag and indicators ("CAT  ", "DB   ", "SYSID", "FMT  " for the header lines), 5 blank,
//   6 alphabet letter ("L" in the header lines), 7 blank, 8- data: "$$", code and text per
//   subfield (no "$$" and code for a blank code), UTF-8; a header line's value.
// Order: the CAT lines, "DB    L <library>", "SYSID L <number>", "FMT   L <format>", the fields.
// Lines end in CR LF; the reader takes LF alone too.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// The writer keeps field lines within this limit and the reader refuses longer ones, so both must
// use the same value: a larger one in the writer alone would make files that cannot be opened
// again.
constexpr size_t kFileLine = 2000; // bytes of a line without its end

// File names are appended directly to the result, so a folder held in the settings must end in a
// separator. Without a settings object the standard folders are used.
std::string Folder(bool templates) {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings) return templates ? settings->templateFolder : settings->documentFolder;
    return BuildDataProgramPath({templates ? "template" : "doc", ""});
}

/// A local name names a file inside its folder: no separator, not "." or "..", not empty.
bool SafeLocalName(const std::string &name) {
    // The zero byte is refused because fopen takes a C string: the path would end there and name a
    // different file than the one checked.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string CutTrailing(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

/// The file's lines, each without its line end; false when a line passes the limit or holds a
/// zero byte (its 1-based number in damagedLine).
bool ReadFileLines(std::FILE *file, std::vector<std::string> &lines, long &damagedLine) {
    // The flag any tells a last line without a line end from the end of the file: "a\nb" gives two
    // lines, and "a\n" only one. On a false return, lines still holds what was read before the
    // damaged line.
    std::string line;
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > kFileLine) {
                damagedLine = long(lines.size()) + 1;
                return false;
            }
            lines.push_back(std::move(line));
            line.clear();
            any = false;
            continue;
        }
        // A line may grow to 2001 bytes, one past the limit, because the last may be the CR of the
        // line end. With LF next, the CR is dropped and 2000 remain; any other byte proves the
        // line too long without reading the rest of it.
        if (c == '\0' || line.size() > kFileLine) {
            damagedLine = long(lines.size()) + 1;
            return false;
        }
        line += char(c);
    }
    if (any) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kFileLine) {
            damagedLine = long(lines.size()) + 1;
            return false;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// Working byte by byte is enough for UTF-8, since none of the four characters can occur inside a
// longer sequence.
std::string EscapeHtml(const std::string &text) {
    std::string out;
    out.reserve(text.size());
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

/// A font face that stays one quoted CSS string: letters, digits, blanks and "-_.,".
std::string SafeFace(const std::string &face) {
    // The face goes into the style sheet between quotes and without further escaping, so a quote,
    // semicolon or brace must not get through. Bytes are made unsigned first because isalnum is
    // undefined for negative values.
    std::string out;
    for (char c : face)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' ||
            c == '.' || c == ',')
            out += c;
    return out;
}

std::string PrintText(const std::string &item) {
    TextResources *texts = CurrentTextResources();
    return texts ? texts->GetControlText("DocPrint", "Print", item, "") : item;
}

} // namespace

std::string RecordDocument::DocumentPath() { return Folder(false) + localFileName; }
std::string RecordDocument::TemplatePath() { return Folder(true) + localFileName; }

// With templateFlag 0 this writes the document's copy, with CAT lines, library and number.
// Otherwise it writes a template, which has no CAT lines, library LOCAL and number 0, so that
// nothing ties it to the record it was made from. A name that is not allowed gives the same
// message as a file that cannot be opened.
int RecordDocument::WriteLocalRecordFile(int templateFlag) {
    std::FILE *file = nullptr;
    if (SafeLocalName(localFileName))
        file = std::fopen((templateFlag ? TemplatePath() : DocumentPath()).c_str(), "wb");
    if (!file) {
        ShowMessage(owner_, "CanNotOpenDocument", "s", {localFileName});
        return 0;
    }
    std::string out;
    if (templateFlag == 0) {
        for (const std::string &cat : cat_) out += cat + "\r\n";
        out += "DB    L " + libraryCode + "\r\n";
        out += "SYSID L " + std::to_string(documentNumber) + "\r\n";
    } else {
        out += "DB    L LOCAL\r\nSYSID L 0\r\n";
    }
    out += "FMT   L " + formatCode + "\r\n";
    // The loop header does not advance i; the inner loop does, over the field's first line and its
    // continuation lines. It runs at least once, so the outer loop always moves on.
    for (int i = 0; i < LineCount();) {
        const std::u16string &first = lines_[size_t(i)];
        std::string line = NarrowUnits(first.substr(1, 5)) + " " +
                           char(first.empty() ? ' ' : first[0] & 0xFF) + " ";
        // Once the line is full, the remaining subfields are passed over but still counted by i.
        // Without the flag a later, shorter subfield could be joined on behind a text that was
        // cut.
        bool full = false;
        do {
            const std::u16string &l = lines_[size_t(i)];
            char code = l.size() > 6 ? char(l[6] & 0xFF) : ' ';
            if (!full && code != ' ') {
                // A code needs three bytes, "$$" and the letter, and is written whole or not at
                // all. At 1990 bytes it brings the line to 1993, which leaves 7 for the text.
                if (line.size() + 3 <= kFileLine)
                    line += std::string("$$") + code;
                else
                    full = true;
            }
            if (!full) {
                std::u16string units = l.size() > size_t(kTextStart) ? l.substr(kTextStart) : u"";
                const size_t room = kFileLine - line.size();
                if (room == 0) {
                    full = !units.empty();
                } else {
                    bool cut = false;
                    line += RecordUtf8(units, room, &cut);
                    full = cut;
                }
            }
            ++i;
        } while (i < LineCount() && IsContinuation(lines_[size_t(i)]));
        out += line + "\r\n";
    }
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Buffered data may fail to reach the disk only at closing, so the result of fclose counts
    // too. It stands first in the expression so that the file is closed even after a failed write.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        ShowMessage(owner_, "CanNotOpenDocument", "s", {localFileName});
        return 0;
    }
    if (templateFlag == 0) localCopyFlag = true;
    return 1;
}

// The file read and the name kept are separate, so content from one path can go on under another
// local name. The whole file is read and checked before the document is cleared.
int RecordDocument::ReadLocalRecordFile(const std::string &path, const std::string &name) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ShowMessage(owner_, "CanNotOpenDocument", "s", {path});
        return 0;
    }
    std::vector<std::string> raw;
    long damaged = 0;
    bool whole = ReadFileLines(file, raw, damaged);
    std::fclose(file);
    if (!whole) {
        // The document and the file stay as they are: nothing is read of a damaged file.
        ShowMessage(owner_, "DocumentIsDamaged", "s ld", {path, damaged});
        return 0;
    }
    localFileName = name.substr(0, 100);
    ClearLines();
    overflow_ = false;
    for (const std::string &text : raw) {
        std::string line = CutTrailing(text);
        if (line.size() < 7) continue;
        // Cutting trailing blanks also takes column 7 from a line without data: "FMT   L " comes
        // back as 7 bytes. The blank is put back so that data starts at 8 with length 0 and not
        // -1. Shorter lines have no alphabet letter and are passed over.
        if (line.size() == 7) line += ' ';
        if (line.compare(0, 5, "CAT  ") == 0) {
            if (!AddCatLine(line)) break;
            continue;
        }
        InsertFieldFromText(line.substr(0, 5), line[6], line.data() + 8, int(line.size() - 8),
                            LineCount());
        if (overflow_) break;
    }
    TidyAfterLoad();
    if (overflow_) return LoadFailed();
    cursorColumn = kTextStart;
    cursorLine = 0;
    // Comes last because it depends on the number just read: a local record gets its local title,
    // while a numbered one is packed from the new lines and sent to Server.
    RefreshTitleBar();
    return 1;
}

int RecordDocument::OpenLocal(const std::string &name) {
    // The name is cut before it is checked, so what is checked is exactly what DocumentPath joins
    // to the folder.
    localFileName = name.substr(0, 100);
    if (!SafeLocalName(localFileName)) {
        ShowMessage(owner_, "CanNotOpenDocument", "s", {localFileName});
        return 0;
    }
    return ReadLocalRecordFile(DocumentPath(), localFileName);
}

// Gives the next free name of the form NEW001.MRC and moves the stored counter past it, so the
// next call starts behind it. The file itself is not created here. When no name is free, out is
// emptied, and an empty name is refused when the record is written.
int NewLocalName(std::string &out, UiWindow *owner) {
    char value[32] = {};
    ReadProgramZadIviSetting("Editor", "LocalDocumentNumber", "1", value, sizeof value, 1, false);
    long n = std::strtol(value, nullptr, 10);
    const std::string folder = Folder(false);
    for (int tries = 0; tries < 999; ++tries) {
        char name[32];
        // Adding 1000 between the two divisions keeps a negative setting in range: -1 gives 999.
        // The number thus has three digits at most, whatever the setting holds.
        std::snprintf(name, sizeof name, "NEW%03ld.MRC", ((n % 1000) + 1000) % 1000);
        // The numbers go round from 999 to 1, so 999 tries starting inside that range meet each of
        // them once.
        const long next = n == 999 ? 1 : n + 1;
        std::error_code ec;
        // A name whose file is there belongs to an older local record: skipped, not written over.
        if (!std::filesystem::exists(folder + name, ec)) {
            WriteProgramZadIviSetting("Editor", "LocalDocumentNumber", std::to_string(next).c_str());
            out = name;
            return 1;
        }
        n = next;
    }
    ShowMessage(owner, "NoFreeLocalName", "");
    out.clear();
    return 0;
}

int RecordDocument::PrintInternal() {
    PrintUtility *utility = RecordPrintUtility();
    if (!utility) {
        std::fprintf(stderr, "RecordDocument::PrintInternal: no print utility is set up\n");
        return 0;
    }
    // The printout is made from the local file, so the file is first brought up to the lines now
    // on the screen.
    WriteLocalRecordFile(0);
    std::FILE *copy = SafeLocalName(localFileName) ? std::fopen(DocumentPath().c_str(), "rb") : nullptr;
    if (!copy) {
        ShowMessage(owner_, "CanNotOpenDocument", "s", {localFileName});
        return 0;
    }
    std::vector<std::string> raw;
    long damaged = 0;
    ReadFileLines(copy, raw, damaged);
    std::fclose(copy);
    std::string temp = utility->MakeTempFileName();
    std::FILE *html = temp.empty() ? nullptr : std::fopen(temp.c_str(), "wb");
    if (!html) return 0;

    char font[128] = {};
    ReadCommonSetting("ListBoxPrintout", "Font", "03Courier New", font, sizeof font, 0, false);
    std::string setting = font;
    // The setting holds two digits of size and then the face: "03Courier New" gives size 3 and
    // "Courier New". When the digits give 0, the style gets no font-size.
    const int size = std::atoi(setting.substr(0, 2).c_str());
    const std::string face = SafeFace(setting.size() > 2 ? setting.substr(2) : "");

    std::string out = "<html>\n<head>\n";
    out += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n";
    out += "<style type=\"text/css\">";
    out += ".{background-color:white;font-family:\"" + face + "\";";
    if (size >= 1) out += "font-size:\"" + std::to_string(size) + "\";";
    out += "color:black;}\n</style></head>\n<body>\n";
    out += "<table width=\"600\" border=\"1\">\n";
    out += "<tr>\n<th>\n" + EscapeHtml(PrintText("Col1")) + "\n</th>\n<th>\n" +
           EscapeHtml(PrintText("Col2")) + "\n</th>\n</tr>\n";
    for (const std::string &text : raw) {
        std::string line = CutTrailing(text);
        if (line.size() < 7) continue;
        if (line.size() == 7) line += ' ';
        // Takes out the blanks at columns 5 and 7; the second has moved to 6 by then. "24510 L
        // $$aTitle" becomes "24510L$$aTitle", with the data starting at 6.
        line.erase(5, 1);
        line.erase(6, 1);
        if (line.compare(0, 5, "CAT  ") == 0) continue;
        std::string data = line.substr(6);
        // Removes the blanks between a code and its text, as the display form adds one of its own.
        // The search goes on behind the code, so "$$" is not found twice at the same place.
        for (size_t at = data.find("$$"); at != std::string::npos; at = data.find("$$", at + 3)) {
            size_t after = std::min(at + 3, data.size());
            size_t blanks = after;
            while (blanks < data.size() && data[blanks] == ' ') ++blanks;
            data.erase(after, blanks - after);
        }
        std::string shown;
        // "$$aTitle$$bRest" becomes "|a Title |b Rest"; only the first bar has no blank before it.
        // Data without "$$" is shown as it stands, and a "$$" at the very end gives a bar without
        // a code.
        for (size_t k = 0; k < data.size();) {
            if (data.compare(k, 2, "$$") == 0) {
                std::string code = k + 2 < data.size() ? data.substr(k + 2, 1) : "";
                shown += (k == 0 ? "|" : " |") + code + " ";
                k += 2 + code.size();
            } else {
                shown += data[k++];
            }
        }
        if (shown.empty()) continue;
        // Escaping comes after the subfields are rebuilt, so it works on the text as shown.
        out += "<tr>\n<td>\n" + EscapeHtml(CutTrailing(line.substr(0, 5))) + "\n</td>\n<td>\n" +
               EscapeHtml(shown) + "\n</td>\n</tr>\n";
    }
    out += "</table>\n</body>\n</html>\n";
    bool written = std::fwrite(out.data(), 1, out.size(), html) == out.size();
    written = std::fclose(html) == 0 && written;
    if (!written) return 0;

    PrintoutInfo info;
    info.kind = PRINT_TYPE_HTML;
    info.method = utility->ParamMethod();
    utility->FindPrinter(0, info.printer);
    info.printSetup = utility->PrintSetup();
    return utility->PrintHtmlFile(temp, "", "", info);
}
