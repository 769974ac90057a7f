/*
 * Keeps the frame's commands in one table, with the name, number, menu text, key, hint and toolbar
 * picture of each, and builds the menus, accelerators, toolbar and customisation lists from it.
 * Populate fills the table from a menu or a fixed set, looking each text up in the definition
 * files, where a copy at the data root goes before the installation's. The toolbar layout and the
 * list of buttons not in use hold indexes into the entries, so entries must not be moved or erased
 * once added. BuildToolBar needs a populated table; the customisation moves then change list rows,
 * toolbar and layout together. SaveTable writes keys or layout back and drops the cached file, so
 * that the next lookup sees the new one.
 */
#include "client/frame/command_table.h"
#include "client/core/fields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/command_toolbar.h"
#include "client/text/messages.h"
#include "client/ui/painter.h"
#include "client/ui/resources.h"

namespace {

// Any value but 0 means no toolbar: AddCommand then places no buttons and Populate skips the
// layout. It has to be set before Populate to have that effect.
int g_keyboard_mode = 0;
CommandBitmapIdSource g_bitmap_source;
// Not owned. The table's destructor clears it when it points to that table, so it does not outlive
// the object.
ACommandTable *g_table = nullptr;

// Indexed by the text kind (0 to 3), as is kHeaders below; the two arrays must keep the same
// order.
constexpr const char *kFiles[] = {"menu.dat", "accel.dat", "toolbar.dat", "hint.dat"};
constexpr const char *kHeaders[] = {"menu.hdr", "accel.hdr", "toolbar.hdr", "hint.hdr"};
constexpr size_t kLineName = 40;  // columns 1-40; column 41 a blank; the text from 42

// The index here is the value of bitmap_type_: three sizes, and within each size no text, text
// below, text at the right. Index 4, for example, is normal size with the text below. The order
// and the count of nine are relied on by ReadBitmapType.
const char *const kBitmapTypes[] = {
    "SmallWithoutText",  "SmallWithTextBottom",  "SmallWithTextRight",
    "NormalWithoutText", "NormalWithTextBottom", "NormalWithTextRight",
    "LargeWithoutText",  "LargeWithTextBottom",  "LargeWithTextRight",
};

bool SameIgnoringCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string WithoutAmpersands(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
}

// Turns the two characters backslash and t, as typed in a definition file, into one tab. A
// backslash before anything else, or at the end of the text, is kept.
std::string Tabs(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 't') {
            out += '\t';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One line of a definition file: the name in columns 1-40, a blank, the text, in the files'
// code page.
std::string DefinitionLine(const std::string &name, const std::string &text) {
    std::string line = name;
    // Pads to 41 bytes so that the text starts in column 42: the name EXIT gets 37 blanks. A name
    // that already fills the columns still gets one blank, so that name and text do not run
    // together.
    if (line.size() < kLineName + 1) line.resize(kLineName + 1, ' ');
    else line += ' ';
    line += text;
    // Three output bytes for each input byte and a few to spare; the resize after the conversion
    // cuts the buffer at its first zero byte.
    std::string out(line.size() * 3 + 4, '\0');
    int n = Utf8ToCodePage(DefinitionCodePage(), line.c_str(), int(line.size()), out.data(),
                           int(out.size()), nullptr, nullptr);
    if (n <= 0) return line;  // UTF-8 files, or a code page the table lacks
    out.resize(strnlen(out.c_str(), out.size()));
    return out;
}

// An empty result means that the root folder is not known. SaveTable refuses to write in that case
// and DataRootFile treats the file as missing.
std::string ProgramTextFolder(int root, const std::string &language) {
    std::string base = GetRootFolder(ProgramNumber(), root);
    return base.empty() ? "" : base + "/tab/" + language;
}

// Creates the path one level at a time: for /a/b it makes /a, then /a/b. The mkdir results are
// ignored because existing levels fail too; the stat at the end decides whether the folder is
// there.
bool MakeFolders(const std::string &path) {
    std::string at;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!at.empty()) mkdir(at.c_str(), 0755);
        }
        if (i < path.size()) at += path[i];
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The caller owns the flag, a static in AddCommand, so a message appears once per run however many
// commands meet the same limit.
void LogOnce(bool *logged, const char *what) {
    if (*logged) return;
    *logged = true;
    std::fprintf(stderr, "frame: command table: %s\n", what);
}

// The rows of a list view: the interface's list lines, rewritten where a row comes or goes.
void InsertRow(UiWindow *list, int index, const std::string &text) {
    std::vector<std::string> rows = list->Items();
    int selected = list->Selection();
    index = std::clamp(index, 0, int(rows.size()));
    rows.insert(rows.begin() + index, text);
    list->ClearItems();
    for (const auto &r : rows) list->AddItem(r);
    // The selection stays on the same row, not the same number: with row 2 selected, an insert at
    // 1 moves it to 3. Without a selection nothing is set.
    if (selected >= 0) list->SetSelection(selected >= index ? selected + 1 : selected);
}

// Does not restore the selection, which the rebuild of the rows loses track of; AddButton and
// RemoveButton choose the new one themselves.
bool DeleteRow(UiWindow *list, int index) {
    std::vector<std::string> rows = list->Items();
    if (index < 0 || index >= int(rows.size())) return false;
    rows.erase(rows.begin() + index);
    list->ClearItems();
    for (const auto &r : rows) list->AddItem(r);
    return true;
}

void SetRow(UiWindow *list, int index, const std::string &text) {
    std::vector<std::string> rows = list->Items();
    if (index < 0 || index >= int(rows.size())) return;
    int selected = list->Selection();
    rows[size_t(index)] = text;
    list->ClearItems();
    for (const auto &r : rows) list->AddItem(r);
    list->SetSelection(selected);
}

}  // namespace

void SetFrameKeyboardMode(int mode) { g_keyboard_mode = mode; }
int FrameKeyboardMode() { return g_keyboard_mode; }

void SetCommandBitmapIdSource(CommandBitmapIdSource source) { g_bitmap_source = std::move(source); }
// 0 means the command has no picture. AddCommand then puts it neither on the toolbar nor among the
// available buttons.
int CommandBitmapId(int command_id) {
    if (g_bitmap_source) return g_bitmap_source(command_id);
    return command_id == 32768 ? 20000 : 0;
}

ACommandTable *CurrentCommandTable() { return g_table; }
void SetCurrentCommandTable(ACommandTable *table) { g_table = table; }
const char *CommandTextFile(int kind) { return kind >= 0 && kind <= 3 ? kFiles[kind] : ""; }

// ---- Image lists ----

int CommandImageList::Add(int resource) {
    std::string path = BitmapPath(resource);
    std::ifstream in(path, std::ios::binary);
    unsigned char sig[8] = {};
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!in.read(reinterpret_cast<char *>(sig), 8) || !std::equal(sig, sig + 8, kPng)) return -1;
    files_.push_back(path);
    resources_.push_back(resource);
    return int(files_.size()) - 1;
}

// ---- The table ----

ACommandTable::ACommandTable() {
    // -1 marks an empty slot. This must be done before commands are added, since AddCommand writes
    // to single slots and LoadToolbarLayout recognises the gaps by it.
    positions_.fill(-1);
    ReadBitmapType();
}

ACommandTable::~ACommandTable() {
    if (g_table == this) g_table = nullptr;
}

bool ACommandTable::Populate(const UiMenu *menu) {
    bool filled = menu ? CollectMenuCommands(*menu) : AddProgramSwitchCommands();
    // Has to follow the adding of commands: the layout is worked out from the slots AddCommand has
    // filled.
    if (!FrameKeyboardMode()) LoadToolbarLayout();
    return filled;
}

// Walks the menu depth first. A popup gets an entry of its own with number 0, so that its title
// can be translated; the command list box, the key search and the saving of keys skip entries with
// that number.
bool ACommandTable::CollectMenuCommands(const UiMenu &menu) {
    for (const auto &item : menu.items) {
        if (item.flags & MF_SEPARATOR) continue;
        std::string name = item.text.substr(0, 255);
        if (item.popup) {
            AddCommand(name, 0, "");
            if (!CollectMenuCommands(*item.popup)) return false;
        } else {
            AddCommand(name, item.id, "");
        }
    }
    return true;
}

bool ACommandTable::AddProgramSwitchCommands() {
    static const struct { const char *name; int id; const char *word; } kSwitch[] = {
        {"REGISTRAR", 5002, "Registrar"}, {"CIRCULATION", 5003, "Circulation"},
        {"FARLEND", 5004, "Farlend"},     {"ACQUISITION", 5000, "Acquisition"},
        {"OVERSEER", 5001, "Overseer"},   {"EXIT", 5005, "Exit"},
    };
    TextResources local;
    TextResources &text = CurrentTextResources() ? *CurrentTextResources() : local;
    for (const auto &s : kSwitch) AddCommand(s.name, s.id, text.GetControlText(s.word, "Switch", "Title", ""));
    return true;
}

// Adds one entry and, if it has a picture, files its index under a toolbar position or among the
// available buttons. Commands beyond the table's limit are dropped and long names cut, each with a
// single log line.
void ACommandTable::AddCommand(const std::string &name, int command_id, const std::string &menu_text) {
    static bool full_logged = false, name_logged = false, slot_logged = false;
    if (Count() >= kMaxEntries) {
        LogOnce(&full_logged, "more than 200 commands: the rest are left out");
        return;
    }
    CommandEntry e;
    e.name = name.substr(0, kMaxName);
    if (e.name.size() < name.size()) LogOnce(&name_logged, ("a name beyond 39 bytes is cut: " + name).c_str());
    e.command_id = command_id;
    e.bitmap_id = CommandBitmapId(command_id);
    // The index the entry will have after the push_back at the end; nothing in between may add an
    // entry.
    int index = Count();
    if (e.bitmap_id != 0 && !FrameKeyboardMode()) {
        // A command with no position in the toolbar file counts as -1, which sends it to the
        // available buttons.
        std::string where = LoadText(kToolbarText, e.name).value_or("-1");
        int position = std::atoi(where.c_str());
        if (position >= kPositions) {
            LogOnce(&slot_logged, "a toolbar position beyond 249 is ignored");
        } else if (position >= 0) {
            positions_[size_t(position)] = index;
        } else if (AvailableCount() < kAvailable - 1) {
            // The limit is one below the list's capacity, which leaves room for the separator row
            // that LoadToolbarLayout appends.
            available_.push_back(index);
        }
    }
    e.menu_text = !menu_text.empty() ? menu_text : LoadText(kMenuText, e.name).value_or(e.name);
    // No value means that no key is defined, which is not the same as an empty text:
    // StoreAccelTexts changes just those entries that have a value.
    e.accel_text = LoadText(kAccelText, e.name);
    e.hint_text = LoadText(kHintText, e.name);
    entries_.push_back(std::move(e));
}

// Reads a file once and remembers the result, also when the file is missing. The returned pointer
// leads into data_files_, so use it before another file is loaded or SaveTable drops this one;
// null means there is no such file.
const std::vector<TextEntry> *ACommandTable::DataRootFile(const std::string &file) {
    for (const auto &f : data_files_)
        if (f.file == file) return f.exists ? &f.entries : nullptr;
    TextResources local;
    TextResources &text = CurrentTextResources() ? *CurrentTextResources() : local;
    LoadedFile loaded;
    loaded.file = file;
    std::string folder = ProgramTextFolder(1, text.Language());
    std::ifstream in(folder.empty() ? "" : folder + "/" + file);
    // Taken before the reading, because reaching the end of the file puts the stream in a failed
    // state as well.
    loaded.exists = bool(in);
    std::string line;
    const int page = DefinitionCodePage();
    while (in && std::getline(in, line)) {
        // Files with CR LF line ends leave the CR on the line after getline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TextEntry e;
        if (ParseTextLine(line, &e, page)) {
            bool seen = false;
            for (const auto &x : loaded.entries) seen = seen || x.id == e.id;
            if (!seen) loaded.entries.push_back(std::move(e));  // the first of an id wins
        }
    }
    data_files_.push_back(std::move(loaded));
    return data_files_.back().exists ? &data_files_.back().entries : nullptr;
}

// Tries the data root's copy or, where there is none, the program's text; then a second lookup
// with the last argument set. A status of 1 means found. What follows a failure depends on the
// kind: a menu text falls back to the name, a key to no value, a hint to the notice.
std::optional<std::string> ACommandTable::LoadText(int kind, const std::string &name) {
    if (name.empty() || kind < 0 || kind > 3) return std::nullopt;
    const std::string file = kFiles[kind];
    TextResources local;
    TextResources &text = CurrentTextResources() ? *CurrentTextResources() : local;
    int status = 0;
    std::string found;
    // The program's copy the table writes lies at the data root: where it exists, it stands
    // for the installation's.
    if (const std::vector<TextEntry> *written = DataRootFile(file)) {
        for (const auto &e : *written)
            if (e.id == name) return Tabs(e.text);
        found = "Unable to Find Id " + name + " in File: " + file;
    } else {
        found = text.Lookup(name, file, &status, false);
        if (status == 1) return Tabs(found);
    }
    // Toolbar positions skip the second lookup; a command not found here is simply not on the
    // toolbar.
    if (kind == kToolbarText) return std::string("-1");
    found = text.Lookup(name, file, &status, true);
    if (status == 1) return Tabs(found);
    if (kind == kMenuText) return name;
    if (kind == kAccelText) return std::nullopt;
    return found;  // the text layer's notice
}

// Prefers the texts held in the table, which SetText may have changed, to those in the files. The
// loop runs on after a match, so of several entries with one name the last counts, whereas
// GetCommandId takes the first. An entry without a value leads to the file lookup.
std::optional<std::string> ACommandTable::FindText(int kind, const std::string &name) {
    if (kind != kMenuText && kind != kAccelText && kind != kHintText) return LoadText(kind, name);
    bool any = false;
    std::optional<std::string> result;
    for (const auto &e : entries_) {
        if (e.name != name) continue;
        any = true;
        result = kind == kMenuText ? std::optional<std::string>(e.menu_text)
                                   : kind == kAccelText ? e.accel_text : e.hint_text;
    }
    if (any && result) return result;
    return LoadText(kind, name);
}

// 0 stands for an unknown name and is also the number of a popup's entry, so the two cannot be
// told apart here.
int ACommandTable::GetCommandId(const std::string &name) const {
    for (const auto &e : entries_)
        if (e.name == name) return e.command_id;
    return 0;
}

std::optional<std::string> ACommandTable::GetCommandName(int command_id) const {
    for (const auto &e : entries_)
        if (e.command_id == command_id) return e.name;
    return std::nullopt;
}

int ACommandTable::GetBitmapId(const std::string &name) const {
    for (const auto &e : entries_)
        if (e.name == name) return e.bitmap_id;
    return 0;
}

std::optional<std::string> ACommandTable::FindNameByMenuText(const std::string &menu_text) const {
    for (const auto &e : entries_)
        if (e.menu_text == menu_text) return e.name;
    return std::nullopt;
}

std::string ACommandTable::GetHintByMenuText(const std::string &menu_text) const {
    for (const auto &e : entries_)
        if (e.menu_text == menu_text) return e.hint_text.value_or("");
    return "";
}

// Replaces the item texts with labels from the table. The source is a menu of the same shape that
// still holds the names, matched by position. Without it, an item's own text serves as the name,
// which works while the menu is untranslated: afterwards that text is the label.
void ACommandTable::TranslateMenu(UiMenu *menu, const UiMenu *source) {
    if (!menu) return;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        UiMenu::Item &item = menu->items[i];
        if (item.flags & MF_SEPARATOR) continue;
        const UiMenu::Item *from = source && i < source->items.size() ? &source->items[i] : nullptr;
        std::string name = (from ? from->text : item.text).substr(0, 255);
        if (item.popup) TranslateMenu(item.popup.get(), from ? from->popup.get() : nullptr);
        std::string label = Utf8ToAnsi(FindText(kMenuText, name).value_or(name).c_str()).substr(0, 1000);
        if (std::optional<std::string> key = FindText(kAccelText, name)) {
            std::string shown;
            AcceleratorTable::KeyTextForDisplay(key->c_str(), &shown);
            // The tab separates the label from the key shown beside it in the menu.
            label += "\t" + shown;
        }
        item.text = label;
    }
}

bool ACommandTable::RegisterAccelerators(AcceleratorTable &table) {
    int taken = 0;
    for (const auto &e : entries_)
        if (e.accel_text) taken += table.AddKey(e.command_id, e.accel_text->c_str(), false);
    // AddKey's results are summed, and the rebuild is done once after the last key, or not at all
    // if the sum stays 0.
    if (taken > 0) table.Rebuild();
    return true;
}

// An index out of range, a missing key or hint and a kind without a text here all give an empty
// string.
std::string ACommandTable::GetText(int kind, int index) const {
    if (index < 0 || index >= Count()) return "";
    const CommandEntry &e = entries_[size_t(index)];
    if (kind == kMenuText) return e.menu_text;
    if (kind == kAccelText) return e.accel_text.value_or("");
    if (kind == kHintText) return e.hint_text.value_or("");
    return "";
}

// Changes the table in memory; a key reaches the file through SaveTable. Setting a key or hint on
// an entry that had none gives it a value, even when the text is empty.
void ACommandTable::SetText(int kind, int index, const std::string &text) {
    if (index < 0 || index >= Count()) return;
    CommandEntry &e = entries_[size_t(index)];
    if (kind == kMenuText) e.menu_text = text;
    else if (kind == kAccelText) e.accel_text = text;
    else if (kind == kHintText) e.hint_text = text;
}

// Appends the rows and records in list_data_ which entry each row stands for: if entry 0 is a
// popup and 1 and 2 are commands, rows 0 and 1 map to 1 and 2. The map starts from row 0, so the
// list must be empty on entry. With a null list just the map is built.
bool ACommandTable::FillCommandListBox(UiWindow *list) const {
    std::vector<int> &data = list_data_;
    data.clear();
    for (int i = 0; i < Count(); ++i) {
        const CommandEntry &e = entries_[size_t(i)];
        if (e.command_id == 0) continue;
        std::string text = WithoutAmpersands(Utf8ToAnsi(e.menu_text.c_str()));
        if (SameIgnoringCase(text, "Temp")) continue;
        if (list) list->AddItem(text);
        data.push_back(i);
    }
    return true;
}

// The stored key is converted to ANSI before the comparison, so key_text must be in that form too.
// Returns the index of the first match, or -1.
int ACommandTable::FindByAccelText(const std::string &key_text) const {
    for (int i = 0; i < Count(); ++i) {
        const CommandEntry &e = entries_[size_t(i)];
        if (e.command_id && e.accel_text && SameIgnoringCase(Utf8ToAnsi(e.accel_text->c_str()), key_text))
            return i;
    }
    return -1;
}

// Adds one text per entry, with an empty one where there is no key, so that the positions match
// what StoreAccelTexts expects. The vector is not cleared first.
void ACommandTable::CollectAccelTexts(std::vector<std::string> *texts) const {
    for (const auto &e : entries_) texts->push_back(e.accel_text.value_or(""));
}

void ACommandTable::StoreAccelTexts(const std::vector<std::string> &texts) {
    // An entry without a key stays without one, so the empty text collected for it does not turn
    // into a key.
    for (size_t i = 0; i < entries_.size() && i < texts.size(); ++i)
        if (entries_[i].accel_text) entries_[i].accel_text = texts[i];
}

// Writes the keys or the toolbar layout to the data root: the header, then a line per element.
// Other kinds are refused. Failures to open or write are shown in a message and return false.
bool ACommandTable::SaveTable(int kind) {
    if (kind != kAccelText && kind != kToolbarText) return false;
    const std::string file = kFiles[kind];
    UiWindow *main = CurrentUi() ? CurrentUi()->MainWindow() : nullptr;
    TextResources local;
    TextResources &text = CurrentTextResources() ? *CurrentTextResources() : local;
    std::string folder = ProgramTextFolder(1, text.Language());
    if (folder.empty() || !MakeFolders(folder)) {
        ShowMessage(main, "SaveDefCanNotOpenFile", "s", {file});
        return false;
    }
    std::string target = folder + "/" + file;
    // The old file: the data root's copy, else the installation's.
    std::string old = target;
    if (access(old.c_str(), R_OK) != 0) old = text.DefinitionPath(file, false);
    std::vector<std::string> old_lines;
    // The old lines must be read before the rename replaces the file; they are kept as raw bytes
    // and go back out without conversion.
    if (kind == kAccelText) {
        std::ifstream in(old);
        std::string line;
        while (in && std::getline(in, line)) old_lines.push_back(line);
    }
    // Written under a temporary name in the same folder and renamed over the old file once
    // complete, so that a failure leaves the old file as it was.
    std::string temp = target + ".new" + std::to_string(getpid());
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        ShowMessage(main, "SaveDefCanNotOpenFile", "s", {file});
        return false;
    }
    std::string header = GetRootFolder(ProgramNumber(), 4) + "/Hdr/" + kHeaders[kind];
    bool header_ok = text.ReadLinesInto(header, [&](const std::string &l) { out << l; }, main);
    // Closes the stream first, then removes the unfinished temporary file; the target has not been
    // touched at any point where this is called.
    auto fail = [&](const char *message) {
        out.close();
        std::remove(temp.c_str());
        ShowMessage(main, message, "s", {file});
        return false;
    };
    if (!header_ok) return fail("SaveDefCanNotWriteFile");
    out << "\n";
    if (kind == kToolbarText) {
        for (int p = 0; p < button_count_ && p < kPositions; ++p) {
            int e = positions_[size_t(p)];
            // Separators are not written. Loading turns the gap back into one: a button at 0, a
            // separator at 1 and a button at 2 are saved as positions 0 and 2, and
            // LoadToolbarLayout fills slot 1.
            if (e < 0 || e == kSeparator || e >= Count()) continue;
            out << DefinitionLine(entries_[size_t(e)].name, std::to_string(p)) << "\n";
        }
    } else {
        for (const auto &e : entries_)
            if (e.command_id && e.accel_text && !e.accel_text->empty())
                out << DefinitionLine(e.name, *e.accel_text) << "\n";
        // The keys of commands this program does not know survive; comments come from the
        // header.
        for (const auto &raw : old_lines) {
            std::string line = TrimmedBothEnds(raw, " \t\r\n");
            if (line.empty() || line[0] == '!') continue;
            std::string name = line.substr(0, std::min(line.size(), kLineName));
            name.erase(name.find_last_not_of(' ') + 1);
            bool known = false;
            // A known command is left out even if its key is now empty, so a key the user has
            // cleared does not come back from the old file.
            for (const auto &e : entries_) known = known || (e.command_id && e.name == name);
            if (!known) out << line << "\n";
        }
    }
    out.flush();
    // Buffered data may fail to reach the disk as late as the flush or the close, so both are
    // checked before the rename.
    if (!out) return fail("SaveDefCanNotWriteFile");
    out.close();
    if (!out || std::rename(temp.c_str(), target.c_str()) != 0) return fail("SaveDefCanNotWriteFile");
    // The next lookup reads what was written.
    data_files_.erase(std::remove_if(data_files_.begin(), data_files_.end(),
                                     [&](const LoadedFile &f) { return f.file == file; }),
                      data_files_.end());
    return true;
}

// ---- Layout ----

void ACommandTable::ReadBitmapType() {
    char value[501];
    ReadProgramZadIviSetting("AdjustToolbar", "BitmapType", "NormalWithoutText", value, sizeof value, 0, false);
    // Normal size without text, used when the setting matches none of the names.
    bitmap_type_ = 3;
    for (int i = 0; i < 9; ++i)
        if (SameIgnoringCase(value, kBitmapTypes[i])) bitmap_type_ = i;
}

void ACommandTable::LoadToolbarLayout() {
    int n = std::atoi(LoadText(kToolbarText, "BUTTON_COUNT").value_or("-1").c_str());
    if (n > kPositions) n = kPositions;
    int last = -1;
    for (int p = 0; p < kPositions; ++p)
        if (positions_[size_t(p)] >= 0) last = p;
    // The count covers the highest position in use, whatever the file says: with a count of 4 and
    // buttons at 0 and 5 it becomes 6, and slots 1 to 4 turn into separators. With no count and no
    // buttons, last is -1 and the result is 0.
    button_count_ = n >= last + 1 ? n : last + 1;
    for (int p = 0; p < button_count_; ++p)
        if (positions_[size_t(p)] < 0) positions_[size_t(p)] = kSeparator;
    // This row stays in the list for good: AddButton does not take it out, so any number of
    // separators can be placed.
    if (AvailableCount() < kAvailable) available_.push_back(kSeparator);
}

// Replaces both lists, so pointers handed out earlier no longer hold; BuildToolBar gives the
// toolbar the new ones straight after. A picture that fails to load leaves -1 as the entry's image
// index and does not stop the others.
bool ACommandTable::CreateImageLists() {
    hot_.reset();
    cold_.reset();
    hot_ = std::make_unique<CommandImageList>(PictureSize());
    cold_ = std::make_unique<CommandImageList>(PictureSize());
    for (auto &e : entries_)
        if (e.bitmap_id) e.image_index = LoadCommandImages(e.bitmap_id);
    return true;
}

int ACommandTable::LoadCommandImages(int bitmap_id) {
    // The size picks the block of numbers and the hot picture lies 100 above the cold one: picture
    // 20000 at normal size is 20200 cold and 20300 hot.
    int resource = bitmap_id + (IsSmallBitmaps() ? 0 : IsNormalBitmaps() ? 200 : 400);
    UiApp *app = CurrentUi();
    int hot = -1;
    if (hot_) {
        hot = hot_->Add(resource + 100);
        if (hot < 0) {
            if (app) app->MessageBox(nullptr, "", "Failed to load hot image", UiBoxStyle{});
            return -1;
        }
    }
    if (cold_ && cold_->Add(resource) < 0) {
        if (app) app->MessageBox(nullptr, "", "Failed to load cold image", UiBoxStyle{});
        return -1;
    }
    return hot;
}

// Needs a real entry index; callers rule out separators and numbers beyond the table first.
std::string ACommandTable::ButtonText(int entry) const {
    return WithoutAmpersands(Utf8ToAnsi(entries_[size_t(entry)].menu_text.c_str()));
}

std::string ACommandTable::SeparatorText() const {
    TextResources local;
    TextResources &text = CurrentTextResources() ? *CurrentTextResources() : local;
    return Utf8ToAnsi(text.GetControlText("ToolConfigDlg", "ListItem", "Separator", "").c_str());
}

// Goes over the layout twice: first to find the widest text, since one size serves all buttons,
// then to insert them. Returns false at the first slot or button that fails, leaving those already
// inserted.
bool ACommandTable::BuildToolBar(CommandToolBar *toolbar) {
    if (!toolbar || !CreateImageLists()) return false;
    toolbar->SetImageLists(hot_.get(), cold_.get());
    toolbar->SetSizeMode(bitmap_type_);
    int tw = 0, th = 0;
    if (ShowsButtonText()) {
        const UiPainter &painter = PainterOf(*toolbar);
        for (int p = 0; p < button_count_; ++p) {
            int e = positions_[size_t(p)];
            if (e < 0 || e == kSeparator || e >= Count()) continue;
            tw = std::max(tw, painter.TextWidth(ButtonText(e)));
            th = std::max(th, painter.LineHeight());
        }
    }
    toolbar->SetSizes(tw, th);
    for (int p = 0; p < button_count_; ++p) {
        int e = positions_[size_t(p)];
        if (e < 0) return false;
        if (e == kSeparator) {
            toolbar->InsertSeparator(-1);
            continue;
        }
        if (e >= Count()) return false;
        const CommandEntry &c = entries_[size_t(e)];
        if (!c.bitmap_id || !c.command_id) continue;
        if (!toolbar->InsertButton(c.command_id, c.image_index, -1)) return false;
        // The button was appended just before, so it is the last one.
        if (ShowsButtonText() && !toolbar->SetButtonText(toolbar->ButtonCount() - 1, ButtonText(e))) return false;
    }
    if (!ShowsButtonText()) toolbar->BuildToolTips();
    toolbar->EnableAllButtons();
    // Set once the toolbar is complete, and not owned. While it is null, the customisation moves
    // change the list rows and the layout alone.
    toolbar_ = toolbar;
    return true;
}

// ---- Customisation moves ----

bool ACommandTable::FillButtonList(UiWindow *list, bool available) {
    if (!list) return false;
    int count = available ? AvailableCount() : button_count_;
    for (int i = 0; i < count; ++i) {
        int e = available ? available_[size_t(i)] : positions_[size_t(i)];
        if (e < 0) return false;
        if (e == kSeparator) {
            list->AddItem(SeparatorText());
            continue;
        }
        if (e >= Count() || entries_[size_t(e)].image_index < 0) return false;
        list->AddItem(ButtonText(e));
    }
    return true;
}

// Makes row and button "to" look like element "from" but leaves positions_ alone. SwapButtons
// depends on that: its second call must still read the old layout, or both rows would show the
// same element.
bool ACommandTable::CopyButtonRow(UiWindow *toolbar_list, int from, int to) {
    if (from < 0 || from >= button_count_ || to < 0 || to >= button_count_) return false;
    int e = positions_[size_t(from)];
    if (e < 0) return false;
    if (e == kSeparator) {
        if (toolbar_list) SetRow(toolbar_list, to, SeparatorText());
        if (toolbar_) toolbar_->SetSeparator(to);
        return true;
    }
    if (e >= Count()) return false;
    const CommandEntry &c = entries_[size_t(e)];
    if (toolbar_list) SetRow(toolbar_list, to, ButtonText(e));
    if (toolbar_) {
        toolbar_->SetButton(to, c.command_id, c.image_index);
        if (ShowsButtonText()) toolbar_->SetButtonText(to, ButtonText(e));
    }
    return true;
}

bool ACommandTable::SwapButtons(UiWindow *toolbar_list, int index, int other) {
    if (!CopyButtonRow(toolbar_list, index, other) || !CopyButtonRow(toolbar_list, other, index)) return false;
    // Each row now shows the other's element: the positions follow.
    std::swap(positions_[size_t(index)], positions_[size_t(other)]);
    if (toolbar_list) {
        toolbar_list->SetSelection(other);
        if (CurrentUi()) CurrentUi()->SetFocus(toolbar_list);
    }
    if (toolbar_) toolbar_->EnableAllButtons();
    return true;
}

bool ACommandTable::AddButton(UiWindow *available_list, UiWindow *toolbar_list) {
    if (!available_list || !toolbar_list) return false;
    int row = available_list->Selection();
    if (row < 0 || row >= AvailableCount()) return false;
    // With no row selected in the toolbar list, the button goes to the front.
    int target = std::max(toolbar_list->Selection(), 0);
    int e = available_[size_t(row)];
    if (e < 0) return false;
    if (e == kSeparator) {
        if (target == 0) return false;  // never a separator in front of the first button
        InsertRow(toolbar_list, target, SeparatorText());
        if (toolbar_) toolbar_->InsertSeparator(target);
    } else {
        if (e >= Count()) return false;
        const CommandEntry &c = entries_[size_t(e)];
        InsertRow(toolbar_list, target, ButtonText(e));
        DeleteRow(available_list, row);
        if (toolbar_) {
            toolbar_->InsertButton(c.command_id, c.image_index, target);
            if (ShowsButtonText()) toolbar_->SetButtonText(target, ButtonText(e));
        }
        // A button is in one list at a time, so it leaves the available ones as it joins the
        // toolbar; a separator skips this step.
        RemoveListEntry(row, false);
    }
    InsertListEntry(target, e, true);
    int rows = int(available_list->Items().size());
    // The row that moved up is selected next, or the new last row if the bottom one was taken.
    available_list->SetSelection(row < rows ? row : rows - 1);
    if (toolbar_) toolbar_->EnableAllButtons();
    return true;
}

// The reverse of AddButton. It needs a selection in both lists, since the button is put back in
// front of the selected available row. A separator is just deleted, because its permanent row is
// still in the available list.
bool ACommandTable::RemoveButton(UiWindow *available_list, UiWindow *toolbar_list) {
    if (!available_list || !toolbar_list) return false;
    int target = available_list->Selection();
    int source = toolbar_list->Selection();
    if (target < 0 || source < 0 || source >= button_count_) return false;
    int e = positions_[size_t(source)];
    if (e < 0) return false;
    if (e != kSeparator) {
        if (e >= Count()) return false;
        InsertRow(available_list, target, ButtonText(e));
        InsertListEntry(target, e, false);
    }
    if (!DeleteRow(toolbar_list, source)) return false;
    if (toolbar_) toolbar_->DeleteButton(source);
    RemoveListEntry(source, true);
    int rows = int(toolbar_list->Items().size());
    toolbar_list->SetSelection(source < rows ? source : rows - 1);
    return true;
}

void ACommandTable::RemoveListEntry(int index, bool positions) {
    if (positions) {
        if (index < 0 || index >= button_count_) return;
        // Closes the gap and marks the freed last slot empty, so the slots from button_count_ on
        // remain -1.
        std::copy(positions_.begin() + index + 1, positions_.end(), positions_.begin() + index);
        positions_.back() = -1;
        --button_count_;
    } else if (index >= 0 && index < AvailableCount()) {
        available_.erase(available_.begin() + index);
    }
}

void ACommandTable::InsertListEntry(int index, int entry, bool positions) {
    if (positions) {
        // An index equal to the count appends. A full layout is refused, which also means that the
        // last slot, overwritten by the shift, is an empty one.
        if (index < 0 || index > button_count_ || button_count_ >= kPositions) return;
        // Copies from the end backwards because source and target overlap; a forward copy would
        // repeat the first element through the rest.
        std::copy_backward(positions_.begin() + index, positions_.end() - 1, positions_.end());
        positions_[size_t(index)] = entry;
        ++button_count_;
    } else if (index >= 0 && index <= AvailableCount() && AvailableCount() < kAvailable) {
        available_.insert(available_.begin() + index, entry);
    }
}
