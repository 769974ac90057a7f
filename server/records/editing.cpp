// Editing procedures: runs a chain of dictionary nodes on a record (see editing.h).
#include "server/records/editing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/foundation/xmlw.h"
#include "server/records/hooks.h"
#include "server/records/outside_services.h"
#include "server/records/linked_retrieval.h"
#include "server/records/field_references.h"

namespace {

constexpr uint32_t kGrowStep = 256;
// Starting size of the buffer in which a node without a field builds its value.
constexpr uint32_t kNodeBufferSize = 500;
constexpr uint32_t kNumberFormBytes = 20; // date and number forms read no further
constexpr uint32_t kTranslateMax = 100;   // values this long are never translated

// Run state of one entry point.
struct RunState {
    int depth = 0;
    // Used by EDT_StripSortMarks for nodes whose own mask is 0.
    uint8_t default_mask = 0;
    bool xml = false;
    char sublib[6] = {};
};
RunState g_run;

DataDictPool *currentDDPool();

// A DataBuffer freed when it goes out of scope.
struct Buffer {
    DataBuffer b{};
    explicit Buffer(uint32_t size) { MEM_DataInit(&b, size); }
    ~Buffer() { MEM_DataFree(&b); }
    // A copy would share the storage, and both destructors would free it.
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// Reads record id of file into owned. REC_Read allocates the buffer itself, so what owned
// held is freed first.
int readOwned(OwnedRecord &owned, DataDictFile *file, uint32_t id, int form) {
    // The callers tell three results apart: 0 is a record read, a negative code is an error, and a
    // positive one means that there is no such record to use.
    owned.release();
    return REC_Read(currentDDPool(), file, id, &owned.rec, REC_MaxRecLen(), form);
}

// Adds bytes as they stand, even in XML mode. It is meant for markup and for text that has already
// been escaped; plain values go through EDT_Append, which escapes them.
void raw(DataBuffer *out, const void *bytes, size_t n) {
    if (n) MEM_DataMoveX(out, static_cast<uint32_t>(n), kGrowStep, bytes);
}
void raw(DataBuffer *out, const char *text) {
    raw(out, text, std::strlen(text));
}

uint32_t maxFldLen() {
    return COMM.max_fld_len > 0 ? uint32_t(COMM.max_fld_len) : CTX_MAX_FLD_LEN;
}
int maxEdtStk() {
    return COMM.max_edt_stk > 0 ? COMM.max_edt_stk : CTX_MAX_EDT_STK;
}

bool hasText(const char *t) {
    return t != nullptr && t[0] != '\0';
}

void xmlOpen(DataBuffer *out, const EditNode *node) {
    if (g_run.xml && hasText(node->xtag)) {
        raw(out, "<");
        raw(out, node->xtag);
        raw(out, ">");
    }
}
void xmlClose(DataBuffer *out, const EditNode *node) {
    if (g_run.xml && hasText(node->xtag)) {
        raw(out, "</");
        raw(out, node->xtag);
        raw(out, ">");
    }
}

// FXL, or FXR with a length, pads the whole buffer to LENG bytes.
void pad(DataBuffer *out, const EditNode *node) {
    if (node->length == 0) return;
    if (node->value_type == EDT_TYPE_FXL)
        MEM_DataFill(out, node->length, node->fill, 'L');
    else if (node->value_type == EDT_TYPE_FXR)
        MEM_DataFill(out, node->length, node->fill, 'R');
}

DataDictPool *currentDDPool() {
    return COMM.current_pool ? COMM.current_pool->dd_pool : nullptr;
}

// The link of a node in the current pool, or none.
bool nodeLink(uint16_t file_no, uint16_t link_no, DataDictFile **file, DataDictLink **link) {
    // File and link numbers of 0 mean that the node has no link. The two output pointers are fit
    // for use only when the result is true.
    DataDictPool *pool = currentDDPool();
    if (pool == nullptr || file_no == 0 || link_no == 0) return false;
    *file = GEN_DDFile(pool->files, file_no);
    if (*file == nullptr) return false;
    *link = GEN_DDLink((*file)->links, link_no);
    return *link != nullptr;
}

int linkList(DataDictFile *file, DataDictLink *link, uint32_t id, IdList *ids, char mode,
             const char *qualifier) {
    // The qualifier comes from the node's compare text, so a link node uses that field to restrict
    // its list and not to compare a value.
    if (hasText(qualifier))
        return RET_GetLinkQual(COMM.current_pool, file, link, int32_t(id), ids, mode, qualifier);
    return RET_GetLinkList(COMM.current_pool, file, link, int32_t(id), ids, mode);
}

// The target file of a link: where its linked records are read from.
DataDictFile *targetFile(DataDictFile *file, DataDictLink *link) {
    // A link without a target file points to records of its own file.
    return link->target_file ? link->target_file : file;
}

// Runs the node's output procedure on what the node itself wrote from mark on, so that the
// output of the nodes before it in the chain is neither taken for the node's value nor
// dropped with it. The result is 1 when the node's part is not empty afterwards.
int callProcOn(DataBuffer *out, uint32_t mark, Record *rec, EditNode *node) {
    // With mark 4 and 10 bytes in out, the procedure sees the last 6 bytes alone. Then out is cut
    // back to 4 and whatever the procedure left is added. The extra byte keeps the buffer size
    // above zero for an empty part.
    Buffer part(out->length - mark + 1);
    raw(&part.b, out->data + mark, out->length - mark);
    int r = EDT_CallProc(&part.b, rec, node);
    out->length = mark;
    raw(out, part.b.data, part.b.length);
    return r;
}

// The text of escaped XML character data (the five entities of the XML writer).
std::string unescape(const std::string &text) {
    static const struct {
        const char *entity;
        char c;
    } entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string plain;
    // One pass from left to right, so text that results from a replacement is not read again:
    // "&amp;lt;" becomes "&lt;" and not "<".
    for (size_t i = 0; i < text.size(); ++i) {
        bool done = false;
        if (text[i] == '&') {
            for (const auto &e : entities) {
                const size_t n = std::strlen(e.entity);
                if (text.compare(i, n, e.entity) == 0) {
                    plain += e.c;
                    // The loop adds the last step itself, so the index moves to the entity's final
                    // character.
                    i += n - 1;
                    done = true;
                    break;
                }
            }
        }
        if (!done) plain += text[i];
    }
    return plain;
}

// Entry point frame: resets the run state and reads the record's sublibrary.
struct Entry {
    Entry(uint8_t mask, bool xml, Record *rec) {
        g_run.depth = 0;
        g_run.default_mask = mask;
        g_run.xml = xml;
        // Emptied first so that a run does not see the sublibrary of an earlier record. An empty
        // value makes SUBLIBREC filters let every node through.
        g_run.sublib[0] = '\0';
        if (rec) RCS_Get(rec, "SUB", g_run.sublib, 5);
    }
    // Turning XML mode off here lets EDT_PutText and EDT_Append write plain text again when they
    // are called outside a run.
    ~Entry() {
        g_run.depth = 0;
        g_run.xml = false;
    }
};

// The result is 0 whether or not the chain wrote something; callers have to look at the buffer.
// Missing arguments leave the buffer untouched, without even the TEXT tags.
int runChain(DataBuffer *out, EditNode *first, Record *rec, uint8_t mask, bool xml) {
    if (out == nullptr || first == nullptr || rec == nullptr) return 0;
    Entry entry(mask, xml, rec);
    if (xml) raw(out, "<TEXT>");
    EDT_RunList(out, first, rec, nullptr);
    if (xml) raw(out, "</TEXT>\n");
    return 0;
}

// The BEFORE= text of a field node (a name of section Text, else the text as it stands),
// written as a separator after the procedure's output so far.
void putBefore(DataBuffer *out, const char *name) {
    if (name == nullptr) return;
    const char *t = GTX_Text("Text", name);
    if (t == nullptr || t[0] == '\0') return;
    // A line break is not punctuation to be merged with the text before it, and EDT_PutText can
    // turn it into its XML element.
    if (t[0] == '\n') {
        EDT_PutText(out, name);
        return;
    }
    const std::string text = t; // the text table's buffer is reused by the next lookup
    EDT_PutSeparator(out, text.c_str());
}

} // namespace

// ---- Entry points ----

int EDT_Record(DataBuffer *out, EditNode *first, Record *rec) {
    return runChain(out, first, rec, 0, false);
}

// The format's suppress mask becomes the default for nodes that set none of their own, whereas
// EDT_Record runs with no default.
int EDT_Format(DataBuffer *out, EditNode *first, Record *rec, ApplDictFormat *format) {
    return runChain(out, first, rec, format ? format->suppress : 0, false);
}

int EDT_XFormat(DataBuffer *out, EditNode *first, Record *rec, ApplDictFormat *format) {
    return runChain(out, first, rec, format ? format->suppress : 0, true);
}

int EDT_Field(DataBuffer *out, EditNode *node, Record *rec, uint32_t *id) {
    if (id) *id = 0;
    if (out == nullptr || node == nullptr || rec == nullptr) return 0;
    Entry entry(node->suppress, false, rec);
    int rc = EDT_RunNode(out, node, rec, id, nullptr);
    // The 2 comes from EDT_RunLinked when the node asks for a linked record beyond the end of the
    // list. It is passed on as 1, so a caller stepping through occurrences can stop. Written and
    // unwritten values both give 0.
    if (rc == 2) return 1;
    return rc < 0 ? rc : 0;
}

// ---- Chains ----

int EDT_RunList(DataBuffer *out, EditNode *first, Record *rec, const EdtGroup *group) {
    // The limit ends chains that lead back to themselves through sub chains or links. A chain
    // beyond it counts as one without output, and the depth is taken back so that its neighbours
    // still run.
    if (++g_run.depth > maxEdtStk()) {
        --g_run.depth;
        return 0;
    }
    // The nodes write here and not into out, because a later AND node can still withdraw what came
    // before. The text reaches out at the end, and only when the chain has produced something.
    Buffer local(out->size ? out->size : kGrowStep);
    bool produced = false;
    EditNode *node = first;
    while (node) {
        int r = EDT_RunNode(&local.b, node, rec, nullptr, group);
        // An AND node without output empties the whole local buffer, which takes back everything
        // the chain has written so far, not just the text of the node before it.
        if (node->log == EDT_LOG_AND && r == 0) MEM_DataClear(&local.b);
        EditNode *next = node->next;
        // Take A, then B with AND, C exclusive and D with OR. If A and B both write, C is passed
        // over and D runs. If A writes nothing, B is passed over and C gets its turn. If A writes
        // but B does not, the text of A is dropped and C runs.
        if (produced || r == 1) {
            if (next == nullptr) {
                if (r == 1) produced = true;
                break;
            }
            if (next->log == EDT_LOG_AND) {
                // Runs on this node's outcome; produced stays as it is until it answers.
                node = next;
                continue;
            }
            if (next->log == EDT_LOG_EXCLUSIVE) {
                // The chain has output: exclusive alternatives up to the next OR node are out.
                while (next && next->log != EDT_LOG_OR)
                    next = next->next;
            }
            if (r == 1) produced = true;
        } else {
            // Nothing yet: the AND nodes that depend on this one are out.
            while (next && next->log == EDT_LOG_AND)
                next = next->next;
        }
        node = next;
    }
    // The local text was already escaped when the nodes appended it, so it is moved as it stands.
    // EDT_Append would escape it a second time in XML mode.
    if (produced) raw(out, local.b.data, local.b.length);
    --g_run.depth;
    return produced ? 1 : 0;
}

// ---- Nodes ----

int EDT_RunNode(DataBuffer *out, EditNode *node, Record *rec, uint32_t *id, const EdtGroup *group) {
    EditNode copy;
    if (group) {
        // Within a group the node works on a copy, as the dictionary's node is shared and must not
        // change. The copy is tied to one occurrence of the group's field but keeps its own
        // subfield, so a sub chain picks its subfields from the same field.
        copy = *node;
        copy.field.tag_entry = group->tag;
        copy.field.indicator1 = group->indicator1;
        copy.field.indicator2 = group->indicator2;
        copy.field.tag_occurrence = group->occurrence;
        node = &copy;
    }
    if (EDT_SkipBySublib(node, rec)) return 0;

    const char *info = node->info ? node->info : "";
    // A link on such a node is not followed here. Its sub chain, if it has one, runs on the
    // present record instead of on the linked ones.
    const bool kept_link = std::strncmp(info, "NUV_", 4) == 0 ||
                           std::strncmp(info, "SUB_", 4) == 0 ||
                           (std::strncmp(info, "GLOBAL_", 7) == 0 && node->sub != nullptr);

    DataDictTag *tag = node->field.tag_entry;
    if (tag == nullptr) {
        // The value is built apart from out, so that the BEFORE= and AFTER= texts are written only
        // once it is known that there is a value between them.
        Buffer nb(kNodeBufferSize);
        int r = 0;
        switch (node->system_value) {
        case EDT_SV_SYSID:
            r = EDT_PutRecordId(&nb.b, node, rec);
            break;
        case EDT_SV_RECNO:
            r = EDT_PutRecNo(&nb.b, node, rec);
            break;
        case EDT_SV_RECALL:
            r = EDT_PutRecAll(&nb.b, node, rec);
            break;
        case EDT_SV_SYSDATE:
            r = EDT_PutSysDate(&nb.b, node, rec);
            break;
        case EDT_SV_SYSTIME:
            r = EDT_PutSysTime(&nb.b, node, rec);
            break;
        case EDT_SV_USER:
            r = EDT_PutUser(&nb.b, node, rec);
            break;
        case EDT_SV_COUNT:
            r = EDT_PutLinkCount(&nb.b, node, rec);
            break;
        case EDT_SV_ADDRESS:
            r = EDT_PutAddress(&nb.b, node, rec);
            break;
        default:
            // The order matters for nodes that carry several of these: a link to follow wins over
            // a sub chain, and a sub chain wins over a text.
            if (node->link_file && node->link_no && !kept_link)
                r = EDT_RunLinked(&nb.b, node, rec, id);
            else if (node->sub)
                r = EDT_RunList(&nb.b, node->sub, rec, group);
            else if (hasText(node->text))
                r = EDT_PutText(&nb.b, node->text);
            break;
        }
        xmlOpen(out, node);
        const uint32_t mark = out->length;
        if (r == 1) {
            EDT_PutText(out, node->before);
            raw(out, nb.b.data, nb.b.length);
            pad(out, node);
            EDT_PutText(out, node->after);
        }
        // The procedure also runs when the node gave no value, and its answer replaces r, so it
        // can create output or withdraw it. It sees the BEFORE= and AFTER= texts too, but not the
        // XML tag, since mark was taken after the opening tag.
        if (hasText(node->proc)) r = callProcOn(out, mark, rec, node);
        xmlClose(out, node);
        return r;
    }

    // A field: every occurrence of the range, separated by the DELIM= text.
    const uint16_t highest = tag->max_occurrences ? tag->max_occurrences : 1;
    const uint16_t occ = node->field.tag_occurrence;
    auto lookup = [&](uint16_t i, FieldDesc *fld) {
        FLD_Init(fld);
        std::memcpy(fld->tag, tag->tag, 3);
        // A second indicator given alone is looked up with a blank in first place, because an
        // empty first position would end the indicator string early.
        if (node->field.indicator1 || node->field.indicator2) {
            fld->indicators[0] = node->field.indicator1 ? node->field.indicator1 : ' ';
            fld->indicators[1] = node->field.indicator2;
        }
        fld->occurrence = i;
        return REC_GetField(rec, fld, nullptr);
    };
    uint16_t from = occ, to = occ;
    if (occ == 0) {
        from = 1;
        to = highest;
    } else if (occ == REC_LAST) {
        // Every possible occurrence is probed and the highest one found is kept. When there is
        // none, last stays 1 and the loop below stops at its first lookup.
        uint16_t last = 1;
        for (uint16_t i = 1; i <= highest; ++i) {
            FieldDesc probe;
            if (lookup(i, &probe) == 0) last = i;
        }
        from = to = last;
    }

    bool produced = false;
    // The counter is wider than the range's own type, so a range ending at 65535 still ends; a
    // 16-bit counter would wrap to 0. The first occurrence that is not found ends the range.
    for (uint32_t i = from; i <= to; ++i) {
        FieldDesc fld;
        if (lookup(static_cast<uint16_t>(i), &fld) != 0) break;
        const char *ind = fld.indicators[0] ? fld.indicators : " ";
        if (node->cmp_ind == EDT_CMP_EQ && std::strcmp(ind, node->indicators) != 0) continue;
        if (node->cmp_ind == EDT_CMP_NE && std::strcmp(ind, node->indicators) == 0) continue;
        // When a single occurrence is asked for, i equals occ and no delimiter is written. With
        // occ 0 it is written from the second occurrence on, and a delimiter with text counts as
        // output.
        if (i > occ && i > 1) {
            int d = EDT_PutText(out, node->delim);
            if (!produced && d == 1) produced = true;
        }
        DataDictTag *subentry = node->field.subfield_entry;
        // The sub chain runs once for each occurrence, tied by the group to exactly this field, so
        // that subfields of different occurrences do not mix.
        if (tag->has_subfields && subentry == nullptr && node->sub) {
            EdtGroup g{tag, fld.indicators[0], fld.indicators[1], static_cast<uint16_t>(i)};
            if (EDT_RunList(out, node->sub, rec, &g) == 1) produced = true;
        } else if (subentry) {
            const uint16_t socc = node->field.subfield_occurrence;
            const uint16_t shigh = subentry->max_occurrences ? subentry->max_occurrences : 1;
            const uint32_t sfrom = socc ? socc : 1, sto = socc ? socc : shigh;
            for (uint32_t j = sfrom; j <= sto; ++j) {
                FieldDesc sub;
                FLD_Init(&sub);
                sub.tag[0] = subentry->tag[0];
                sub.occurrence = static_cast<uint16_t>(j);
                const uint8_t marker = rec->marker;
                rec->marker = REC_UNORDERED; // find the code wherever it stands
                int rc = FLD_GetSubfield(rec, &fld, &sub);
                rec->marker = marker;
                if (rc != 0) break;
                if (j > socc && j > 1) {
                    int d = EDT_PutText(out, node->delim);
                    if (!produced && d == 1) produced = true;
                }
                if (EDT_PutField(out, node, rec, &fld, &sub, id) == 1) produced = true;
            }
        } else if (EDT_PutField(out, node, rec, &fld, nullptr, id) == 1) {
            produced = true;
        }
    }
    return produced ? 1 : 0;
}

// ---- One value ----

int EDT_PutField(DataBuffer *out, EditNode *node, Record *rec, FieldDesc *fld, FieldDesc *sub,
                 uint32_t *id) {
    uint32_t skip = 0;
    // The chosen indicator says how many leading bytes to leave out. With nf_indicator '2' and
    // indicators "14", skip is 4 and "The Hobbit" becomes "Hobbit". A count greater than the
    // value's length is ignored and the value stays whole.
    if (node->nf_indicator == '1' || node->nf_indicator == '2') {
        char c = fld->indicators[node->nf_indicator - '1'];
        if (c >= '0' && c <= '9') skip = uint32_t(c - '0');
    }
    const FieldDesc *src = sub ? sub : fld;
    const char *data = reinterpret_cast<const char *>(src->data);
    uint32_t length = src->length;
    if (length >= skip) {
        data += skip;
        length -= skip;
    }
    const DataDictTag *entry = sub ? node->field.subfield_entry : node->field.tag_entry;
    if (entry == nullptr) return 0;

    Buffer value(maxFldLen());
    if (entry->type == DD_TYPE_LINK && node->link_file && node->link_no) {
        Buffer linked(maxFldLen());
        if (EDT_RunLinkedSub(&linked.b, data, length, node, entry) == 1)
            raw(&value.b, linked.b.data, linked.b.length);
    } else if (entry->has_subfields) {
        EDT_PutSubfields(&value.b, node, rec, fld, entry);
    } else {
        EDT_PutValue(&value.b, data, length, node, entry);
        // A fixed-width text field keeps its padding in the record; a closing text (AFTER=)
        // follows the value itself, not its padding: "(20001000000001)".
        if (entry->type == DD_TYPE_CHAR && hasText(node->after))
            while (value.b.length > 0 && value.b.data[value.b.length - 1] == ' ') --value.b.length;
    }
    // Decided before anything reaches out, so an empty value leaves behind no tag, BEFORE= text or
    // padding.
    if (value.b.length == 0) return 0;
    // An exist node only reports that there is a value, for instance as a condition for an AND
    // node after it.
    if (node->exist) return 1;

    xmlOpen(out, node);
    const uint32_t mark = out->length;
    putBefore(out, node->before);
    // Translation comes before the cut, because the table needs the full code; the length limit
    // then applies to the translated text.
    EDT_Translate(&value.b, node);
    uint32_t n = value.b.length;
    if (node->length && n > node->length) n = node->length;
    raw(out, value.b.data, n);
    // The length limit counts bytes and may fall inside a multi-byte character, so the end of the
    // output is trimmed to a character border.
    out->length = static_cast<uint32_t>(UTF_CutBuf(out->data, out->length));
    pad(out, node);
    EDT_PutText(out, node->after);
    // Unlike for a node without a field, the procedure's answer is not used here: the node counts
    // as having output even when the procedure empties its part.
    if (hasText(node->proc)) callProcOn(out, mark, rec, node);
    xmlClose(out, node);
    if (id && entry->type == DD_TYPE_LINK) *id = EDT_ValueToId(data, length);
    return 1;
}

// The first setting that applies decides: a date or number form, then a sign form, and otherwise
// the compare text, the character filter and the removal of sort marks. The result is 0 in every
// case, so a caller learns from the length of value whether something was written.
int EDT_PutValue(DataBuffer *value, const char *data, uint32_t length, EditNode *node,
                 const DataDictTag *) {
    char text[kNumberFormBytes + 1];
    const uint32_t n = length < kNumberFormBytes ? length : kNumberFormBytes;
    std::memcpy(text, data, n);
    text[n] = '\0';
    char out[64];

    switch (node->date_form) {
    case 'A':
    case 'G': {
        if (n < 8) return 0;
        char date[9];
        std::memcpy(date, text, 8);
        date[8] = '\0';
        // A date not set (zeros) writes nothing, so that its line is left out.
        if (std::strcmp(date, "00000000") == 0) return 0;
        char conv[DAT_MAXTEXT];
        if (DAT_Convert(6, node->date_form == 'A' ? 4 : 2, date, conv) != 0 || !conv[0]) return 0;
        EDT_Append(value, conv, uint32_t(std::strlen(conv)));
        // Fourteen or more bytes carry a time after the date: "20240315143005" adds " 14:30:05" to
        // the converted date.
        if (n >= 14) {
            std::snprintf(out, sizeof out, " %.2s:%.2s:%.2s", text + 8, text + 10, text + 12);
            EDT_Append(value, out, uint32_t(std::strlen(out)));
        }
        return 0;
    }
    case 'T': {
        if (n >= 8 && std::strncmp(text, "00000000", 8) == 0) return 0;
        const char *t = DAT_Format(text, COMM.date_template);
        if (t) EDT_Append(value, t, uint32_t(std::strlen(t)));
        return 0;
    }
    case 'D':
    case 'Y': {
        if (std::strcmp(text, "00000000") == 0) return 0;
        if (n < 8) return 0;
        char date[9];
        std::memcpy(date, text, 8);
        date[8] = '\0';
        char age[16] = {};
        DAT_Age(6, date, age);
        if (!age[0]) return 0;
        // Form 'D' gives the age in full tens, so 37 becomes 3, while 'Y' gives it unchanged.
        if (node->date_form == 'D') std::snprintf(age, sizeof age, "%d", std::atoi(age) / 10);
        EDT_Append(value, age, uint32_t(std::strlen(age)));
        return 0;
    }
    case 'N':
        std::snprintf(out, sizeof out, "%ld", STR_Long(text, int(n)));
        EDT_Append(value, out, uint32_t(std::strlen(out)));
        return 0;
    case 'C': {
        // Only the first full stop is changed, "12.50" to "12,50", and at most the first 20 bytes
        // of the value are written.
        if (char *dot = std::strchr(text, '.')) *dot = ',';
        EDT_Append(value, text, n);
        return 0;
    }
    case 'S':
        EDT_Append(value, data, length);
        return 0;
    default:
        break;
    }

    // Without this test an empty value would come out as a lone "+", "-" or "C" and count as
    // output.
    if (node->sign && length == 0) return 0;
    const bool minus = length && data[0] == '-';
    const bool signed_ = length && (data[0] == '-' || data[0] == '+');
    switch (node->sign) {
    case 'N':
        if (signed_)
            EDT_Append(value, data + 1, length - 1);
        else
            EDT_Append(value, data, length);
        return 0;
    case 'Y':
        if (!signed_) EDT_Append(value, "+", 1);
        EDT_Append(value, data, length);
        return 0;
    // Form 'X' turns the sign round: "-5" becomes "5", while both "5" and "+5" become "-5".
    case 'X':
        if (minus) {
            EDT_Append(value, data + 1, length - 1);
        } else {
            EDT_Append(value, "-", 1);
            if (signed_)
                EDT_Append(value, data + 1, length - 1);
            else
                EDT_Append(value, data, length);
        }
        return 0;
    case 'C':
        EDT_Append(value, minus ? "D" : "C", 1);
        return 0;
    default:
        break;
    }
    EDT_PutPart(value, length, data, node);
    if (hasText(node->chars)) EDT_KeepChars(value, node->chars);
    EDT_StripSortMarks(value, node->suppress);
    return 0;
}

int EDT_PutPart(DataBuffer *value, uint32_t length, const char *data, EditNode *node) {
    // start counts bytes from 0, so a value of 5 bytes with start 5 has nothing left.
    if (length <= node->start) return 0;
    const char *rest = data + node->start;
    const uint32_t len = length - node->start;
    if (node->compare == nullptr) return EDT_Append(value, rest, len);
    const char *cmp = node->compare;
    const uint32_t clen = uint32_t(std::strlen(cmp));
    // The compare text reads as followed by NUL bytes.
    auto equal = [&](uint32_t n) {
        // The NUL bytes make a longer value differ from a shorter compare text. For "ger" without
        // a compare length, "german" is tested over 6 bytes and fails at the "m"; with length 3 it
        // matches, and the whole "german" is written.
        for (uint32_t k = 0; k < n; ++k)
            if (rest[k] != (k < clen ? cmp[k] : '\0')) return false;
        return true;
    };
    auto find = [&]() -> int64_t {
        for (uint32_t p = 0; p + clen <= len; ++p)
            if (std::memcmp(rest + p, cmp, clen) == 0) return p;
        return -1;
    };
    switch (node->cmp_field) {
    case EDT_CMP_EQ: {
        if (len < node->cmp_length) return 0;
        uint32_t n = node->cmp_length ? node->cmp_length : len;
        return equal(n) ? EDT_Append(value, rest, len) : 0;
    }
    case EDT_CMP_NE: {
        // A value too short for the compare length cannot be equal, so this case writes it and the
        // equal case above drops it.
        if (len < node->cmp_length) return EDT_Append(value, rest, len);
        uint32_t n = node->cmp_length ? node->cmp_length : len;
        return equal(n) ? 0 : EDT_Append(value, rest, len);
    }
    // Keeps what stands before the first match: "Smith, John" with ", " gives "Smith". A value
    // without the text is kept whole, whereas the right-hand case writes nothing then.
    case EDT_CMP_LEFT: {
        if (clen > len) return EDT_Append(value, rest, len);
        int64_t p = find();
        return EDT_Append(value, rest, p < 0 ? len : uint32_t(p));
    }
    case EDT_CMP_RIGHT: {
        if (clen > len) return 0;
        int64_t p = find();
        if (p < 0) return 0;
        // For "Smith, John" and ", " the match is at 5, which leaves 11 - 5 - 2 = 4 bytes, "John".
        return EDT_Append(value, rest + p + clen, len - uint32_t(p) - clen);
    }
    default:
        return 0;
    }
}

int EDT_PutSubfields(DataBuffer *value, EditNode *node, Record *rec, FieldDesc *fld,
                     const DataDictTag *) {
    const char *codes = node->text;
    const char *delim = node->subdelim;
    bool first = true;
    // This branch keeps the order of the field, the other one that of the code list. For a field
    // with a then b and the codes "ba", no_subsort gives a before b, and without it b comes first.
    if (!hasText(codes) || node->no_subsort) {
        FieldDesc sub;
        for (int rc = FLD_GetFirstSubfield(rec, fld, &sub); rc == 0;
             rc = FLD_GetNextSubfield(rec, fld, &sub)) {
            if (hasText(codes) && !EDT_HasCode(codes, sub.tag[0])) continue;
            if (delim) {
                if (!first) EDT_PutSeparator(value, delim);
            } else {
                const char mark[3] = {'$', '$', sub.tag[0]};
                EDT_Append(value, mark, 3);
            }
            EDT_Append(value, reinterpret_cast<const char *>(sub.data), sub.length);
            first = false;
        }
        // Without a delimiter the result keeps its "$$" codes, and it leaves here so that the
        // character filter and the sort mark removal do not touch it.
        if (delim == nullptr) return 0;
    } else {
        const uint8_t marker = rec->marker;
        rec->marker = REC_UNORDERED;
        for (const char *c = codes; *c; ++c) {
            FieldDesc sub;
            FLD_Init(&sub);
            sub.tag[0] = *c;
            // Only the first subfield of each listed code is taken; the other branch writes
            // repeated ones as well.
            sub.occurrence = 1;
            if (FLD_GetSubfield(rec, fld, &sub) != 0) continue;
            if (!first) {
                if (delim)
                    EDT_PutSeparator(value, delim);
                else
                    EDT_Append(value, " ", 1);
            }
            EDT_Append(value, reinterpret_cast<const char *>(sub.data), sub.length);
            first = false;
        }
        rec->marker = marker;
    }
    if (hasText(node->chars)) EDT_KeepChars(value, node->chars);
    EDT_StripSortMarks(value, node->suppress);
    return 0;
}

// ---- Linked records ----

int EDT_RunLinked(DataBuffer *out, EditNode *node, Record *rec, uint32_t *id) {
    DataDictFile *file;
    DataDictLink *link;
    if (!nodeLink(node->link_file, node->link_no, &file, &link)) return 0;
    IdList ids{};
    // Frees the list on every way out of the function, including the early returns below.
    struct Free {
        IdList *l;
        ~Free() { LST_Free(l); }
    } free_ids{&ids};
    if (linkList(file, link, rec->id, &ids, 'B', node->compare) < 0) return 0;
    if (ids.count == 0) return 0;
    if (ids.count > 1 && node->date_form == 'V') EDT_PickValid(file, &ids);
    // limit is the least number of linked records wanted: with 2, a single one gives no output.
    if (node->limit > ids.count) return 0;
    // Without a sub chain the number of linked records is itself the value. The number of a sole
    // linked record goes to id only when the node has an info text.
    if (node->sub == nullptr) {
        if (!node->exist) {
            char n[24];
            std::snprintf(n, sizeof n, "%ld", long(ids.count));
            raw(out, n);
        }
        if (hasText(node->info) && ids.count == 1 && id) *id = uint32_t(ids.ids[0]);
        return 1;
    }
    // The ids are records of the link's own file, which point to this record.
    DataDictFile *target = file;
    OwnedRecord linked;
    bool produced = false;
    const uint16_t occ = node->field.tag_occurrence;
    if (occ != 0) {
        // Occurrences count from 1 and the list from 0, so occurrence 3 reads ids[2].
        uint32_t k = occ == REC_LAST ? ids.count : occ;
        if (k > ids.count) return 2;
        uint32_t lid = uint32_t(ids.ids[k - 1]);
        if (readOwned(linked, target, lid, REC_EXTERNAL) == 0 &&
            EDT_RunList(out, node->sub, &linked.rec, nullptr) == 1) {
            produced = true;
            if (id) *id = lid;
        }
    } else {
        for (uint32_t k = 0; k < ids.count; ++k) {
            int rc = readOwned(linked, target, uint32_t(ids.ids[k]), REC_EXTERNAL);
            // A reading error ends the list but keeps what was written before it, while a record
            // that is not there is just passed over.
            if (rc < 0) break;
            if (rc != 0) continue;
            if (k > 0) {
                int d = EDT_PutText(out, node->delim);
                if (!produced && d == 1) produced = true;
            }
            if (EDT_RunList(out, node->sub, &linked.rec, nullptr) == 1) produced = true;
        }
    }
    // An exist node keeps its answer but not its text. This empties the entire buffer, so out must
    // hold nothing but this node's output, as the buffer passed by EDT_RunNode does.
    if (node->exist) MEM_DataClear(out);
    return produced ? 1 : 0;
}

int EDT_RunLinkedSub(DataBuffer *out, const char *value, uint32_t length, EditNode *node,
                     const DataDictTag *) {
    // Here the field's value is itself the number of the linked record, so the link is followed
    // from this record to its target file. EDT_RunLinked goes the other way and collects the
    // records that point here.
    uint32_t lid = EDT_ValueToId(value, length);
    if (lid == 0) return 0;
    DataDictFile *file;
    DataDictLink *link;
    if (!nodeLink(node->link_file, node->link_no, &file, &link)) return 0;
    OwnedRecord linked;
    int rc = readOwned(linked, targetFile(file, link), lid, REC_EXTERNAL);
    if (rc < 0) return rc;
    if (rc != 0) return 0;
    if (node->sub) return EDT_RunList(out, node->sub, &linked.rec, nullptr);
    // Without a sub chain the linked record is shown by the link's reference field, through a
    // temporary node that forms a chain of one.
    EditNode bare;
    EDT_InitNode(&bare, &link->ref_tag);
    return EDT_RunList(out, &bare, &linked.rec, nullptr);
}

int EDT_PutLinkCount(DataBuffer *out, EditNode *node, Record *rec) {
    DataDictFile *file;
    DataDictLink *link;
    if (!nodeLink(node->link_file, node->link_no, &file, &link)) return 0;
    IdList l1{}, l2{}, l3{}, all{};
    struct Free {
        IdList *l[4];
        ~Free() {
            for (IdList *x : l)
                LST_Free(x);
        }
    } free_ids{{&l1, &l2, &l3, &all}};
    const char mode = node->cascade == 'Y' ? 'C' : 'B';
    if (linkList(file, link, rec->id, &l1, mode, node->compare) < 0) return 0;
    long count = long(l1.count);
    // With a second link the first count is replaced. The records linked directly to this one and
    // those linked to the records of the first list are joined, so one reached both ways counts
    // once: 4, 7 and 7, 9 give 3.
    if (node->sub) {
        EditNode *second = node->sub;
        DataDictFile *file2;
        DataDictLink *link2;
        if (!nodeLink(second->link_file, second->link_no, &file2, &link2)) return 0;
        const char mode2 = second->cascade == 'Y' ? 'C' : 'B';
        if (linkList(file2, link2, rec->id, &l2, mode2, nullptr) < 0) return 0;
        RET_LstLinkList(COMM.current_pool, file2, link2, &l1, &l3, mode2);
        if (LST_Bool(&all, &l2, &l3, 'O') < 0) return 0;
        count = long(all.count);
    }
    // A count of zero gives no output at all, so the node's surrounding texts are left out too.
    if (count <= 0) return 0;
    char n[24];
    std::snprintf(n, sizeof n, "%ld", count);
    raw(out, n);
    return 1;
}

// Cuts the list to one record: the first whose range from field 108 to field 109 includes the
// start date, both ends counted. If none does, the first number stays. With 11, 12, 13 and a match
// on 12, the swap gives 12, 11, 13 and the new count leaves 12.
int EDT_PickValid(DataDictFile *file, IdList *ids) {
    if (ids == nullptr || ids->count == 0) return 0;
    OwnedRecord r;
    for (uint32_t k = 0; k < ids->count; ++k) {
        // The internal form is needed because both dates are read as 4-byte binary numbers.
        if (readOwned(r, file, uint32_t(ids->ids[k]), REC_INTERNAL) != 0) continue;
        FieldDesc from, to;
        FLD_Init(&from);
        FLD_Init(&to);
        std::memcpy(from.tag, "108", 3);
        std::memcpy(to.tag, "109", 3);
        if (REC_GetField(&r.rec, &from, nullptr) != 0 || REC_GetField(&r.rec, &to, nullptr) != 0)
            continue;
        if (from.length < 4 || to.length < 4) continue;
        int32_t a = MEM_GetFW(from.data), b = MEM_GetFW(to.data);
        if (a <= COMM.start_date && COMM.start_date <= b) {
            std::swap(ids->ids[0], ids->ids[k]);
            break;
        }
    }
    ids->count = 1;
    return 0;
}

// ---- Translation ----

int EDT_Translate(DataBuffer *value, EditNode *node) {
    if (node->tab == nullptr || COMM.current_pool == nullptr) return 0;
    EditNode *table = GEN_GetInfoTab(COMM.current_pool, node->tab);
    if (table == nullptr || value->length >= kTranslateMax) return 0;
    // Copied because the value is emptied before its translation is written into it.
    const std::string v(value->data, value->length);
    const char *pool_name = COMM.current_pool->dd_pool ? COMM.current_pool->dd_pool->name : "";
    if (table->system_value == EDT_SV_TABLE) {
        char lang[TAB_CODE_SIZE];
        GTX_GetLanguage(lang);
        char text[TAB_TEXT_SIZE] = {};
        TAB_GetTextFromInfo(pool_name, table->table_file, table->table_no, lang, v.c_str(), text);
        // A code without a text in the table stays as it is; the other two kinds of table below do
        // the same.
        if (text[0]) {
            MEM_DataClear(value);
            EDT_Append(value, text, uint32_t(std::strlen(text)));
        }
        return 0;
    }
    if (table->text && std::strcmp(table->text, "SUBLIBRARY") == 0) {
        DataDictPool *dd = COMM.current_pool->dd_pool;
        char line[SUP_TEXT_SIZE] = {};
        SUP_GetLine(pool_name, dd ? dd->setup_file : 0, "", "SUBLIB", v.c_str(), line);
        if (line[0]) {
            TextSlice name{};
            UTL_SublibName(&name, line);
            if (name.length) {
                const std::string names(name.text, name.length); // the slice lies in line
                MEM_DataClear(value);
                EDT_Append(value, names.data(), uint32_t(names.size()));
            }
        }
        return 0;
    }
    for (EditNode *e = table; e; e = e->next) {
        if (e->info && v == e->info) {
            const char *t = GTX_Text("Text", e->text);
            MEM_DataClear(value);
            EDT_Append(value, t, uint32_t(std::strlen(t)));
            return 0;
        }
    }
    return 0;
}

// ---- Texts and appending ----

int EDT_PutText(DataBuffer *out, const char *name) {
    if (name == nullptr) return 0;
    const char *t = GTX_Text("Text", name);
    if (t == nullptr || t[0] == '\0') return 0;
    // In XML mode any text that begins with a newline becomes this one element, whatever follows
    // the newline.
    if (g_run.xml && t[0] == '\n') {
        raw(out, "<LF />");
        return 1;
    }
    EDT_Append(out, t, uint32_t(std::strlen(t)));
    return 1;
}

int EDT_PutSeparator(DataBuffer *out, const char *separator) {
    if (separator == nullptr || separator[0] == '\0') return 0;
    const char *t = separator;
    const char *mark = t + std::strspn(t, " ");
    // Separators that do not start with one of these marks after their blanks, such as " - ", are
    // added unchanged.
    if (*mark != '\0' && std::strchr(":;/=,.", *mark) != nullptr) {
        uint32_t end = out->length;
        while (end > 0 && out->data[end - 1] == ' ')
            --end;
        const char last = end > 0 ? out->data[end - 1] : '\0';
        // The same mark, or any mark but the full stop (which also ends abbreviations): the
        // text before brings its own punctuation.
        if (last != '\0' && (last == *mark || (last != '.' && std::strchr(":;/=,", last)))) {
            // Only the blanks that follow the separator's mark, as many as the text before
            // lacks.
            t = mark + 1;
            // After "Title :" the separator " : " adds one blank and gives "Title : ". If the text
            // already ends in "Title : ", that blank is left out as well and nothing is added.
            // After "Inc." it is written in full, giving "Inc. : ".
            if (out->length > end && *t == ' ') ++t;
        }
    }
    return EDT_Append(out, t, uint32_t(std::strlen(t)));
}

// Values and texts pass through here so that XML mode escapes them exactly once. The result is 0
// in all cases and says nothing about output.
int EDT_Append(DataBuffer *out, const char *bytes, uint32_t length) {
    if (length == 0) return 0;
    if (!g_run.xml) {
        raw(out, bytes, length);
        return 0;
    }
    // XML_TextOut stops at a zero byte, so the bytes are terminated first.
    std::string text(bytes, length);
    Buffer escaped(maxFldLen());
    XML_TextOut(&escaped.b, text.c_str(), int(text.size()));
    raw(out, escaped.b.data, escaped.b.length);
    return 0;
}

// ---- Conditions and small helpers ----

int EDT_SkipBySublib(EditNode *node, Record *rec) {
    if (node->filter == nullptr || node->pool_variant) return 0;
    const char *want;
    // The sublibrary of the run belongs to the record it started with. In the chain of a linked
    // record this test therefore compares the linked record with that starting record.
    if (std::strcmp(node->filter, "SUBLIBREC") == 0)
        want = g_run.sublib;
    else if (std::strcmp(node->filter, "SUBLIBCOM") == 0)
        want = COMM.sublibrary;
    else
        return 0;
    // With no sublibrary to compare, the node is not skipped.
    if (want[0] == '\0') return 0;
    char sub[6] = {};
    RCS_Get(rec, "SUB", sub, 5);
    return std::strcmp(sub, want) != 0 ? 1 : 0;
}

uint32_t EDT_ValueToId(const char *value, uint32_t length) {
    char digits[10];
    // Nine digits always fit the number type. "000001234" gives 1234; text without leading digits,
    // zero or a negative number gives 0, which callers take as no link.
    uint32_t n = length < 9 ? length : 9;
    std::memcpy(digits, value, n);
    digits[n] = '\0';
    long id = std::strtol(digits, nullptr, 10);
    return id > 0 ? uint32_t(id) : 0;
}

void EDT_InitNode(EditNode *node, const FieldSource *source) {
    // Clearing the bytes leaves every pointer empty, so the node has no successor, sub chain or
    // texts. This works only as long as EditNode remains a plain structure.
    std::memset(node, 0, sizeof *node);
    if (source) node->field = *source;
    node->value_type = EDT_TYPE_VAR;
    node->log = EDT_LOG_OR;
    node->fill = ' ';
}

void EDT_KeepChars(DataBuffer *value, const char *keep) {
    uint32_t w = 0;
    for (uint32_t r = 0; r < value->length; ++r)
        if (value->data[r] != '\0' && std::strchr(keep, value->data[r]))
            value->data[w++] = value->data[r];
    value->length = w;
}

void EDT_StripSortMarks(DataBuffer *value, uint8_t mask) {
    if (mask == 0) mask = g_run.default_mask;
    if (!(mask & EDT_SUPPRESS_NSO)) return;
    uint32_t w = 0;
    for (uint32_t r = 0; r < value->length; ++r) {
        // The two bytes are the UTF-8 form of one character, U+00AC. Only the marks go and the
        // text between them stays, so a marked "The" before "Hobbit" is still shown.
        if (r + 1 < value->length && uint8_t(value->data[r]) == 0xC2 &&
            uint8_t(value->data[r + 1]) == 0xAC) {
            ++r;
            continue;
        }
        value->data[w++] = value->data[r];
    }
    value->length = w;
}

int EDT_HasCode(const char *codes, char code) {
    // A zero code is refused first, since strchr would find it at the end of the list.
    return codes && code && std::strchr(codes, code) ? 1 : 0;
}

// ---- System values ----

int EDT_PutRecordId(DataBuffer *out, EditNode *, Record *rec) {
    if (rec == nullptr) return 0;
    char n[16];
    std::snprintf(n, sizeof n, "%09ld", long(rec->id));
    EDT_Append(out, n, uint32_t(std::strlen(n)));
    return 1;
}

namespace {
int putNumber(DataBuffer *out, long value) {
    // Zero counts as no value, so the node's BEFORE= and AFTER= texts are not written either.
    if (value == 0) return 0;
    char n[24];
    std::snprintf(n, sizeof n, "%ld", value);
    EDT_Append(out, n, uint32_t(std::strlen(n)));
    return 1;
}
int putCut(DataBuffer *out, const char *text, uint16_t length) {
    size_t n = std::strlen(text);
    // A length of 0 means uncut. The date "20240315" with length 4 gives "2024".
    if (length && length < n) n = length;
    EDT_Append(out, text, uint32_t(n));
    return 1;
}
} // namespace

int EDT_PutRecNo(DataBuffer *out, EditNode *, Record *) {
    return putNumber(out, COMM.list_record_no);
}

int EDT_PutRecAll(DataBuffer *out, EditNode *, Record *) {
    return putNumber(out, COMM.list_record_count);
}

int EDT_PutSysDate(DataBuffer *out, EditNode *node, Record *) {
    const char *tmpl = "YYYYMMDD";
    if (node->date_form == 'A')
        tmpl = "MM/DD/YYYY";
    else if (node->date_form == 'G')
        tmpl = "DD.MM.YYYY";
    else if (node->date_form == 'T')
        tmpl = COMM.date_template;
    return putCut(out, DAT_Sysdate(tmpl), node->length);
}

int EDT_PutSysTime(DataBuffer *out, EditNode *node, Record *) {
    return putCut(out, DAT_Sysdate("HHMISS"), node->length);
}

int EDT_PutUser(DataBuffer *out, EditNode *, Record *) {
    if (COMM.current_user == nullptr) return 0;
    EDT_Append(out, COMM.current_user->name, uint32_t(std::strlen(COMM.current_user->name)));
    return 1;
}

int EDT_PutAddress(DataBuffer *out, EditNode *node, Record *) {
    // The node's text serves as the key of the address line here and is not written itself.
    if (!hasText(node->text) || COMM.current_pool == nullptr) return 0;
    DataDictPool *dd = COMM.current_pool->dd_pool;
    char line[SUP_TEXT_SIZE] = {};
    SUP_GetLine(dd ? dd->name : "", dd ? dd->setup_file : 0, COMM.sublibrary, "ADDRESS", node->text,
                line);
    if (line[0] == '\0') return 0;
    EDT_Append(out, line, uint32_t(std::strlen(line)));
    return 1;
}

// ---- Output procedures ----

namespace {
struct ProcEntry {
    char name[32];
    EdtProc proc;
};
// The entry with the empty name ends the search in EDT_FindProc, so new procedures go before it.
// Names are matched exactly, including case.
const ProcEntry kProcs[] = {
    {"urlalias", EDT_ProcUrlAlias},
    {"objauth", EDT_ProcObjAuth},
    {"homelib", EDT_ProcHomeLib},
    {"", nullptr},
};
} // namespace

EdtProc EDT_FindProc(const char *name) {
    for (const ProcEntry *p = kProcs; p->name[0]; ++p)
        if (std::strcmp(p->name, name) == 0) return p->proc;
    return nullptr;
}

int EDT_CallProc(DataBuffer *out, Record *rec, EditNode *node) {
    EdtProc proc = EDT_FindProc(node->proc);
    if (proc == nullptr) {
        std::printf("Procedure \"%s\" unknown\n", node->proc);
        std::fflush(stdout);
        // An unknown name is reported, and the text stays as the node wrote it.
        return out->length ? 1 : 0;
    }
    proc(out, rec, node);
    // The procedure's own result is ignored; what counts is whether it left text in the buffer.
    return out->length ? 1 : 0;
}

int EDT_ProcUrlAlias(DataBuffer *out, Record *, EditNode *) {
    // The buffer is both input and output, so the path is copied out before it is emptied for the
    // address.
    std::string path(out->data ? out->data : "", out->length);
    // In XML mode the path was written escaped; the address is escaped once, when appended.
    if (g_run.xml) path = unescape(path);
    MEM_DataClear(out);
    char url[IFS_URL_SIZE];
    REC_HOOKS.object_url(path.c_str(), url);
    EDT_Append(out, url, uint32_t(std::strlen(url)));
    return out->length ? 1 : 0;
}

int EDT_ProcObjAuth(DataBuffer *out, Record *rec, EditNode *node) {
    DataDictFile *file;
    DataDictLink *link;
    if (!nodeLink(node->link_file, node->link_no, &file, &link)) return out->length ? 1 : 0;
    DataDictFile *target = targetFile(file, link);
    // The permission hook gets just a record number, so the current file is switched to the one
    // that belongs to the link's target for the duration of the call and put back afterwards.
    ApplDictFile *saved = COMM.current_file;
    for (ApplDictFile *f = COMM.current_pool->files; f; f = f->next)
        if (f->dd_file && f->dd_file->number == target->number) {
            COMM.current_file = f;
            break;
        }
    if (!REC_HOOKS.object_perm(rec ? rec->id : 0)) MEM_DataClear(out);
    COMM.current_file = saved;
    return out->length ? 1 : 0;
}

int EDT_ProcHomeLib(DataBuffer *out, Record *, EditNode *) {
    // The text is kept only if it equals the end user's own sublibrary in length and bytes. No end
    // user, no users file or an unreadable user record all leave keep false, and the output is
    // emptied.
    bool keep = false;
    if (COMM.end_user_id > 0 && COMM.current_pool) {
        const char *name = GEN_ADName(COMM.current_pool->names, "USERS");
        ApplDictFile *users = name ? GEN_ADFile(COMM.current_pool->files, name) : nullptr;
        OwnedRecord user;
        if (users && users->dd_file &&
            readOwned(user, users->dd_file, uint32_t(COMM.end_user_id), REC_EXTERNAL) == 0) {
            char sub[11] = {};
            RCS_Get(&user.rec, "SUB", sub, 10);
            keep = out->length == std::strlen(sub) && std::memcmp(out->data, sub, out->length) == 0;
        }
    }
    if (!keep) MEM_DataClear(out);
    return out->length ? 1 : 0;
}
