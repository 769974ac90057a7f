/*
 * Reads dialogs, menus and command names from line-based text files and finds bitmap paths.
 * SplitLine cuts a line into words, EachLine passes them to a handler for the kind of file and
 * puts the line number before its error, and the handlers carry the nesting from line to line. The
 * loaders read and parse their file again on each call, then pick one entry by its id. Both
 * folders are module state without a lock and have to be set before anything is looked up.
 */
#include "client/ui/resources.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string g_folder;
std::string g_program_folder;  // read before g_folder when set

struct StyleName { const char *name; unsigned bit; };
// Names are matched exactly, in capitals; one that is not in this table makes its whole line fail.
constexpr StyleName kStyles[] = {
    {"TABSTOP", UI_TABSTOP}, {"GROUP", UI_GROUP}, {"DEFAULT", UI_DEFAULT},
    {"MULTISELECT", UI_MULTISELECT}, {"EXTENDEDSELECT", UI_EXTENDEDSELECT},
    {"READONLY", UI_READONLY}, {"PASSWORD", UI_PASSWORD}, {"MULTILINE", UI_MULTILINE},
    {"DISABLED", UI_DISABLED}, {"HIDDEN", UI_HIDDEN}, {"UPPERCASE", UI_UPPERCASE},
};

// One line cut into words; a quoted text is one word (quoted = true).
struct Word {
    std::string text;
    bool quoted = false;
};

bool SplitLine(std::string_view line, std::vector<Word> *words, std::string *why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // The carriage return counts as space, so files with CRLF line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Word w;
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A quote and a backslash are the only characters that can be escaped: "a\"b"
                // becomes a"b. A backslash as the last character leaves the loop with closed still
                // false and is reported as an unclosed text.
                if (d == '\\') {
                    if (i >= line.size()) break;
                    d = line[i++];
                    if (d != '"' && d != '\\') {
                        *why = "unknown escape";
                        return false;
                    }
                }
                w.text += d;
                // Checked after each byte, so a text never grows more than one byte past the
                // limit. Unquoted words have no such limit.
                if (w.text.size() > kMaxResourceText) {
                    *why = "text too long";
                    return false;
                }
            }
            if (!closed) {
                *why = "unclosed text";
                return false;
            }
        } else {
            // The first character is neither space nor quote, so the word gets at least one
            // character and the outer loop moves on. A quote ends the word: ITEM"x" is cut into
            // two words.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"')
                w.text += line[i++];
        }
        words->push_back(std::move(w));
    }
    return true;
}

bool Number(const Word &w, int *out) {
    // Five digits at most keep v within 99999, so the sum cannot overflow before the limit is
    // checked. Signs are refused, so there are no negative numbers.
    if (w.quoted || w.text.empty() || w.text.size() > 5) return false;
    int v = 0;
    for (char c : w.text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > kMaxResourceNumber) return false;
    *out = v;
    return true;
}

bool Styles(const std::string &text, unsigned *out) {
    *out = 0;
    size_t start = 0;
    // The <= lets an empty name after a final bar be seen: in "TABSTOP|" start becomes 8, the size
    // of the text, and the empty name found there is refused.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string name = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        bool found = false;
        for (const auto &s : kStyles)
            if (name == s.name) {
                *out |= s.bit;
                found = true;
            }
        if (!found) return false;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

// Fields after the kind word: id x y w h [styles] ["text"].
bool Fields(const std::vector<Word> &w, int *id, int *x, int *y, int *cx, int *cy,
            unsigned *style, std::string *text, std::string *why) {
    if (w.size() < 6 || !Number(w[1], id) || !Number(w[2], x) || !Number(w[3], y) ||
        !Number(w[4], cx) || !Number(w[5], cy)) {
        *why = "expected an id and four numbers";
        return false;
    }
    size_t i = 6;
    *style = 0;
    // An unquoted seventh word can only be styles and a quoted one only the text, so either may be
    // left out. Styles after the text are left over and refused below.
    if (i < w.size() && !w[i].quoted) {
        if (!Styles(w[i].text, style)) {
            *why = "unknown style " + w[i].text;
            return false;
        }
        ++i;
    }
    if (i < w.size() && w[i].quoted) *text = w[i++].text;
    if (i != w.size()) {
        *why = "unexpected words at the end";
        return false;
    }
    return true;
}

template <class Fn>
bool EachLine(std::string_view text, std::string *error, Fn fn) {
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines and comments are counted too, so the number matches what an editor shows.
        ++number;
        std::vector<Word> words;
        std::string why;
        bool ok = SplitLine(line, &words, &why);
        // A comment line has already been through SplitLine, so quotes in it must be closed and
        // escapes valid. A quoted word starting with # is not a comment.
        if (ok && !words.empty() && !(!words[0].quoted && words[0].text[0] == '#')) {
            if (words[0].quoted) {
                why = "a line starts with a text";
                ok = false;
            } else {
                ok = fn(words, &why);
            }
        }
        if (!ok) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string ReadFile(const std::string &path, bool *ok) {
    // Success is taken from the opening, before reading, so an empty file counts as read and gives
    // an empty text.
    std::ifstream in(path, std::ios::binary);
    *ok = bool(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool ParseDialogTemplates(std::string_view text, std::vector<UiDialogTemplate> *out,
                          std::string *error) {
    // Lives across the handler's calls: while it is true, out->back() is the dialog that control
    // lines are added to.
    bool open = false;
    bool ok = EachLine(text, error, [&](const std::vector<Word> &w, std::string *why) {
        const std::string &head = w[0].text;
        if (head == "DIALOG") {
            if (open) {
                *why = "DIALOG inside a dialog";
                return false;
            }
            UiDialogTemplate t;
            if (!Fields(w, &t.id, &t.x, &t.y, &t.w, &t.h, &t.style, &t.title, why)) return false;
            out->push_back(std::move(t));
            open = true;
            return true;
        }
        if (head == "END") {
            if (!open || w.size() != 1) {
                *why = "END without a dialog";
                return false;
            }
            open = false;
            return true;
        }
        UiKind kind;
        // The order of the UiKind values matters here: those before Static are refused as
        // controls. The kind is compared only after the name was found, since it has no value
        // until then.
        if (!open || !UiKindFromName(head, &kind) || kind < UiKind::Static) {
            *why = open ? "unknown control kind " + head : "control outside a dialog";
            return false;
        }
        if (out->back().items.size() >= size_t(kMaxTemplateItems)) {
            *why = "too many controls";
            return false;
        }
        UiTemplateItem item;
        item.kind = kind;
        if (!Fields(w, &item.id, &item.x, &item.y, &item.w, &item.h, &item.style, &item.text, why))
            return false;
        out->back().items.push_back(std::move(item));
        return true;
    });
    // Only a dialog cut off by the end of the text is removed again. After an error in a line the
    // half-read dialog stays in out, so the list is meant for use only on true.
    if (ok && open) {
        if (error) *error = "dialog without END";
        out->pop_back();
        return false;
    }
    return ok;
}

bool ParseMenus(std::string_view text, std::map<int, UiMenu> *out, std::string *error) {
    // The pointers stay valid as more is added: a std::map does not move its elements, and each
    // popup is a heap object held by a shared_ptr, so a growing items vector does not move it
    // either.
    std::vector<UiMenu *> open;  // the menu and its open popups, innermost last
    bool ok = EachLine(text, error, [&](const std::vector<Word> &w, std::string *why) {
        const std::string &head = w[0].text;
        if (head == "MENU") {
            int id;
            if (!open.empty() || w.size() != 2 || !Number(w[1], &id)) {
                *why = "expected MENU <id> outside a menu";
                return false;
            }
            (*out)[id] = UiMenu{};
            // An id used twice starts again from an empty menu, so the later definition replaces
            // the earlier one.
            open.push_back(&(*out)[id]);
            return true;
        }
        if (open.empty()) {
            *why = head + " outside a menu";
            return false;
        }
        // Runs before END is looked at, so a menu with 15 popups open inside it is the deepest
        // that can still be closed.
        if (open.size() > 16) {
            *why = "popups nested too deep";
            return false;
        }
        UiMenu::Item item;
        // Closes the innermost popup, or the menu itself when no popup is open; after that only
        // MENU is accepted.
        if (head == "END" && w.size() == 1) {
            open.pop_back();
            return true;
        }
        if (head == "SEPARATOR" && w.size() == 1) {
            item.flags = MF_SEPARATOR;
        } else if (head == "POPUP" && w.size() == 2 && w[1].quoted) {
            item.flags = MF_POPUP;
            item.text = w[1].text;
            item.popup = std::make_shared<UiMenu>();
        } else if (head == "ITEM" && (w.size() == 3 || w.size() == 4) && Number(w[1], &item.id) &&
                   w[2].quoted) {
            item.text = w[2].text;
            if (w.size() == 4) {
                if (w[3].text == "GRAYED") item.flags = MF_GRAYED;
                else if (w[3].text == "CHECKED") item.flags = MF_CHECKED;
                else {
                    *why = "unknown item flag " + w[3].text;
                    return false;
                }
            }
        } else {
            *why = "unknown menu line " + head;
            return false;
        }
        if (open.back()->items.size() >= size_t(kMaxTemplateItems)) {
            *why = "too many items";
            return false;
        }
        // The item is copied, but the copy shares its popup, so the pointer pushed next leads to
        // the same menu that the stored item holds.
        open.back()->items.push_back(item);
        if (item.popup) open.push_back(item.popup.get());
        return true;
    });
    // Unlike an unfinished dialog, an unfinished menu is left in the map.
    if (ok && !open.empty()) {
        if (error) *error = "menu without END";
        return false;
    }
    return ok;
}

bool ParseStringTable(std::string_view text, std::map<int, std::string> *out, std::string *error) {
    return EachLine(text, error, [&](const std::vector<Word> &w, std::string *why) {
        int id;
        // The id must be the first word and the name a single unquoted one, such as "120 Refresh".
        // A repeated id takes the last name.
        if (w.size() != 2 || !Number(w[0], &id) || w[1].quoted) {
            *why = "expected <command id> <command name>";
            return false;
        }
        (*out)[id] = w[1].text;
        return true;
    });
}

void SetResourceFolder(const std::string &folder) { g_folder = folder; }
const std::string &ResourceFolder() { return g_folder; }
void SetProgramResourceFolder(const std::string &folder) { g_program_folder = folder; }
const std::string &ProgramResourceFolder() { return g_program_folder; }

namespace {

// The folders a resource is looked for in: the program's first, then the common one.
std::vector<std::string> ResourceFolders() {
    std::vector<std::string> folders;
    if (!g_program_folder.empty()) folders.push_back(g_program_folder);
    folders.push_back(g_folder);
    return folders;
}

bool FileExists(const std::string &path) { return std::ifstream(path).good(); }

}  // namespace

bool LoadDialogTemplate(int id, UiDialogTemplate *out) {
    std::string tried;
    for (const std::string &folder : ResourceFolders()) {
        std::string path = folder + "/dialogs.txt";
        // A program's folder need not have every file.
        if (folder == g_program_folder && !FileExists(path)) continue;
        bool ok;
        std::string text = ReadFile(path, &ok);
        std::vector<UiDialogTemplate> all;
        std::string error;
        // A file that is there but broken ends the search: the common folder is not tried in its
        // place.
        if (!ok || !ParseDialogTemplates(text, &all, &error)) {
            std::fprintf(stderr, "ui: %s: %s\n", path.c_str(), ok ? error.c_str() : "cannot be read");
            return false;
        }
        // The first dialog with the id wins, whereas a repeated menu id keeps the last one.
        for (auto &t : all)
            if (t.id == id) {
                *out = std::move(t);
                return true;
            }
        tried += (tried.empty() ? "" : ", ") + path;
    }
    std::fprintf(stderr, "ui: no dialog %d in %s\n", id, tried.c_str());
    return false;
}

bool LoadMenu(int id, UiMenu *out) {
    for (const std::string &folder : ResourceFolders()) {
        std::string path = folder + "/menus.txt";
        if (folder == g_program_folder && !FileExists(path)) continue;
        bool ok;
        std::string text = ReadFile(path, &ok);
        std::map<int, UiMenu> all;
        std::string error;
        if (!ok || !ParseMenus(text, &all, &error)) {
            std::fprintf(stderr, "ui: %s: %s\n", path.c_str(), ok ? error.c_str() : "cannot be read");
            return false;
        }
        auto it = all.find(id);
        // An id the program's own menus lack is looked for in the common folder. If no folder has
        // it, the result is false without a message, unlike a missing dialog.
        if (it == all.end()) continue;
        *out = std::move(it->second);
        return true;
    }
    return false;
}

std::string CommandName(int id) {
    for (const std::string &folder : ResourceFolders()) {
        bool ok;
        std::string text = ReadFile(folder + "/strings.txt", &ok);
        std::map<int, std::string> table;
        // A file that is missing or does not parse is passed over silently, and the next folder is
        // tried; the caller sees at most an empty name.
        if (!ok || !ParseStringTable(text, &table, nullptr)) continue;
        auto it = table.find(id);
        if (it != table.end()) return it->second;
    }
    return "";
}

std::string BitmapPath(int id) {
    std::string name = "/bitmaps/" + std::to_string(id) + ".png";
    if (!g_program_folder.empty() && FileExists(g_program_folder + name)) return g_program_folder + name;
    // The common path is returned without a check, so the file need not exist: id 12 gives
    // "/bitmaps/12.png" below that folder either way.
    return g_folder + name;
}
