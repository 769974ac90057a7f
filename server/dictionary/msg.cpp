// Message and text tables: language lists from the main configuration, language files loaded
// on first selection, lookups into single process-wide result buffers.
#include "server/dictionary/msg.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"

namespace {

// Turns a section with a number or key into output text in the language selected in COMM. MSG_Open
// and GTX_Open only list the languages; MSG_Get and GTX_Get choose one and load its file, after
// which MSG_Text and GTX_Text look up in its set. A selection points into its table's arena, so
// closing that table clears the selection too. Messages and texts share the helpers but have
// separate tables, selections and buffers.
constexpr const char *MESSAGE_SECTION = "Messages";
constexpr const char *TEXT_SECTION = "Texts";

// Only MSG_Text writes here, which is what lets it return an earlier result without a new lookup.
char messageBuffer[MSG_TEXT_SIZE];
char textBuffer[GTX_TEXT_SIZE];

// The language code of a configuration key: its first three characters.
void languageCode(const char *key, char code[4]) {
    std::snprintf(code, 4, "%.3s", key != nullptr ? key : "");
}

int openTable(LanguageTextTable *table, const char *section) {
    if (table == nullptr) return MSG_E_TABLE;
    if (table->loaded) return 0;
    table->entries = nullptr;
    table->arena = MEM_BlkInit();
    if (table->arena == nullptr) return MSG_E_MEMORY;

    ParamList list;
    list.section = section;
    if (PAR_GetList(COMM.config_set, &list) != 0) {
        PAR_FreeList(&list);
        MEM_BlkFree(&table->arena);
        return MSG_E_SECTION;
    }
    // Appending at the tail keeps the order of the list, which matters because selectLanguage
    // falls back to the first entry.
    LanguageEntry **tail = &table->entries;
    for (ParamEntry *e = list.first; e != nullptr; e = e->next) {
        auto *entry =
            static_cast<LanguageEntry *>(MEM_BlkAddr(table->arena, sizeof(LanguageEntry)));
        if (entry == nullptr) {
            PAR_FreeList(&list);
            // The entries made so far lie in the arena about to be freed, so the list is emptied;
            // loaded is still 0 and a later call starts afresh.
            table->entries = nullptr;
            MEM_BlkFree(&table->arena);
            return MSG_E_MEMORY;
        }
        entry->next = nullptr;
        entry->set = 0;
        languageCode(e->name, entry->code);
        *tail = entry;
        tail = &entry->next;
    }
    PAR_FreeList(&list);
    table->loaded = 1;
    return 0;
}

int closeTable(LanguageTextTable *table, LanguageEntry **selected) {
    if (table == nullptr) return 0;
    // The sets are released while the entries can still be read, since their numbers are stored in
    // the arena freed below.
    for (LanguageEntry *e = table->entries; e != nullptr; e = e->next)
        if (e->set > 0) PAR_FreeMem(e->set);
    table->entries = nullptr;
    MEM_BlkFree(&table->arena);
    table->loaded = 0;
    *selected = nullptr;
    return 0;
}

// Selects the entry of code (or the first) and loads its file when it is not loaded yet.
void selectLanguage(LanguageTextTable *table, LanguageEntry **selected, const char *section,
                    const char *code) {
    // Starting from the first entry makes it the answer for an unknown or empty code; it is null
    // when the table has no entries.
    LanguageEntry *entry = table->entries;
    if (code != nullptr && code[0] != '\0') {
        for (LanguageEntry *e = table->entries; e != nullptr; e = e->next) {
            if (STR_CmpNoCase(e->code, code) == 0) {
                entry = e;
                break;
            }
        }
    }
    *selected = entry;
    // The selection has already changed here, even if no file can be loaded. Lookups then see set
    // 0: MSG_Text gives an empty text and GTX_Text falls back to the key.
    if (entry == nullptr || entry->set > 0) return;
    const char *path = PAR_GetString(COMM.config_set, section, entry->code);
    if (path[0] == '\0') return;
    int set = PAR_ReadFile(path, 0);
    if (set > 0) entry->set = set; // a file that cannot be read is tried again next time
}

// Converts text for output into buffer (size bytes, terminator included).
const char *output(const char *text, size_t length, char *buffer, int size) {
    int room = size;
    TRL_IsoText(text, static_cast<int>(length), buffer, &room);
    return buffer;
}

} // namespace

int MSG_Open(LanguageTextTable *table) {
    return openTable(table, MESSAGE_SECTION);
}

int GTX_Open(LanguageTextTable *table) {
    return openTable(table, TEXT_SECTION);
}

int MSG_Close(LanguageTextTable *table) {
    LanguageEntry *unused = nullptr;
    // The shared selection is cleared only together with the shared table; for another table the
    // clearing goes to a dummy.
    return closeTable(table, table == &COMM.message_table ? &COMM.message_language : &unused);
}

int GTX_Close(LanguageTextTable *table) {
    LanguageEntry *unused = nullptr;
    return closeTable(table, table == &COMM.text_table ? &COMM.text_language : &unused);
}

int MSG_Get(const char *code) {
    selectLanguage(&COMM.message_table, &COMM.message_language, MESSAGE_SECTION, code);
    return 0;
}

int GTX_Get(const char *code) {
    selectLanguage(&COMM.text_table, &COMM.text_language, TEXT_SECTION, code);
    return 0;
}

const char *MSG_Text(const char *section, int number) {
    // The text looked up last stays in the buffer: a run of header-only replies asks for the
    // same message again and again. It is valid while the language, its set and every set
    // stay unchanged (PAR_Changes).
    static struct {
        const LanguageEntry *language = nullptr;
        ParamSet set = 0;
        char section[32] = "";
        int number = 0;
        uint64_t changes = 0;
    } last;
    const LanguageEntry *language = COMM.message_language;
    // last.language is only compared, never followed, so it may still hold the address of an entry
    // whose table has been closed.
    if (language != nullptr && language->set > 0 && last.language == language &&
        last.set == language->set && last.number == number && last.changes == PAR_Changes() &&
        section != nullptr && std::strcmp(last.section, section) == 0)
        return messageBuffer;
    // Forgotten before the buffer changes; otherwise an early return below would leave the emptied
    // buffer to pass for the earlier text.
    last.language = nullptr;
    messageBuffer[0] = '\0';
    if (language == nullptr || language->set <= 0) return messageBuffer;
    // The key "%04lld" of the number's magnitude, built by hand: every header-only reply
    // looks its message up.
    char digits[24];
    // Negating as unsigned also covers the lowest int, whose magnitude does not fit an int:
    // -2147483648 gives 2147483648.
    unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                              : static_cast<unsigned long long>(number);
    size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr -
                                   digits);
    char key[24];
    // 7 has one digit and gets three zeros, so its key is 0007; -237 gives 0237, and 12345 needs
    // no padding.
    size_t pad = n < 4 ? 4 - n : 0;
    std::memset(key, '0', pad);
    std::memcpy(key + pad, digits, n);
    key[pad + n] = '\0';
    const char *text = PAR_GetString(language->set, section, key);
    output(text, std::strlen(text), messageBuffer, MSG_TEXT_SIZE);
    // A null section or one of more than 31 characters does not fit into last, so its messages are
    // looked up afresh each time.
    if (section != nullptr && std::strlen(section) < sizeof last.section) {
        last.language = language;
        last.set = language->set;
        std::strcpy(last.section, section);
        last.number = number;
        last.changes = PAR_Changes();
    }
    return messageBuffer;
}

const char *GTX_Text(const char *section, const char *key) {
    if (key == nullptr) {
        textBuffer[0] = '\0';
        return textBuffer;
    }
    // The result here is the caller's own pointer, not the buffer, so it lives only as long as the
    // key does.
    if (key[0] == '\n') return key;
    const char *text = key;
    const LanguageEntry *language = COMM.text_language;
    if (language != nullptr && language->set > 0) {
        const char *value = PAR_GetString(language->set, section, key);
        // An empty value counts as no translation, and the key stays.
        if (value[0] != '\0') text = value;
    }
    // An untranslated key passes through here too, so a key that begins with a quote is unquoted
    // in the same way.
    if (text[0] != '\'') return output(text, std::strlen(text), textBuffer, GTX_TEXT_SIZE);

    // Quoted: up to the next single quote that is not doubled; '' stands for one quote.
    char unquoted[GTX_QUOTED_MAX + 1];
    size_t n = 0;
    // The value 'a, ''b'' ' yields a, 'b' with its trailing blank. Without a closing quote the
    // copy runs to the end of the text or to 200 characters, a doubled quote counting as one.
    for (const char *p = text + 1; *p != '\0' && n < GTX_QUOTED_MAX; ++p) {
        if (*p == '\'') {
            if (p[1] != '\'') break;
            ++p;
        }
        unquoted[n++] = *p;
    }
    unquoted[n] = '\0';
    return output(unquoted, n, textBuffer, GTX_TEXT_SIZE);
}

char *GTX_GetLanguage(char *code) {
    if (code == nullptr) return nullptr;
    // Before any selection the first listed language is reported, whether or not its file is
    // loaded.
    const LanguageEntry *language =
        COMM.text_language != nullptr ? COMM.text_language : COMM.text_table.entries;
    std::snprintf(code, 4, "%s", language != nullptr ? language->code : "");
    return code;
}

int UTL_SublibName(TextSlice *slice, const char *list) {
    if (slice == nullptr) return 0;
    // This is the answer when nothing matches: the start of the list with length 0.
    slice->text = list;
    slice->length = 0;
    const LanguageEntry *lang = COMM.text_language;
    if (lang == nullptr || lang->code[0] == '\0' || list == nullptr) return 0;
    const char *p = list;
    // For language GER and the list "ENG=A.LIB, GER = B.LIB" the first pass skips to the comma;
    // the second trims the name to GER and returns B.LIB with length 5.
    while (*p != '\0') {
        while (*p == ' ' || *p == ',')
            ++p;
        if (*p == '\0') break;
        const char *name = p;
        while (*p != '\0' && *p != '=')
            ++p;
        size_t n = static_cast<size_t>(p - name);
        while (n > 0 && name[n - 1] == ' ')
            --n;
        if (n > 55) n = 55;
        // The lengths must agree as well, so neither GE nor GERM matches GER.
        if (n == std::strlen(lang->code) && strncasecmp(name, lang->code, n) == 0) {
            if (*p == '=') ++p;
            while (*p == ' ')
                ++p;
            // Only leading blanks were skipped; blanks before the comma stay part of the slice.
            const char *end = std::strchr(p, ',');
            slice->text = p;
            slice->length = static_cast<uint32_t>(end != nullptr ? end - p : std::strlen(p));
            return 0;
        }
        while (*p != '\0' && *p != ',')
            ++p;
    }
    return 0;
}
