/*
 * Finds the captions, status texts and messages of the client in definition files with fixed
 * columns. A request goes from GetControlText, GetWindowText or GetStatusText to GetText, which
 * tries the program's copy and then the common one through Lookup; LoadFile parses a file on first
 * use and keeps it in files_ until the language changes. FindMessage does not use that cache and
 * reads its file on each call. A failed lookup yields a readable notice in place of the text, and
 * the status tells the two apart. Texts are converted to UTF-8 while they are parsed, so the code
 * page setting counts at load time.
 */
#include "client/text/text_resources.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"

namespace {

// Not owned: whoever sets the pointer keeps the object alive and resets it to null before the
// object goes.
TextResources *g_resources = nullptr;

// Longest line of each format in bytes of the file, before conversion. A text line of 295 leaves
// 254 bytes for the text behind column 41.
constexpr size_t kTextLine = 295, kMessageLine = 313, kErrorLine = 564;
// Limit of a text in UTF-8 bytes. At three bytes for each source byte, 254 bytes grow to 762 and
// still fit.
constexpr size_t kEntryText = 1000;

void TrimRight(std::string &s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

std::string Column(const std::string &line, size_t from, size_t count) {
    // A line that ends before the column gives an empty field; substr would throw for a start
    // beyond the end.
    std::string f = from < line.size() ? line.substr(from, count) : "";
    TrimRight(f);
    return f;
}

// One line of a definition file: the line end cut, at most limit bytes.
bool ReadLine(std::ifstream &in, std::string *line, size_t limit) {
    if (!std::getline(in, *line)) return false;
    // The CR is dropped before the length is checked, so it does not use up a byte of the limit.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (line->size() > limit) line->resize(limit);
    return true;
}

std::string Lower(std::string s) {
    // The cast matters for bytes above 127, as tolower is undefined for negative values other than
    // EOF.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Fill(const char *format, std::initializer_list<std::string> parts) {
    std::string out;
    auto part = parts.begin();
    for (const char *p = format; *p; ++p) {
        // Parts are copied without being scanned, so a "%s" inside an id is not filled again. A
        // "%s" without a part left stays in the output.
        if (p[0] == '%' && p[1] == 's' && part != parts.end()) {
            out += *part++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

// Searches in file order and compares exactly, including case. The pointer points into entries and
// is good only while that list is unchanged.
const TextEntry *TextFile::Find(const std::string &id) const {
    for (const TextEntry &e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Turns the setting into a code page number: "CP1250" and "1250" give 1250, "ISO-8859-8" gives
// 28598, and the UTF-8 spellings give 65001.
int DefinitionCodePage() {
    char value[40];
    ReadCommonSetting("Main", "DefinitionCodePage", "CP1252", value, sizeof value, 1, false);
    std::string name = Lower(value);
    if (name == "utf-8" || name == "utf8" || name == "65001") return 65001;
    const char *digits = name.c_str();
    if (name.rfind("cp", 0) == 0) digits += 2;
    if (name.rfind("iso-8859-", 0) == 0) {
        int part = std::atoi(name.c_str() + 9);
        // Parts 1 to 16 map to 28591 to 28606 and return without the probe below; another part
        // falls back to the default.
        return part > 0 && part <= 16 ? 28590 + part : 1252;
    }
    int number = std::atoi(digits);
    // An unknown code page would make every text unreadable; the default stands instead.
    char probe[8];
    // A name without leading digits gives 0 and is refused at once. Other numbers must convert a
    // single "A" to be accepted.
    if (number <= 0 || CodePageToUtf8(number, "A", 1, probe, sizeof probe) < 0) return 1252;
    return number;
}

// The limit counts bytes of the UTF-8 result, not characters. A code page of 0 means that the
// setting is read here.
std::string DefinitionTextToUtf8(const std::string &field, size_t limit, int code_page) {
    std::string out;
    int page = code_page != 0 ? code_page : DefinitionCodePage();
    if (page == 65001) {
        out = field;
    } else {
        // Room for three UTF-8 bytes for each source byte. The buffer starts as zeros and the last
        // byte is held back from the conversion, so the text is always terminated.
        std::string buffer(field.size() * 3 + 4, '\0');
        // If the conversion fails, the bytes of the file are used as they are, so the text is not
        // lost.
        if (CodePageToUtf8(page, field.c_str(), int(field.size()), buffer.data(),
                           int(buffer.size()) - 1) < 0)
            buffer = field;
        // Copying up to the first zero drops the unused end of the buffer.
        out.assign(buffer.c_str());
    }
    if (out.size() > limit) {
        // Steps back from continuation bytes so that no character is split. With a limit of 4,
        // "caf" plus a two-byte letter is cut at 3, giving "caf", since byte 4 is the second half
        // of the letter.
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

bool ParseTextLine(const std::string &raw, TextEntry *entry, int code_page) {
    if (code_page == 0) code_page = DefinitionCodePage();
    std::string line = raw.substr(0, kTextLine);
    // A line starting with "!" or a blank is skipped, and entry stays untouched.
    if (line.empty() || line[0] == '!' || line[0] == ' ') return false;
    entry->id = Column(line, 0, 40);
    // A line that ends within the id is still a valid entry, with a blank flag and an empty text.
    entry->flag = line.size() > 40 ? line[40] : ' ';
    entry->text = DefinitionTextToUtf8(Column(line, 41, std::string::npos), kEntryText, code_page);
    return true;
}

bool ParseMessageLine(const std::string &raw, MessageEntry *entry, int code_page) {
    if (code_page == 0) code_page = DefinitionCodePage();
    std::string line = raw.substr(0, kMessageLine);
    // The id column must be complete; what follows it may be missing.
    if (line.size() < 30 || line[0] == '!') return false;
    // Padding to 60 makes the reads of columns 56 and 58 valid on short lines, which then give
    // blanks and an empty text.
    line.resize(std::max<size_t>(line.size(), 60), ' ');
    entry->id = Column(line, 0, 30);
    entry->title = DefinitionTextToUtf8(Column(line, 31, 20), 20, code_page);
    entry->buttons = Column(line, 52, 3);
    entry->default_button = line[56];
    entry->icon = line[58];
    entry->text = DefinitionTextToUtf8(Column(line, 60, std::string::npos), 255, code_page);
    return true;
}

bool ParseErrorLine(const std::string &raw, ErrorEntry *entry, int code_page) {
    if (code_page == 0) code_page = DefinitionCodePage();
    std::string line = raw.substr(0, kErrorLine);
    // At 65 bytes the section, number and title columns are complete, and only the text may be
    // empty.
    if (line.size() < 65 || line[0] == '!') return false;
    entry->section = Column(line, 0, 40);
    std::string number = Column(line, 41, 3);
    char *end = nullptr;
    long n = std::strtol(number.c_str(), &end, 10);
    // If strtol reads no digits, end stays at the start and the number becomes 0.
    entry->number = end != number.c_str() ? int(n) : 0;
    entry->title = DefinitionTextToUtf8(Column(line, 45, 20), 20, code_page);
    entry->text = DefinitionTextToUtf8(Column(line, 66, std::string::npos), 255, code_page);
    return true;
}

TextResources *CurrentTextResources() { return g_resources; }
void SetCurrentTextResources(TextResources *resources) { g_resources = resources; }

TextResources::TextResources() {
    LanguageTable *languages = CurrentLanguageTable();
    // Without a current language table the language is English.
    language_ = Lower(languages ? languages->Code() : "ENG");
}

bool TextResources::SetLanguage(const std::string &code) {
    // Only the first three letters count, in lower case, so "GER" and "ger" are the same language.
    // The result tells whether anything changed.
    std::string lower = Lower(code.substr(0, 3));
    bool changed = lower != language_;
    language_ = lower;
    // The cached files are the old language's.
    if (changed) files_.clear();
    return changed;
}

std::string TextResources::DefinitionPath(const std::string &file, bool common) const {
    // Folder 4 is the common one and 3 the program's own. Without a root the path is empty, which
    // LoadFile treats like a missing file.
    std::string root = GetRootFolder(ProgramNumber(), common ? 4 : 3);
    if (root.empty()) return "";
    return root + "/tab/" + language_ + "/" + file;
}

// Looks in the cache only and returns null for a file that has not been loaded.
const TextFile *TextResources::FindFile(const std::string &file, bool common) const {
    std::string key = (common ? "COM_" : "") + file;
    for (const auto &f : files_)
        if (f->key == key) return f.get();
    return nullptr;
}

// Returns 1 if the file is cached or was loaded now, 0 if the cache is full and -1 if it cannot be
// opened. A missing file is not remembered, so the next request tries it again.
int TextResources::LoadFile(const std::string &file, bool common) {
    if (FindFile(file, common)) return 1;
    // Checked after the search, so cached files still answer when the cache is full, and before
    // the open, so even a missing file then gives 0.
    if (int(files_.size()) >= kMaxFiles) return 0;
    std::string path = DefinitionPath(file, common);
    std::ifstream in(path);
    if (path.empty() || !in) return -1;
    auto loaded = std::make_unique<TextFile>();
    loaded->key = ((common ? "COM_" : "") + file).substr(0, 255);
    loaded->entries.reserve(50);
    std::string line;
    // Read once for the whole file; passing 0 would look up the setting again for each line.
    const int page = DefinitionCodePage();
    while (ReadLine(in, &line, kTextLine)) {
        TextEntry entry;
        // The first entry of an id wins.
        if (ParseTextLine(line, &entry, page) && !loaded->Find(entry.id))
            loaded->entries.push_back(std::move(entry));
    }
    files_.push_back(std::move(loaded));
    return 1;
}

// The status is 1 for a hit, 0 for a full cache, -1 for a file that cannot be opened and -2 for an
// unknown id. An empty text with status 1 is a valid entry.
std::string TextResources::Lookup(const std::string &id, const std::string &file, int *status,
                                  bool common) {
    int loaded = LoadFile(file, common);
    int s = 1;
    std::string text;
    if (loaded == 0) {
        s = 0;
        text = Fill("Unable to load file: %s", {file});
    } else if (loaded < 0) {
        s = -1;
        text = Fill("Unable to open file: %s", {file});
    } else if (const TextEntry *e = FindFile(file, common)->Find(id)) {
        text = e->text;
    } else {
        s = -2;
        text = Fill("Unable to Find Id %s in File: %s", {id, file});
    }
    if (status) *status = s;
    return text.substr(0, kEntryText);
}

std::vector<std::string> TextResources::Conversions(const std::string &text) {
    // Each element is the whole rest of the text behind its "%", so "%d of %s" gives "d of %s" and
    // "s". A "%" behind a backslash or at the very end does not count.
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && (i == 0 || text[i - 1] != '\\')) out.push_back(text.substr(i + 1));
    return out;
}

bool TextResources::FormatMatches(const std::string &text, const std::string &types) {
    std::vector<std::string> conversions = Conversions(text);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < types.size()) {
        size_t start = types.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        size_t end = types.find(' ', start);
        // The last word has no blank behind it; npos as the count then takes the rest of the
        // string.
        words.push_back(types.substr(start, end == std::string::npos ? end : end - start));
        i = end == std::string::npos ? types.size() : end;
    }
    if (conversions.size() > 10 || words.size() > 10 || conversions.size() != words.size())
        return false;
    // Each word must be the start of the conversion in the same position, so "l" accepts "%ld" but
    // "d" does not.
    for (size_t k = 0; k < words.size(); ++k)
        if (conversions[k].compare(0, words[k].size(), words[k]) != 0) return false;
    return true;
}

std::string TextResources::GetText(const std::string &id, const std::string &file,
                                   const std::string &types, int *status) {
    int s = 0;
    std::string text = Lookup(id, file, &s, false);
    // Anything but a hit leads to the common copy. It overwrites both text and status, so if both
    // fail the notice and status are those of the common copy.
    if (s != 1) text = Lookup(id, file, &s, true);
    // Keeps wrong arguments from reaching a text. The status stays 1, so callers treat the notice
    // as a found text.
    if (s == 1 && !FormatMatches(text, types)) {
        text = "Format of message: " + id + " in File: " + file + ", Inconsistent with: \"" +
               types + "\"";
    }
    if (status) *status = s;
    return ExpandLineBreaks(text);
}

std::string TextResources::GetControlText(const std::string &dialog, const std::string &control,
                                          const std::string &item, const std::string &types) {
    int s = 0;
    std::string first = GetText(dialog + "." + control + "." + item, "window.dat", types, &s);
    // An empty text of the dialog counts as not set, and the global one is used instead.
    if (s == 1 && !first.empty()) return first;
    int g = 0;
    std::string global = GetText("global." + control + "." + item, "window.dat", types, &g);
    if (g == 1) return global;
    // Without a global entry the first result stands: the dialog's empty text or the notice naming
    // its id.
    return first;
}

std::string TextResources::GetWindowText(const std::string &dialog, const std::string &key,
                                         const std::string &types) {
    int s = 0;
    std::string first = GetText(dialog + "." + key, "window.dat", types, &s);
    // Unlike for controls, an empty window text is a valid answer and ends the search.
    if (s == 1) return first;
    int g = 0;
    std::string global = GetText("global." + key, "window.dat", types, &g);
    return g == 1 ? global : first;
}

std::string TextResources::GetStatusText(const std::string &id, const std::string &types) {
    // No status is passed on, so a caller can recognise a failure only by the text.
    return GetText(id, "statusbr.dat", types, nullptr);
}

std::string TextResources::GetStandardMessage() { return GetStatusText("STANDARD_MESSAGE", ""); }

// On failure only the text of entry is set, to a notice; its other fields keep what the caller had
// in them.
bool TextResources::FindMessage(const std::string &id, MessageEntry *entry,
                                const std::string &file, bool common) const {
    std::ifstream in(DefinitionPath(file, common));
    if (!in) {
        entry->text = "Unable to Find File: " + file;
        return false;
    }
    std::string line;
    const int page = DefinitionCodePage();
    while (ReadLine(in, &line, kMessageLine)) {
        MessageEntry e;
        // The first line with the id wins, and reading stops there.
        if (ParseMessageLine(line, &e, page) && e.id == id) {
            e.text = ExpandLineBreaks(e.text);
            *entry = e;
            return true;
        }
    }
    entry->text = "Unable to Find Id: " + id + " in File: " + file;
    return false;
}

// Passes the lines on as raw bytes, without the length limits and code page conversion of the
// definition files.
bool TextResources::ReadLinesInto(const std::string &path,
                                  const std::function<void(const std::string &)> &sink,
                                  UiWindow *window) {
    std::ifstream in(path);
    if (!in) {
        // Unlike the lookups, a failed open is shown to the user in a box.
        ShowMessage(window, "SaveDefCanNotOpenFile", "s", {path});
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A last line without a line end gets one too. A null sink just lets the file be read
        // through.
        if (sink) sink(line + "\n");
    }
    return true;
}
