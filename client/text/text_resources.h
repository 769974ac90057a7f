// The texts a client shows, by id, from the definition files of the current language: window.dat
// (captions), statusbr.dat (status line) and any other file of ids and texts, cached; and the
// entries of message.dat, read anew at each call. The program's own copy is asked before the
// common copy; a missing file or id, or a text whose conversions do not fit what the caller
// passes, gives a notice in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// One argument of a message: a text or a number, checked against the text's conversions.
struct MessageArg {
    enum Kind { Text, Number } kind;
    std::string text;
    long long number = 0;
    MessageArg(const char *t) : kind(Text), text(t ? t : "") {}
    MessageArg(const std::string &t) : kind(Text), text(t) {}
    MessageArg(int n) : kind(Number), number(n) {}
    MessageArg(long n) : kind(Number), number(n) {}
    MessageArg(long long n) : kind(Number), number(n) {}
    MessageArg(unsigned n) : kind(Number), number(n) {}
};
using MessageArgs = std::vector<MessageArg>;

/// One entry of a file of ids and texts.
struct TextEntry {
    std::string id;
    char flag = ' ';
    std::string text;
};

/// One loaded file: its cache key and its entries in file order.
struct TextFile {
    std::string key;
    std::vector<TextEntry> entries;
    const TextEntry *Find(const std::string &id) const;
};

/// One message.dat entry.
struct MessageEntry {
    std::string id, title, buttons;
    char default_button = ' ';
    char icon = ' ';
    std::string text;
};

class TextResources {
public:
    static constexpr int kMaxFiles = 30;
    /// The language of the process's LanguageTable ("eng" without one).
    TextResources();
    virtual ~TextResources() = default;

    /// Stores the code in lower case; true when it differs from the one before (the cache of
    /// the old language's files is dropped).
    bool SetLanguage(const std::string &code);
    const std::string &Language() const { return language_; }
    /// 1 cached or loaded; 0 not cached with 30 files held; -1 when it cannot be opened.
    int LoadFile(const std::string &file, bool common);
    const TextFile *FindFile(const std::string &file, bool common) const;
    /// The entry's text with status 1; else a notice with status 0 (cache full), -1 (no file)
    /// or -2 (no id).
    std::string Lookup(const std::string &id, const std::string &file, int *status, bool common);
    /// Program copy, then common copy; a text whose conversions do not match the types (blank
    /// separated words such as "s d") gives the mismatch notice. "\n" becomes CR LF.
    std::string GetText(const std::string &id, const std::string &file, const std::string &types,
                        int *status);
    /// "dialog.control.item" when found and not empty, else "global.control.item" when found,
    /// else the notice of the first lookup.
    std::string GetControlText(const std::string &dialog, const std::string &control,
                               const std::string &item, const std::string &types);
    /// "dialog.key" when found (even empty), else "global.key" when found, else the notice.
    std::string GetWindowText(const std::string &dialog, const std::string &key,
                              const std::string &types);
    std::string GetStatusText(const std::string &id, const std::string &types);
    std::string GetStandardMessage();
    /// Reads the message file of the program or the common copy; false with the failure text
    /// in entry->text.
    bool FindMessage(const std::string &id, MessageEntry *entry, const std::string &file,
                     bool common) const;
    /// Each line of the file with a newline to the sink; false after the box
    /// "SaveDefCanNotOpenFile" when it cannot be opened.
    bool ReadLinesInto(const std::string &path, const std::function<void(const std::string &)> &sink,
                       class UiWindow *window);

    /// Whether the text's conversions (after each "%" without a backslash before it and not at
    /// the end) begin with the words of types, in order and as many; more than 10 of either is a
    /// mismatch.
    static bool FormatMatches(const std::string &text, const std::string &types);
    /// The text's conversions in order (what FormatMatches compares).
    static std::vector<std::string> Conversions(const std::string &text);

    /// The path of a definition file of the current language (program or common copy, at the
    /// installation root).
    std::string DefinitionPath(const std::string &file, bool common) const;

private:
    std::string language_;
    std::vector<std::unique_ptr<TextFile>> files_;
};

/// The process's text layer (the main frame makes it; null: none, and the message functions
/// make one of their own for the call).
TextResources *CurrentTextResources();
void SetCurrentTextResources(TextResources *resources);

// Readers of single lines, for the files' readers and the fuzz target; false: the line is
// skipped. Fields are converted to UTF-8 from the code page (0: DefinitionCodePage()).
bool ParseTextLine(const std::string &line, TextEntry *entry, int code_page = 0);
bool ParseMessageLine(const std::string &line, MessageEntry *entry, int code_page = 0);
struct ErrorEntry {
    std::string section;
    int number = 0;
    std::string title, text;
};
bool ParseErrorLine(const std::string &line, ErrorEntry *entry, int code_page = 0);

/// The code page of the definition files: [Main] DefinitionCodePage of the common settings,
/// "CP1252" by default; "UTF-8" (or 65001) reads them as they are. An unknown name counts as
/// CP1252.
int DefinitionCodePage();
/// A field of a definition file in UTF-8, at most limit bytes (cut at a character's start); code
/// page 0: DefinitionCodePage().
std::string DefinitionTextToUtf8(const std::string &field, size_t limit, int code_page = 0);
