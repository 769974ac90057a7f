// The record services of the XML interface: XFIND finds records into a stored set (and answers
// its first COUNT records, at most 20, in the XML record form), XGETREC
// answers one record in the XML record form, XNEWREC an empty template from the display form
// "BRIEFCAT", XPUTREC stores a record sent as a "collection" document and answers it with its
// check messages, XDELREC deletes a record the checks let go. The documents go in and out
// through the batch reply; a TYPE that does not begin with "X" has the answer transformed by
// the library's style sheet "process".
//
// A copy of each incoming document is written only when [Files] XInput names a file inside
// [Directories] Temp, readable by the server's user alone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_xml_records.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/xml/xmarc.h"
#include "server/interchange/xml/xmlp.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/link_expansion.h"
#include "server/records/outside_services.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/result_sets.h"

namespace {

// Finds, reads, stores and deletes records, with the batch reply as both input and output. A
// handler makes pool and file current, opens the pool under a BatchPoolGuard, works on an
// OwnedRecord and converts it to XML. resetReply must come before new output, because the reply
// may still hold the incoming document and the XML writer may still have open elements. Check
// messages reach the conversion callback through gPlacement, which answerWithMessages sets and
// clears for both storing and deleting.
constexpr int RIGHT_READ = 7;
constexpr int RIGHT_STORE = 3;
constexpr int E_NO_PARSER = -13, E_PARSE = -15, E_ROOT = -3;
constexpr int E_TRANSFORM = -460;
constexpr int E_NO_MEMORY = -551; // the reply cannot be extended
constexpr int MSG_DELETED = 182; // Util: "Record %s deleted"
constexpr size_t MESSAGE_TEXT_MAX = 300;
constexpr uint32_t MESSAGE_BUFFER = 500;
constexpr ImexFormat INTERNAL_FORMAT = 0;

// The buffer has width + 1 zero bytes, so the value is terminated even when it fills the whole
// width. The returned string ends at the first zero byte.
std::string upperParm(BatchParmList *command, const char *name, int width, const char *fallback) {
    std::vector<char> v(static_cast<size_t>(width) + 1, '\0');
    BAT_ParmCopy(command, name, v.data(), fallback, width, 1);
    return v.data();
}

// The library code "%c-%3.3s" of the current pool and file.
std::string baseOf() {
    // The file name is cut or padded to three characters, so the code has five: pool "A" and file
    // "CAT" give "A-CAT". BAT_XPutRecord insists on this length when a document comes back.
    // Without a pool or file the result is empty.
    char base[8] = "";
    if (COMM.current_pool != nullptr && COMM.current_file != nullptr)
        std::snprintf(base, sizeof base, "%c-%-3.3s", COMM.current_pool->name[0], COMM.current_file->name);
    return base;
}

// Empties the reply and the XML writer's stack of open elements.
void resetReply(BatchReply *reply) {
    // The clearing comes second, so anything XML_DocOpen may write to the buffer is dropped and
    // only its effect on the element stack remains.
    XML_DocOpen(&reply->reply, nullptr);
    MEM_DataClear(&reply->reply);
}

// The answer transformed by "process". A failed transformation is the command's result with
// the engine's text for the reply header; the reply is then empty.
int transform(BatchReply *reply) {
    BatchBuffer out(reply->reply.length + 1024);
    int rc = XML_Transform(&reply->reply, "process", &out.b);
    // The source is dropped whether or not the transformation worked, so a failure cannot send the
    // untransformed document to the client.
    MEM_DataClear(&reply->reply);
    if (rc == 0) {
        if (out.b.length > 0) MEM_DataMove(&reply->reply, out.b.length, out.b.data);
        return 0;
    }
    // For this code the output buffer holds the engine's message and not a document; it is copied
    // by length, cut to the size of error_text.
    if (rc == E_TRANSFORM)
        std::snprintf(reply->error_text, sizeof reply->error_text, "%.*s",
                      static_cast<int>(out.b.length), out.b.data != nullptr ? out.b.data : "");
    return rc;
}

// ---- Check messages placed in the answered document ----

struct MessagePlacement {
    // The messages are borrowed and must outlive the conversion. The count tells the last callback
    // whether any message found its field.
    const DataBuffer *messages = nullptr;
    int written = 0;
};
// The conversion's callback has no argument for data of the caller, so the messages are handed
// over here. Only one conversion at a time can use it.
MessagePlacement gPlacement;

// Looks among the error texts first and then among the warnings, and tells the caller which list
// matched. A number found in neither gives an empty text marked as a warning.
std::string messageText(const CheckError &e, bool *warning) {
    std::string text = MSG_Text("CAT_CHECK_ERROR", e.number);
    *warning = false;
    if (text.empty()) {
        text = MSG_Text("CAT_CHECK_WARNING", e.number);
        *warning = true;
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&1" to "&5" stand for the five parameters: "Field &1" with a first parameter of "245"
        // becomes "Field 245". A null parameter is left out, and any other "&" stays as it is.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '5') {
            const char *p = e.params[text[i + 1] - '1'];
            out += p != nullptr ? p : "";
            // Steps over the digit, which would otherwise be copied after the parameter.
            ++i;
        } else {
            out += text[i];
        }
    }
    if (out.size() > MESSAGE_TEXT_MAX) out.resize(MESSAGE_TEXT_MAX);
    return out;
}

void writeMessage(DataBuffer *buffer, const char *element, const char *type, const char *source,
                  const std::string &text) {
    if (source != nullptr)
        XML_TagOpenWithAttributes(buffer, element, "type", type, "source", source, nullptr);
    else
        XML_TagOpenWithAttributes(buffer, element, "type", type, nullptr);
    XML_TextOut(buffer, text.c_str(), static_cast<int>(text.size()));
    XML_TagClose(buffer);
}

// After each field: its own messages; after the last (field none): those of the record and,
// when none was written so far, every other one.
int placeMessages(Record *, DataBuffer *buffer, FieldDesc *field) {
    if (gPlacement.messages == nullptr) return 0;
    uint32_t at = 0;
    CheckError e{};
    if (field != nullptr) {
        // Takes at most three characters and stops at a zero byte, so the field's tag need not be
        // terminated.
        std::string tag(field->tag, strnlen(field->tag, 3));
        while (CHK_Next(gPlacement.messages, &at, &e) == 0) {
            // The occurrence is compared as well, so with a repeated field the message stands only
            // at the one it was raised for.
            if (tag != e.tag || e.position != field->occurrence) continue;
            bool warning = false;
            std::string text = messageText(e, &warning);
            writeMessage(buffer, warning ? "warning" : "error", "tag", e.tag, text);
            ++gPlacement.written;
        }
        return 0;
    }
    // Fixed before the loop because the count rises inside it; testing the count directly would
    // drop every tagged message after the first one written.
    const bool none = gPlacement.written == 0;
    while (CHK_Next(gPlacement.messages, &at, &e) == 0) {
        // Messages without a tag are always written here. Tagged ones follow only when no field
        // has taken any, so a message about a field the record lacks still reaches the user in
        // that case.
        if (e.tag[0] != '\0' && !none) continue;
        bool warning = false;
        writeMessage(buffer, "error", "record", nullptr, messageText(e, &warning));
        ++gPlacement.written;
    }
    return 0;
}

// The record in XML form with every field and its check messages.
int answerWithMessages(BatchReply *reply, Record *rec, const DataBuffer *messages) {
    // This wipes the reply, so an incoming document must have been parsed into the record before.
    resetReply(reply);
    gPlacement = MessagePlacement{messages, 0};
    int rc = XMARC_MakeFromRec(rec, &reply->reply, baseOf().c_str(), placeMessages);
    // Emptied again so that no pointer to the caller's message buffer remains after the call.
    gPlacement = MessagePlacement{};
    return rc;
}

// Asks for the first message only, using a position of its own, so it can be called before the
// messages are placed.
bool hasMessages(const DataBuffer &messages) {
    uint32_t at = 0;
    CheckError e{};
    return CHK_Next(&messages, &at, &e) == 0;
}

// The incoming document kept in the XInput file, when that file lies in the temporary folder.
void keepInput(const DataBuffer &document) {
    const char *name = PAR_GetString(COMM.config_set, "Files", "XInput");
    const char *temp = PAR_GetString(COMM.config_set, "Directories", "Temp");
    // Either setting missing or empty means that no copy is wanted; the command goes on without a
    // word.
    if (name == nullptr || name[0] == '\0' || temp == nullptr || temp[0] == '\0') return;
    char real[BAT_PATH_MAX];
    // The order matters: the name is refused for ".." first, then resolved, and the folder test is
    // made on the resolved path, which is also the one opened. Any answer but 1 counts as outside.
    if (BAT_HasDotDot(name) || BAT_RealPath(name, real) != 0 || BAT_PathInside(real, temp) != 1) {
        BAT_MsgProt(BAT_Format("XInput %s : not inside the temporary folder, not written", name).c_str(), 0);
        return;
    }
    // The file is emptied at each call, so it holds the latest document only. O_NOFOLLOW makes the
    // open fail if the last part of the path is a symbolic link.
    int fd = open(real, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // The mode given to open applies only when the file is created; an existing file would keep
    // wider rights without this call.
    fchmod(fd, 0600);
    ssize_t w = write(fd, document.data, document.length);
    (void)w;
    close(fd);
}

} // namespace

int BAT_AnswerRecords(const ResultSet &set, long wanted, BatchReply *reply) {
    const std::string base = baseOf();
    std::snprintf(reply->filename, sizeof reply->filename, "%s", base.c_str());
    resetReply(reply);
    // The smallest of the three numbers wins: 50 wanted from a set of 7 gives 7, from a set of 300
    // gives 20. The result becomes unsigned, so wanted must not be negative; BAT_XFind calls only
    // with a positive count.
    uint32_t n = static_cast<uint32_t>(std::min<long>(std::min(wanted, BAT_XML_RECORDS_MAX), set.ids.count));
    for (uint32_t i = 0; i < n; ++i) {
        OwnedRecord rec;
        int rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, static_cast<uint32_t>(set.ids.ids[i]),
                          &rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
        // The loop goes on without taking a further record in its place, so the answer can hold
        // fewer records than asked for.
        if (rc == 1) continue; // deleted since the find
        if (rc == 0) rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
        // Each record is written into a buffer of its own (the conversion empties it first).
        BatchBuffer one(REC_MaxRecLen());
        if (rc == 0) rc = XMARC_CnvFromRec(&rec.rec, &one.b, base.c_str(), nullptr);
        // A failure ends the command at this record; those converted before it are still in the
        // reply.
        if (rc != 0) return rc;
        if (one.b.length > 0 && MEM_DataMove(&reply->reply, one.b.length, one.b.data) != 0) return E_NO_MEMORY;
    }
    return 0;
}

int BAT_XFind(BatchParmList *command, BatchReply *reply) {
    std::string pool = upperParm(command, "POOL", 1, nullptr), file = upperParm(command, "FILE", 3, nullptr);
    // A named pool replaces the current one even when it is unknown; the null pointer is then
    // caught by the next test.
    if (!pool.empty()) COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, pool.c_str());
    if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) return BAT_E_NO_POOL;
    // FILE= is required: an empty one is an error and does not fall back to the current file.
    ApplDictFile *f = file.empty() ? nullptr : GEN_ADFile(COMM.current_pool->files, file.c_str());
    if (f == nullptr || f->dd_file == nullptr) return BAT_E_NO_FILE;
    COMM.current_file = f;
    // Files outside the catalogue need the list right, as SEARCH does.
    int rc = BAT_ReadRight();
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    if ((rc = BAT_PoolOpen('I', 'Y')) < 0) return rc;
    // Set only after a successful open, so the early return above leaves the guard with nothing to
    // close.
    guard.open = true;
    reply->setno = 0;
    OwnedSet found;
    SET_Prepare(&found.set);
    rc = FND_Execute(BAT_Param(command, "QUERY"), &found.set);
    // SET_Put comes before the number is read, as the set is stored by it; a failed find or store
    // leaves setno at 0.
    if (rc == 0 && (rc = SET_Put(&found.set)) == 0) {
        uint32_t count = 0;
        SET_Count(&found.set, &count);
        reply->setno = found.set.number;
        reply->number_lines = reply->total_number_lines = static_cast<int32_t>(count);
        const char *wanted = BAT_Param(command, "COUNT");
        // Text that is no number gives 0, and then only the set number and the count are answered.
        long records = wanted != nullptr ? std::strtol(wanted, nullptr, 10) : 0;
        if (records > 0) rc = BAT_AnswerRecords(found.set, records, reply);
    }
    return rc;
}

int BAT_XGetRecord(BatchParmList *command, BatchReply *reply) {
    ApplDictPool *savedPool = COMM.current_pool;
    ApplDictFile *savedFile = COMM.current_file;
    // Puts pool and file back on every return path, so a record read from another file does not
    // change where the session stands.
    struct Restore {
        ApplDictPool *pool;
        ApplDictFile *file;
        ~Restore() {
            COMM.current_pool = pool;
            COMM.current_file = file;
        }
    } restore{savedPool, savedFile};
    const std::string type = upperParm(command, "TYPE", 4, BAT_ParmDefault(command, "TYPE"));
    int32_t id = 0;
    int rc = BAT_GetIdn(command, reply, &id);
    if (rc != 0) return rc;
    {
        // The inner block limits the guard's life: the record is read and converted while the pool
        // is held, and the style sheet runs after the block.
        BatchPoolGuard guard;
        if ((rc = BAT_PoolOpenPerm('I', 'Y', RIGHT_READ)) < 0) return rc;
        guard.open = true;
        const std::string base = baseOf();
        std::snprintf(reply->filename, sizeof reply->filename, "%s", base.c_str());
        resetReply(reply);
        OwnedRecord rec;
        rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, static_cast<uint32_t>(id),
                      &rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
        // The read gives 1 for a record that does not exist; left as it is, the caller would get a
        // bare 1 and not the error code for a missing record.
        if (rc == 1) rc = BAT_E_NO_RECORD;
        if (rc == 0) rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
        if (rc == 0) rc = XMARC_CnvFromRec(&rec.rec, &reply->reply, base.c_str(), nullptr);
    }
    // An empty TYPE= also counts as not beginning with "X", so the answer is transformed.
    if (rc == 0 && type[0] != 'X') rc = transform(reply);
    return rc;
}

int BAT_XNewRecord(BatchParmList *, BatchReply *reply) {
    const std::string base = baseOf();
    std::snprintf(reply->filename, sizeof reply->filename, "%s", base.c_str());
    resetReply(reply);
    ApplDictFormat *form = FRM_GetDisplayForm("BRIEFCAT");
    XML_TagOpenWithAttributes(&reply->reply, "document", "base", base.c_str(), nullptr);
    MEM_DataMove(&reply->reply, 1, "\n");
    // Without the form the client still gets a valid document, holding one empty "newmain"
    // element.
    if (form == nullptr || form->tags == nullptr) {
        const char *empty = "<newmain />\n";
        MEM_DataMove(&reply->reply, static_cast<uint32_t>(std::strlen(empty)), empty);
    } else {
        std::string open; // the tag of the field element open now
        for (EditNode *n = form->tags; n != nullptr; n = n->next) {
            if (n->field.tag_entry == nullptr) continue;
            std::string tag = n->field.tag_entry->tag;
            bool sub = n->field.subfield_entry != nullptr;
            // Subfield nodes in a row with the same tag share one field element, while a node
            // without a subfield always starts a new one. Nodes 245 a, 245 b and 260 a give a 245
            // with two subfields and a 260 with one.
            if (!sub || tag != open) {
                // Closes the previous field before the next opens, or the fields would be nested;
                // on the first round there is none to close.
                if (!open.empty()) XML_TagClose(&reply->reply);
                // An indicator not set in the form is a zero byte, which would make an empty
                // string; a blank is sent in its place.
                char i1[2] = {n->field.indicator1 != 0 ? n->field.indicator1 : ' ', 0};
                char i2[2] = {n->field.indicator2 != 0 ? n->field.indicator2 : ' ', 0};
                XMARC_OpenTag(tag.c_str(), i1, i2, &reply->reply);
                MEM_DataMove(&reply->reply, 1, "\n");
                open = tag;
            }
            if (sub) {
                const char code[2] = {n->field.subfield_entry->tag[0], 0};
                XML_TagOpenWithAttributes(&reply->reply, "subfield", "code", code, nullptr);
                XML_TagClose(&reply->reply);
            }
        }
    }
    // Closes the last field and the "document" element, both of which the loop leaves open.
    XML_DocClose(&reply->reply);
    return transform(reply);
}

int BAT_XPutRecord(BatchParmList *command, BatchReply *reply) {
    const std::string mode = upperParm(command, "MODE", 8, BAT_ParmDefault(command, "MODE"));
    const std::string type = upperParm(command, "TYPE", 4, BAT_ParmDefault(command, "TYPE"));
    const std::string action = upperParm(command, "ACTION", 10, "");
    const bool reflect = action == "REFLECT", asNew = action == "ASNEW";
    OwnedRecord rec;
    int rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    BatchBuffer messages(MESSAGE_BUFFER);
    // Must run here, while the reply still holds the document as it came in.
    keepInput(reply->reply);

    XmlParser *parser = XMLP_Create();
    if (parser == nullptr) return E_NO_PARSER;
    // Deletes the parser on each of the many returns below.
    struct Parser {
        XmlParser *p;
        ~Parser() { XMLP_Delete(p); }
    } owned{parser};
    // The parser takes a pointer without a length, so the buffer is copied into a string that ends
    // in a zero byte.
    std::string text(reply->reply.data != nullptr ? reply->reply.data : "", reply->reply.length);
    if (XMLP_ParseBuffer(text.c_str(), parser) != 0 || parser->errors.sawErrors()) return E_PARSE;
    char base[8] = "";
    rc = XMLP_GetFirstRecord(&rec.rec, base);
    if (rc == E_ROOT) return E_ROOT;
    if (rc < 0) return rc;
    // Both signs of an empty record count: the reader's result 1, and a record no longer than its
    // head.
    bool empty = rc == 1 || rec.rec.length <= REC_HEAD_SIZE;
    if (empty) rc = BAT_E_NO_RECORD;
    if (rc == 0) {
        // The code must have the form baseOf writes, such as "A-CAT": one letter for the pool, a
        // hyphen and three characters for the file. Five characters also make the access at base +
        // 2 valid.
        if (std::strlen(base) != 5 || base[1] != '-') return BAT_E_NO_POOL;
        const char letter[2] = {base[0], 0};
        ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, letter);
        if (pool == nullptr || pool->dd_pool == nullptr) return BAT_E_NO_POOL;
        ApplDictFile *file = GEN_ADFile(pool->files, base + 2);
        if (file == nullptr || file->dd_file == nullptr) return BAT_E_NO_FILE;
        // Pool and file change together, and only once both are known, so an unknown file does not
        // leave a new pool with an old file.
        COMM.current_pool = pool;
        COMM.current_file = file;
    }
    // REFLECT stores nothing: the reply still holds the incoming document, which goes back as it
    // is or transformed. This holds for an empty record too, but an unknown pool or file has
    // already been refused.
    if (reflect) return rc == BAT_E_NO_RECORD || rc == 0 ? (type[0] != 'X' ? transform(reply) : 0) : rc;
    if (rc != 0) return rc;

    long idn = std::atol(BAT_Param(command, "IDN"));
    // A number in IDN= takes precedence over the one in the document; 0, a missing number or other
    // text leaves the document's own.
    if (idn != 0) rec.rec.id = static_cast<uint32_t>(idn);
    // Comes after IDN= is applied, so ASNEW wins over both numbers and the record goes to the
    // import with id 0.
    if (rec.rec.id != 0 && asNew) rec.rec.id = 0;
    {
        BatchPoolGuard guard;
        if ((rc = BAT_PoolOpenPerm('U', 'Y', RIGHT_STORE)) < 0) return rc;
        guard.open = true;
        rc = IMEX_ImportRecord(COMM.current_pool, COMM.current_file, &rec.rec, &messages.b, 'R',
                               INTERNAL_FORMAT, mode[0], nullptr);
        // The import can leave a number in the record. When there are messages, it is taken out
        // again, so the answer shows the record as still new.
        if (hasMessages(messages.b) && asNew && rec.rec.id != 0) rec.rec.id = 0;
        // Replaces the incoming document with the record as it stands after the import, even
        // without messages. A negative import result is returned as it is.
        if (rc >= 0) rc = answerWithMessages(reply, &rec.rec, &messages.b);
    }
    if (rc == 0 && type[0] != 'X') rc = transform(reply);
    return rc;
}

int BAT_XDelRecord(BatchParmList *command, BatchReply *reply) {
    const std::string type = upperParm(command, "TYPE", 4, BAT_ParmDefault(command, "TYPE"));
    long idn = std::atol(BAT_Param(command, "IDN"));
    // Text that is no number becomes 0 and is refused here, before the pool is opened.
    if (idn <= 0) return BAT_E_PARAM;
    const bool listed = type[0] != 'X';
    BatchBuffer messages(MESSAGE_BUFFER);
    BatchPoolGuard guard;
    int rc = BAT_PoolOpenPerm('U', 'Y', RIGHT_STORE);
    if (rc < 0) return rc;
    guard.open = true;
    OwnedRecord rec;
    rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, static_cast<uint32_t>(idn),
                  &rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 1) rc = BAT_E_NO_RECORD;
    bool deleted = false;
    if (rc == 0) {
        // For a TYPE= beginning with "X" no messages are collected, and the result code alone
        // decides.
        rc = CHK_Delete(listed ? &messages.b : nullptr, &rec.rec);
        // With a message list, any message at all keeps the record, even when the check returned
        // 0.
        if (rc == 0 && (!listed || !hasMessages(messages.b))) {
            rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
            deleted = rc == 0;
        }
    }
    if (!listed) return rc;
    // The record is answered together with the reasons it was kept, and the result of building
    // that page replaces the check's own code.
    if (hasMessages(messages.b)) {
        int answered = answerWithMessages(reply, &rec.rec, &messages.b);
        if (answered == 0) answered = transform(reply);
        return answered;
    }
    // The short page says what was deleted, and only when it was.
    if (deleted) {
        resetReply(reply);
        std::string what = BAT_Format("%s [%ld]", COMM.current_file->name, idn);
        std::string line = MSG_Text("Util", MSG_DELETED);
        // The mark is replaced by hand, so the text from the message table is never used as a
        // format string. For file "CAT" and number 17 "Record %s deleted" becomes "Record CAT [17]
        // deleted".
        size_t at = line.find("%s");
        if (at != std::string::npos) line.replace(at, 2, what);
        if (line.size() > 200) line.resize(200);
        std::string page = "<h1>";
        DataBuffer escaped{};
        MEM_DataInit(&escaped, 256);
        // The line goes through the XML writer in a buffer of its own, so that characters such as
        // "<" in it do not act as markup; the tags around it are added unchanged.
        XML_TextOut(&escaped, line.c_str(), static_cast<int>(line.size()));
        page.append(escaped.data != nullptr ? escaped.data : "", escaped.length);
        MEM_DataFree(&escaped);
        page += "</h1><br/>";
        MEM_DataMove(&reply->reply, static_cast<uint32_t>(page.size()), page.c_str());
    }
    return rc;
}
