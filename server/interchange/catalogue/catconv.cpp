// Catalogue file conversion: the entry of the catalogue conversion file and the conversion.
#include "server/interchange/catalogue/catconv.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/formats/asf.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/xml/xmlp.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/field_references.h"
#include "server/records/flat_layout.h"
#include "server/records/rec.h"

namespace {

CatTranslator gTranslator = nullptr;

constexpr size_t kPiece = 253; // entry lines are read in pieces of this many bytes

// Runs the translator set by CNV_SetCatTranslator. Without one it logs the table's name, cut to
// 100 characters, and fails, so CNV_Cat refuses an XML entry that has TRANS.
int translate(const char *input, const char *output, const char *table) {
    if (gTranslator != nullptr) return gTranslator(input, output, table);
    char line[300];
    std::snprintf(line, sizeof line, "%s catalogue conversion: transliteration not there (%.100s)",
                  DAT_Sysdate(nullptr), table);
    UTI_Error(line, nullptr);
    return CNV_E_CAT_OPEN;
}

// The value of keyword (",TYPE=") in the settings, up to the next comma or line end, cut to
// room - 1 bytes; the last occurrence wins.
void setting(const std::string &line, const char *keyword, char *value, size_t room) {
    size_t at = 0;
    for (;;) {
        size_t p = line.find(keyword, at);
        if (p == std::string::npos) return;
        size_t start = p + std::strlen(keyword);
        size_t end = line.find_first_of(",\r\n", start);
        std::string v = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::snprintf(value, room, "%.*s", static_cast<int>(room - 1), v.c_str());
        // The search goes on right behind the keyword, not behind the value, so an empty value is
        // no obstacle: in ",TYPE=,TAB=x" the comma that ends TYPE also begins the next keyword.
        at = start;
    }
}

bool named(const char *s) { return s[0] != '\0'; }

// Empties rec in external form, keeping its storage.
int emptyRecord(Record *rec) {
    if (rec->buffer != nullptr && rec->capacity > 0) return REC_Init(rec, 0, REC_EXTERNAL);
    return REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
}

// The record's title line, pool line and id line, then its flat lines. 0 or negative.
int writeRecord(BioFile *out, Record *rec, const CatConvEntry &e, DataBuffer *lines) {
    char title[240] = "";
    if (!named(e.head) || RCS_Get(rec, e.head, title, 239) != 0 || title[0] == '\0')
        std::snprintf(title, sizeof title, "no title");
    std::string head = std::string("### ") + title;
    // The title line has at least 9 characters before its line feed: the title "Ab" gives "###
    // Ab...".
    while (head.size() < 9)
        head += '.';
    head += '\n';
    const char *pool = COMM.current_pool && COMM.current_pool->name ? COMM.current_pool->name : "";
    const char *file = COMM.current_file && COMM.current_file->name ? COMM.current_file->name : "";
    head += std::string("DB    L ") + pool + "-" + file + "\nSYSID L 0\n";
    MEM_DataClear(lines);
    int count = 0;
    // The flat lines are built before the first write, so a record that fails here leaves nothing
    // of itself in the output.
    int rc = FRU_IntToZ00(lines, rec, &count);
    if (rc < 0) return rc;
    if (BIO_Write(out, head.data(), static_cast<int>(head.size())) != 0) return CNV_E_CAT_OPEN;
    if (lines->length > 0 && BIO_Write(out, lines->data, static_cast<int>(lines->length)) != 0)
        return CNV_E_CAT_OPEN;
    return 0;
}

// Owns all that one conversion opens or allocates, so that CNV_Cat can return from anywhere. The
// constructor initialises the files and the buffer because the destructor closes and frees them
// even if they were never used.
struct Files {
    BioFile in{};
    BioFile out{};
    XmlParser *parser = nullptr;
    DataBuffer lines{};
    Record source{};
    Record target{};
    Files() {
        BIO_Init(&in);
        BIO_Init(&out);
        MEM_DataInit(&lines, 0);
    }
    ~Files() {
        XMLP_Delete(parser);
        BIO_Close(&in);
        BIO_Close(&out);
        MEM_DataFree(&lines);
        if (source.buffer) REC_Free(&source);
        if (target.buffer) REC_Free(&target);
    }
};

} // namespace

// Passing nullptr takes the translator away again, after which translate() fails.
void CNV_SetCatTranslator(CatTranslator translator) {
    gTranslator = translator;
}

CatTranslator CNV_CatTranslator() { return gTranslator; }

// Fills entry from the first line that begins with name and a comma, and returns 0, or 1 if there
// is none. The entry is emptied first, so after a 1 all its fields are empty strings; CNV_Cat
// relies on this, as it does not look at the result.
int CNV_CatEntry(const char *name, CatConvEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    const char *path = PAR_GetString(COMM.config_set, "Convert", "CatConv");
    if (name == nullptr || path == nullptr || path[0] == '\0') return 1;
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return 1;
    // The comma belongs to the comparison, so the name "AB" does not find the line of "ABC".
    std::string prefix = std::string(name) + ",";
    char piece[kPiece + 1];
    bool lineStart = true, found = false;
    while (std::fgets(piece, sizeof piece, f) != nullptr) {
        std::string line = piece;
        bool begins = lineStart;
        // A line longer than a piece comes in several: 600 bytes arrive as 253, 253 and 94. Only
        // the first may match, so text inside a long line is not taken for an entry, and the
        // settings are read from that first piece alone.
        lineStart = !line.empty() && line.back() == '\n';
        if (!begins || line.compare(0, prefix.size(), prefix) != 0) continue;
        // The comma behind the name is kept, because each keyword begins with one: "x,TYPE=a"
        // leaves ",TYPE=a". With an empty name the line itself begins with that comma.
        std::string settings = line.substr(name[0] ? std::strlen(name) : 0);
        setting(settings, ",TYPE=", entry->type, sizeof entry->type);
        setting(settings, ",TAB=", entry->tab, sizeof entry->tab);
        setting(settings, ",TRANS=", entry->trans, sizeof entry->trans);
        setting(settings, ",HEAD=", entry->head, sizeof entry->head);
        setting(settings, ",XSLT=", entry->xslt, sizeof entry->xslt);
        setting(settings, ",SCRIPT=", entry->script, sizeof entry->script);
        setting(settings, ",ZIZ=", entry->ziz, sizeof entry->ziz);
        found = true;
        break;
    }
    std::fclose(f);
    return found ? 0 : 1;
}

// Converts the input record by record: read, convert by table, run the entry's script and
// procedure, write. Returns 0 at the end of the input, otherwise the code of the first step that
// failed; records written before that stay in the output.
int CNV_Cat(const char *input, const char *output, const char *name) {
    if (input == nullptr || output == nullptr) return REC_E_ARGUMENT;
    CatConvEntry e;
    CNV_CatEntry(name, &e);
    ImexFormat format = IMEX_Type(e.type);
    if (format < 0 || format > 7) return CNV_E_CAT_FORMAT;
    std::string table;
    if (named(e.tab)) {
        table = e.tab;
        // The table is chosen per file: TAB "conv" with the current file "bib" gives "conv.bib".
        if (COMM.current_file != nullptr && COMM.current_file->name != nullptr)
            table += std::string(".") + COMM.current_file->name;
    }
    Files files;
    // XML input is transliterated and transformed as a whole file before parsing. The other
    // formats hand TRANS to IMEX_ReadRecord instead, so no input is transliterated twice.
    bool xml = format == 5 || format == 6;
    if (xml) {
        std::string current = input;
        std::vector<std::string> temps;
        if (named(e.trans)) {
            // Each step writes a new file named after its input: "a.xml" becomes "a.xml_" and then
            // "a.xml__". The caller's input is never overwritten.
            std::string copy = current + "_";
            int rc = translate(current.c_str(), copy.c_str(), e.trans);
            if (rc != 0) return rc;
            temps.push_back(current = copy);
        }
        if (named(e.xslt)) {
            std::string copy = current + "_";
            int rc = XML_FileTransform(current.c_str(), e.xslt, copy.c_str());
            if (rc != 0) return rc;
            temps.push_back(current = copy);
        }
        files.parser = XMLP_Create();
        if (files.parser == nullptr) return CNV_E_CAT_OPEN;
        files.parser->errors.resetErrors();
        // The parser's own error list counts as well as the return code, hence the reset before
        // parsing.
        if (XMLP_ParseFile(current.c_str(), files.parser) != 0 || files.parser->errors.sawErrors())
            return CNV_E_CAT_OPEN;
        for (const std::string &t : temps)
            unlink(t.c_str());
    } else {
        if (BIO_Open(&files.in, input, 'I', 'B') != 0) return CNV_E_CAT_OPEN;
        unsigned char bom[3];
        int got = BIO_Read(&files.in, bom, 3);
        if (got <= 0) return CNV_E_CAT_EMPTY;
        // A UTF-8 byte order mark is skipped; anything else is data, so reading starts over. The
        // length is tested first because a file of one or two bytes leaves part of bom unset.
        if (got < 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF)
            BIO_SetPos(&files.in, 0, 'B');
    }
    std::vector<char> text;
    try {
        text.resize(2 * static_cast<size_t>(REC_MaxRecLen()) + 1);
    } catch (...) {
        return CNV_E_CAT_MEMORY;
    }
    if (REC_Init(&files.source, REC_MaxRecLen(), REC_EXTERNAL) != 0 ||
        REC_Init(&files.target, REC_MaxRecLen(), REC_EXTERNAL) != 0)
        return CNV_E_CAT_MEMORY;
    // The output is opened only after the input and the buffers are ready, so an earlier failure
    // does not touch an existing output file.
    if (BIO_Open(&files.out, output, 'O', 'B') != 0) return CNV_E_CAT_OPEN;
    if (format == 3) ASF_Init(0);
    for (;;) {
        // The target is reused, so it is emptied each time to keep fields of the previous record
        // out of the next.
        int rc = emptyRecord(&files.target);
        if (rc != 0) return rc;
        char kind = 0;
        rc = IMEX_ReadRecord(&files.in, text.data(), format, &files.source,
                             named(e.trans) && !xml ? e.trans : nullptr, 0, &kind, "",
                             named(e.tab) ? 0 : 1);
        // The end of the input is the one good end; a damaged record or a read error is
        // passed up so that the caller keeps its input.
        if (rc > 0) return 0;
        if (rc < 0) return rc;
        rc = CNV_ARecord(&files.target, &files.source, table.empty() ? nullptr : table.c_str());
        if (rc != 0) return rc;
        if (format == 1 || format == 4) {
            MAB_UpdateLdr(&files.target);
            MAB_InsertFmt(&files.target, nullptr);
        }
        if (named(e.script)) {
            // 1 says the procedure changed the record: no failure.
            rc = REC_Script(COMM.current_pool, COMM.current_file, &files.target, nullptr, nullptr,
                            e.script);
            if (rc < 0) return rc;
        }
        if (named(e.ziz)) {
            Record *saved = COMM.current_record;
            COMM.current_record = &files.target;
            rc = IMEX_RunZiz(e.ziz, 'N');
            // Restored before the result is checked: target lives in this call, and a return with
            // the pointer still set would leave it dangling.
            COMM.current_record = saved;
            if (rc != 0) return rc;
        }
        rc = writeRecord(&files.out, &files.target, e, &files.lines);
        if (rc < 0) return rc;
    }
}
