// XINFO: what the system offers, as an `info` XML document without declaration in the reply;
// every closing tag is followed by a line break and number_lines counts the children.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/foundation/str.h"
#include "server/foundation/xmlw.h"
#include "server/records/format_lookup.h"
#include "server/records/linked_retrieval.h"

namespace {

// Answers one information request by building an XML document in the reply. BAT_XGetInfo chooses a
// builder from WHAT=; the builder opens the "info" root, adds elements through child() and leaves
// the root open for the closing XML_DocClose. Pool and file come from COMM, and builders that read
// stored tables or links hold the pool open with OpenPool. number_lines is both the count given to
// the client and the measure for the list limit.
constexpr int32_t LIST_LIMIT = 1000;

// One child element holding a text of the user interface, counted in number_lines.
void child(BatchReply *reply, const char *name, const char *attribute, const char *value,
           const char *text) {
    // Without an attribute the element is opened bare. A null text gives an element without
    // content, which is still counted.
    if (attribute != nullptr)
        XML_TagOpenWithAttributes(&reply->reply, name, attribute, value, nullptr);
    else
        XML_TagOpen(&reply->reply, name);
    if (text != nullptr) XML_TextOut(&reply->reply, text, static_cast<int>(std::strlen(text)));
    XML_TagClose(&reply->reply);
    ++reply->number_lines;
}

// Turns both a missing name and a missing text into "", so callers may pass an optional long name
// unchecked and test only the first character.
const char *text(const char *section, const char *name) {
    const char *t = name != nullptr ? GTX_Text(section, name) : nullptr;
    return t != nullptr ? t : "";
}

const char *formKind(char kind) {
    switch (kind) {
    case 'D': return "display";
    case 'L': return "list";
    case 'P': return "print";
    case 'S': return "sort";
    case 'T': return "table";
    default: return "unknown";
    }
}

// Two null names do not match, so a format that names no file is never taken for one of the
// current file.
bool sameName(const char *a, const char *b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

int formats(BatchReply *reply) {
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    XML_TagOpenWithAttributes(&reply->reply, "info", "what", "FORMATS", "base", pool->name, "file",
                              file->name, nullptr);
    for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr; f = f->next) {
        if (reply->number_lines > LIST_LIMIT) break;
        // A format without a pool name applies to every pool; one with a name must match the
        // current pool.
        if (f->pool != nullptr && f->pool[0] != '\0' && !sameName(f->pool, pool->name)) continue;
        // The format may name the file itself or the file's format_file, so files can share one
        // set of formats.
        if (!sameName(f->file, file->name) && !sameName(f->file, file->format_file)) continue;
        // Forms of kind 'D' are listed only with rec_form 'F' and a layout of 2 or more; the other
        // kinds skip this test.
        if (f->kind == 'D' && (f->rec_form != 'F' || f->layout <= 1)) continue;
        child(reply, formKind(f->kind), "name", f->name, text("Forms", f->long_name));
    }
    return 0;
}

int indexes(BatchParmList *command, BatchReply *reply) {
    std::string type = BAT_Param(command, "TYPE");
    XML_TagOpenWithAttributes(&reply->reply, "info", "what", "INDEXES", "base",
                              COMM.current_pool->name, "file", COMM.current_file->name, nullptr);
    for (ApplDictIndex *i = COMM.current_file->indexes; i != nullptr; i = i->next) {
        if (reply->number_lines > LIST_LIMIT) break;
        if (i->name == nullptr || i->name[0] == '\0') continue;
        // Only these three words filter, compared exactly. An empty or different TYPE= lets every
        // named index through.
        if ((type == "FIND" && !i->find) || (type == "SCAN" && !i->scan) ||
            (type == "DIRECT" && !i->direct))
            continue;
        const char *t = text("Indexes", i->long_name);
        if (t[0] != '\0') {
            child(reply, i->name, nullptr, nullptr, t);
        } else {
            ++reply->number_lines; // an index without text counts, unwritten
        }
    }
    return 0;
}

// The current pool opened for reading, closed again at the end of the branch.
struct OpenPool {
    // Negative means the open failed and nothing is to be closed; zero and above count as open. Do
    // not copy the object, or the pool would be closed twice.
    int rc;
    OpenPool() : rc(BAT_PoolOpen('I', 'Y')) {}
    ~OpenPool() {
        if (rc >= 0) BAT_PoolClose();
    }
};

// The name of a sublibrary in the current language out of its table line.
std::string sublibName(const char *line) {
    // The slice is text with a length, so it is copied by length. The copy also lets callers reuse
    // the line buffer for the next read.
    TextSlice slice{};
    UTL_SublibName(&slice, line);
    return slice.text != nullptr ? std::string(slice.text, slice.length) : std::string();
}

const char *setupPool(DataDictPool *dd) { return dd != nullptr ? dd->name : ""; }
int setupFile(DataDictPool *dd) { return dd != nullptr ? dd->setup_file : 0; }

// The only builder that runs without a current pool. It makes the first pool current, which
// OpenPool needs, and leaves it so after the command.
int basics(BatchReply *reply) {
    XML_TagOpenWithAttributes(&reply->reply, "info", "what", "BASICS", nullptr);
    ApplDictPool *first = COMM.appl_dict.pools;
    COMM.current_pool = first;
    for (ApplDictPool *p = first; p != nullptr; p = p->next)
        child(reply, "pool", "name", p->name, text("Pools", p->long_name));
    if (first == nullptr) return 0;
    {
        // The block ends the object's life, so the pool is closed before the files are listed;
        // they need only the dictionary in memory.
        OpenPool open;
        if (open.rc < 0) return open.rc;
        char line[SUP_TEXT_SIZE] = "";
        SUP_GetLine(setupPool(first->dd_pool), setupFile(first->dd_pool), "", "SUBLIB",
                    COMM.sublibrary, line);
        // The line was set to "" beforehand, so an empty one means that no entry was found; the
        // element is then written with an empty text.
        std::string name = line[0] != '\0' ? sublibName(line) : std::string();
        child(reply, "sublib", "name", COMM.sublibrary, name.c_str());
    }
    for (ApplDictFile *f = first->files; f != nullptr; f = f->next)
        child(reply, "file", "name", f->name, text("Files", f->long_name));
    return 0;
}

int sublibraries(BatchReply *reply) {
    XML_TagOpenWithAttributes(&reply->reply, "info", "what", "SUB-LIBRARY", "base",
                              COMM.current_pool->name, nullptr);
    OpenPool open;
    if (open.rc < 0) return open.rc;
    DataDictPool *dd = COMM.current_pool->dd_pool;
    char sub[SUP_SUBLIB_SIZE] = "";
    char table[SUP_TABLE_NAME_SIZE] = "SUBLIB";
    char key[TAB_LINE_KEY_SIZE] = "";
    char line[SUP_TEXT_SIZE] = "";
    // The first call with "SET" places the read at the start keys, and each later "GET" moves on.
    // The loop ends when the call fails or the keys run into another table.
    for (const char *mode = "SET";; mode = "GET") {
        if (SUP_GetSeq(mode, setupPool(dd), setupFile(dd), sub, table, key, line) != 0) break;
        if (STR_CmpNoCase(table, "SUBLIB") != 0) break;
        std::string name = sublibName(line);
        child(reply, key, nullptr, nullptr, name.c_str());
    }
    return 0;
}

int recordLinks(BatchParmList *command, BatchReply *reply) {
    int32_t id = 0;
    // Record number and read right are settled before the root element is opened, so a refused
    // request leaves no half-built document.
    int rc = BAT_GetIdn(command, reply, &id);
    if (rc == 0) rc = BAT_ReadRight();
    if (rc != 0) return rc;
    std::string idn = std::to_string(id);
    XML_TagOpenWithAttributes(&reply->reply, "info", "what", "RECLINKS", "base",
                              COMM.current_pool->name, "file", COMM.current_file->name, "idn",
                              idn.c_str(), nullptr);
    OpenPool open;
    if (open.rc < 0) return open.rc;
    for (ApplDictLink *l = COMM.current_file->links; l != nullptr; l = l->next) {
        if (l->name == nullptr || l->dd_link == nullptr) continue;
        // A count that cannot be read is treated as 0, and links with 0 are left out. The number
        // becomes the element's content, the link's text its "name" attribute.
        int32_t count = 0;
        if (RET_GetLinkCount(COMM.current_pool, COMM.current_file->dd_file, l->dd_link, id,
                             &count, 'B') != 0)
            count = 0;
        if (count == 0) continue;
        std::string n = std::to_string(count);
        child(reply, l->name, "name", text("Links", l->long_name), n.c_str());
    }
    return 0;
}

// Takes every WHAT= that no other builder handles. A name without a table form gives an "info"
// element with no entries and result 0, not an error.
int tableEntries(const std::string &what, BatchReply *reply) {
    XML_TagOpenWithAttributes(&reply->reply, "info", "what", what.c_str(), "base",
                              COMM.current_pool->name, nullptr);
    OpenPool open;
    if (open.rc < 0) return open.rc;
    ApplDictFormat *form = FRM_GetTableForm(what.c_str());
    if (form == nullptr || form->tags == nullptr) return 0;
    EditNode *first = form->tags;
    // The first node alone decides where the entries come from: a parameter table, or the nodes of
    // the form itself.
    if (first->system_value == EDT_SV_TABLE) {
        // The entries are the lines of the parameter table the node names, in the current
        // language: the line's stored code and its text.
        if (first->table_file == 0 || first->table_no == 0) return 0;
        ApplDictPool *ap = COMM.current_pool;
        const char *pool = ap->dd_pool != nullptr ? ap->dd_pool->name : ap->name;
        char language[8] = "";
        GTX_GetLanguage(language);
        uint16_t number = first->table_no;
        char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "";
        char line[TAB_TEXT_SIZE] = "", info[TAB_TEXT_SIZE] = "";
        // Table number and language are the start keys for "SET", so reading begins at the wanted
        // lines and not at the top of the file.
        std::snprintf(code, sizeof code, "%.3s", language);
        for (const char *mode = "SET";; mode = "GET") {
            if (reply->number_lines > LIST_LIMIT) break;
            if (TAB_GetSeq(mode, pool, first->table_file, &number, code, key, line, info) != 0)
                break;
            // A different table number means the table is finished, while a line in another
            // language is only skipped; the skip still runs the loop's step, so the next call uses
            // "GET".
            if (number != first->table_no) break;
            if (std::strncmp(code, language, 3) != 0 || key[0] == '\0') continue;
            child(reply, "entry", "key", info, line);
        }
        return 0;
    }
    for (EditNode *n = form->tags; n != nullptr; n = n->next) {
        if (reply->number_lines > LIST_LIMIT) break;
        if (n->info == nullptr || n->info[0] == '\0') continue;
        child(reply, "entry", "key", n->info, text("Text", n->text));
    }
    return 0;
}

} // namespace

int BAT_XGetInfo(BatchParmList *command, BatchReply *reply) {
    std::string what = BAT_Param(command, "WHAT");
    bool basic = what.empty();
    bool withFile = what == "FORMATS" || what == "INDEXES" || what == "RECLINKS";
    // Only the request without WHAT= works without a pool. FORMATS and INDEXES also need a file,
    // since their builders read its name without a test.
    if (!basic && COMM.current_pool == nullptr) return -453;
    if (withFile && what != "RECLINKS" && COMM.current_file == nullptr) return -454;
    MEM_DataClear(&reply->reply);
    DataBuffer scratch{}; // elements a failed document left open are forgotten
    MEM_DataInit(&scratch, 0);
    // The writer keeps its open elements apart from the buffer, so closing them into a scratch
    // buffer clears the stack while the reply stays empty.
    XML_DocClose(&scratch);
    MEM_DataFree(&scratch);
    int rc = basic                    ? basics(reply)
             : what == "SUB-LIBRARY"  ? sublibraries(reply)
             : what == "FORMATS"      ? formats(reply)
             : what == "INDEXES"      ? indexes(command, reply)
             : what == "RECLINKS"     ? recordLinks(command, reply)
                                      : tableEntries(what, reply);
    // Closes the root the builder left open, also after an error, so that the next document starts
    // with no open elements.
    XML_DocClose(&reply->reply);
    return rc;
}
