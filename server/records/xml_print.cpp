// XML and print record bodies (see xml_print.h).
#include "server/records/xml_print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/xmlw.h"
#include "server/records/editing.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/outside_services.h"
#include "server/records/link_expansion.h"
#include "server/records/linked_retrieval.h"

namespace {

// Builds the body of a record twice over, as XML elements and as plain print lines, from the same
// display formats. XFRM_Record takes pool and file from COMM, finds the format, reads the record
// if none is given and wraps the body in a document; XFRM_RecOut then transforms that document.
// XFRM_RecBody and PFRM_RecBody choose between the edited, full and tag-by-tag layouts. Values
// gather in a Buffer, which frees its memory at the end of its scope, and reach the output through
// xtag, PFRM_PutLine or PFRM_PutText.
struct Buffer {
    DataBuffer b{};
    Buffer() = default;
    ~Buffer() { MEM_DataFree(&b); }
    // Copying is ruled out because two copies would free the same memory.
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    // Lets a Buffer stand wherever a DataBuffer pointer is wanted, as in EDT_Format(&v, ...). The
    // address of the Buffer itself cannot be had with a plain & any more.
    DataBuffer *operator&() { return &b; }
    // Takes the length from the buffer, not from a NUL; a buffer never filled has no data and
    // gives an empty string.
    std::string str() const { return std::string(b.data ? b.data : "", b.length); }
};

int append(DataBuffer *out, const std::string &s) {
    if (s.empty()) return 0;
    return MEM_DataMove(out, static_cast<uint32_t>(s.size()), s.data());
}

std::string bytes(const uint8_t *p, uint32_t n) {
    return std::string(reinterpret_cast<const char *>(p), n);
}

// XML_TaggedOut stops at a NUL byte; the value's bytes up to there are what is written.
void tagged(DataBuffer *out, const char *name, const std::string &text) {
    XML_TaggedOut(out, name, text.c_str());
}

// Writes one element with NAME, SUB and CONTENT in this order. A null sub leaves SUB out, while a
// blank one still writes the element, as XFRM_RecTag does for fields without subfields.
void xtag(DataBuffer *out, const char *element, const std::string &name, const std::string *sub,
          const std::string &content) {
    XML_TagOpen(out, element);
    tagged(out, "NAME", name);
    if (sub) tagged(out, "SUB", *sub);
    tagged(out, "CONTENT", content);
    XML_TagClose(out);
}

// Cuts one node out of the format's chain. The suppress setting of the format applies only where
// the node has none. Working on a copy matters, because fieldValue writes the occurrence into the
// node and the format's own node must not change.
EditNode single(const EditNode *node, const ApplDictFormat *format) {
    EditNode copy = *node;
    copy.next = nullptr;
    if (copy.suppress == 0 && format) copy.suppress = format->suppress;
    return copy;
}

std::string label(const EditNode *node) {
    return GTX_Text("Tags", node->name_text);
}

// The linked records of a RECLIST node (mode 'B'); false when there is no link.
bool linkedIds(const EditNode *node, Record *rec, IdList *ids, DataDictFile **file) {
    ApplDictPool *p = COMM.current_pool;
    if (p == nullptr || p->dd_pool == nullptr || node->link_file == 0 || node->link_no == 0 ||
        node->sub == nullptr)
        return false;
    *file = GEN_DDFile(p->dd_pool->files, node->link_file);
    if (*file == nullptr) return false;
    DataDictLink *link = GEN_DDLink((*file)->links, node->link_no);
    if (link == nullptr) return false;
    // A link without records still counts as found and leaves ids empty; only a negative code is a
    // failure.
    return RET_GetLinkList(p, *file, link, static_cast<int32_t>(rec->id), ids, 'B') >= 0;
}

// Calls each(value) for the sub-procedure text of every linked record, at most most records
// when most is not 0 (none at all when there are more).
template <typename F>
void eachLinked(const EditNode *node, ApplDictFormat *format, Record *rec, uint32_t most, F each) {
    IdList ids{};
    DataDictFile *file = nullptr;
    if (linkedIds(node, rec, &ids, &file) && (most == 0 || ids.count <= most)) {
        for (uint32_t i = 0; i < ids.count; ++i) {
            int32_t id = 0;
            LST_Get(&ids, i, &id);
            Record linked{};
            int rc = REC_Read(COMM.current_pool->dd_pool, file, static_cast<uint32_t>(id), &linked,
                              REC_MaxRecLen(), REC_EXTERNAL);
            // A read error ends the list, and what was passed on before it stays in the output. A
            // record that is not there (1) is passed over.
            if (rc < 0) break;
            if (rc == 1) continue;
            Buffer v;
            rc = EDT_Format(&v, node->sub, &linked, format);
            // Freed before rc is tested, so that a failed format does not leak the linked record.
            REC_Free(&linked);
            if (rc != 0) break;
            if (v.b.length > 0) each(v.str());
        }
    }
    // Reached on every path, also when no link was found or the list was over the limit.
    LST_Free(&ids);
}

// Puts the text of occurrence occ in value, which is emptied first so that nothing of the previous
// occurrence remains. The node is changed, so callers pass their copy from single.
int fieldValue(DataBuffer *value, EditNode *node, Record *rec, uint16_t occ) {
    node->field.tag_occurrence = occ;
    MEM_DataClear(value);
    uint32_t id = 0;
    return EDT_Field(value, node, rec, &id);
}

// Moves on to the next field that the current file's dictionary knows, starting from the field
// that rc reports. Callers pass the result of REC_GetFirstField or REC_GetNextField as rc, so one
// loop serves both. False means the end of the fields, or no current file.
bool definedFields(Record *rec, FieldDesc *f, DataDictTag **entry, int rc) {
    DataDictFile *dd = COMM.current_file ? COMM.current_file->dd_file : nullptr;
    for (; rc == 0 && dd; rc = REC_GetNextField(rec, f)) {
        // One byte more than the tag, zeroed, so that the three copied bytes end in a NUL.
        char tag[4] = {};
        std::memcpy(tag, f->tag, 3);
        *entry = GEN_DDTag(dd->tags, tag);
        if (*entry) return true;
    }
    return false;
}

// Six characters whatever the field holds, since both parts are padded and cut: tag 100 with
// indicators 10 gives "10010 ", and 008 without indicators gives "008" and three blanks. The
// continuation lines of PFRM_RecTag count on this width.
std::string fieldLabel(const FieldDesc &f) {
    char label[16];
    std::snprintf(label, sizeof label, "%-3.3s%-2.2s ", f.tag, f.indicators);
    return label;
}

} // namespace

// ---- XML ----

int XFRM_RecTag(DataBuffer *out, ApplDictFormat *format, Record *rec) {
    (void)format;
    int rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
    if (rc < 0) return rc;
    char idn[16];
    std::snprintf(idn, sizeof idn, "%09ld", static_cast<long>(rec->id));
    // Stands for an absent subfield code, and for the name from the second subfield of a field
    // onwards.
    std::string blank = " ";
    xtag(out, "XTAG", "IDN", &blank, idn);
    FieldDesc f;
    FLD_Init(&f);
    DataDictTag *entry = nullptr;
    for (bool more = definedFields(rec, &f, &entry, REC_GetFirstField(rec, &f)); more;
         more = definedFields(rec, &f, &entry, REC_GetNextField(rec, &f))) {
        std::string lab = fieldLabel(f);
        if (entry->has_subfields) {
            FieldDesc s;
            FLD_Init(&s);
            bool first = true;
            for (int q = FLD_GetFirstSubfield(rec, &f, &s); q == 0;
                 q = FLD_GetNextSubfield(rec, &f, &s)) {
                // Subfields unknown to the dictionary are passed over before first is cleared, so
                // the label goes to the first subfield that is really written.
                if (GEN_DDTag(entry->subfields, s.tag) == nullptr) continue;
                std::string code(1, s.tag[0]);
                xtag(out, "XTAG", first ? lab : blank, &code, bytes(s.data, s.length));
                first = false;
            }
        } else {
            xtag(out, "XTAG", lab, &blank, bytes(f.data, f.length));
        }
    }
    return 0;
}

// Writes the nodes of the format in order, with one element per non-empty value. A value that
// cannot be made ends its node, not the record, and the result is 0 in either case.
int XFRM_RecFull(DataBuffer *out, ApplDictFormat *format, Record *rec) {
    Buffer value;
    for (EditNode *n = format->tags; n; n = n->next) {
        EditNode node = single(n, format);
        std::string lab = label(&node);
        const char *element = node.xtag && node.xtag[0] ? node.xtag : "XTAG";
        if (node.system_value == EDT_SV_RECLIST) {
            eachLinked(&node, format, rec, node.limit ? node.limit : 50,
                       [&](const std::string &v) { xtag(out, element, lab, nullptr, v); });
            continue;
        }
        uint16_t first = 0, last = 0;
        FRM_Range(&node, &first, &last);
        uint16_t sorted[50] = {};
        int nsorted = 0;
        if (node.sort && last > first)
            nsorted = FRM_SortOccurrences(&node, rec, first, last, sorted);
        bool withTag = node.field.tag_entry != nullptr;
        // With fewer than two sorted occurrences there is nothing to order, and the plain loop
        // below handles the node.
        if (nsorted >= 2) {
            for (int i = 0; i < nsorted; ++i) {
                if (fieldValue(&value, &node, rec, sorted[i]) != 0) break;
                if (withTag && value.b.length == 0) break;
                if (value.b.length > 0) xtag(out, element, lab, nullptr, value.str());
            }
            continue;
        }
        // The counter is wider than last on purpose: a 16-bit one would wrap to 0 after 65535 and
        // the loop would never end.
        for (uint32_t occ = first; occ <= last; ++occ) {
            if (fieldValue(&value, &node, rec, static_cast<uint16_t>(occ)) != 0) break;
            int cover = FRM_VirtualCover(&value, &node, rec, 0);
            // An empty value ends a node for a whole tag. A node for a subfield goes on, because a
            // later occurrence may have it: if the first 245 lacks $c and the second has it, the
            // second is still written. Nodes without a tag also go on. A cover from
            // FRM_VirtualCover ends the node after at most one element.
            if (cover || !withTag || value.b.length > 0) {
                if (value.b.length > 0) xtag(out, element, lab, nullptr, value.str());
                if (cover) break;
            } else if (node.field.subfield_entry == nullptr) {
                break;
            }
        }
    }
    return 0;
}

int XFRM_RecEdit(DataBuffer *out, ApplDictFormat *format, ApplDictColumn *column, Record *rec) {
    Buffer value;
    // The first column of a format with several stands for all of them. Any other column is
    // written alone, and a null column, or one without nodes of its own, falls back to the nodes
    // of the format.
    if (format->column_count > 1 && column == format->columns && column != nullptr) {
        for (ApplDictColumn *c = format->columns; c; c = c->next) {
            MEM_DataClear(&value);
            int rc = EDT_XFormat(&value, c->tags, rec, format);
            if (rc < 0) return rc;
            // The text is already XML from EDT_XFormat, so it is appended as it is; passing it
            // through xtag would escape its tags.
            if (append(out, value.str()) != 0) return -1;
        }
        return 0;
    }
    EditNode *procedure = column && column->tags ? column->tags : format->tags;
    int rc = EDT_XFormat(&value, procedure, rec, format);
    if (rc == 0 && append(out, value.str()) != 0) return -1;
    return rc;
}

// Only form 'F' leads to the full layout, and to the tag-by-tag one when the format has no nodes.
// Any other form is edited.
int XFRM_RecBody(DataBuffer *out, ApplDictFormat *format, Record *rec) {
    if (format->rec_form != 'F') return XFRM_RecEdit(out, format, format->columns, rec);
    if (format->tags) return XFRM_RecFull(out, format, rec);
    return XFRM_RecTag(out, format, rec); // expands the links first
}

// Writes the fields without asking the dictionary and without expanding links. The name is the tag
// alone, at most three characters, with no indicators and no SUB.
int XFRM_VirtRecBody(DataBuffer *out, Record *rec) {
    FieldDesc f;
    FLD_Init(&f);
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f))
        xtag(out, "XTAG", std::string(f.tag, strnlen(f.tag, 3)), nullptr, bytes(f.data, f.length));
    return 0;
}

int XFRM_Record(uint32_t id, Record *rec, const char *formatName, DataBuffer *out) {
    // Emptied before the checks, so that after an early error the caller does not find an older
    // document in out.
    MEM_DataClear(out);
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr) return FRM_E_POOL;
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr || file->dd_file == nullptr) return FRM_E_FILE;
    ApplDictFormat *format = FRM_GetDisplayForm(formatName);
    if (format == nullptr) return FRM_E_FORMAT;
    Record own{};
    Record *r = rec;
    if (r == nullptr) {
        int rc = REC_Read(pool->dd_pool, file->dd_file, id, &own, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc < 0) return rc;
        if (rc == 1) return XFRM_E_NOTFOUND;
        r = &own;
    }
    XML_DocOpen(out, nullptr);
    XML_TagOpen(out, "RECORD");
    if (format->head == 'Y') XML_HeaderOut(out, format);
    XML_TagOpen(out, "BODY");
    int rc = XFRM_RecBody(out, format, r);
    // Closed even when the body failed, which ends BODY and RECORD. In that case out holds a
    // closed document together with the error code.
    XML_DocClose(out);
    // A record handed in stays with its caller; only the one read here is freed.
    if (r == &own) REC_Free(&own);
    return rc;
}

int XFRM_RecOut(uint32_t id, Record *rec, const char *formatName, DataBuffer *out) {
    Buffer xml;
    MEM_DataInit(&xml, REC_MaxRecLen());
    int rc = XFRM_Record(id, rec, formatName, &xml);
    if (rc != 0) return rc;
    // Looked up again for its style sheet, since XFRM_Record gives back only a code.
    ApplDictFormat *format = FRM_GetDisplayForm(formatName);
    const char *style = format && format->style && format->style[0] ? format->style : "TREEINFO";
    Buffer result;
    rc = XML_Transform(&xml, style, &result);
    if (rc == IFS_E_TRANSFORM) rc = 0;
    if (rc != 0) return rc;
    // Reached only when the result is usable, so other errors leave out as it was. Unlike
    // XFRM_Record, this function adds to what out already holds.
    if (append(out, result.str()) != 0) return -1;
    return 0;
}

// ---- Print ----

int PFRM_PutText(DataBuffer *out, const char *text, uint32_t length) {
    // A null text counts as empty, whatever the length says.
    std::string t(text ? text : "", text ? length : 0);
    if (t.empty()) return append(out, "\n");
    size_t pos = 0;
    // A newline at the very end closes its line and starts no other: "a" and "a\n" both give
    // "a\n".
    while (pos < t.size()) {
        size_t nl = t.find('\n', pos);
        std::string line = t.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (append(out, line + "\n") != 0) return -1;
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return 0;
}

int PFRM_PutLine(DataBuffer *out, const char *label, const char *value, uint32_t length) {
    std::string s = std::string(label ? label : "") + " ";
    std::string v(value ? value : "", value ? length : 0);
    size_t pos = 0;
    // For label L and value "a\n\nb\n", "a" is added with its newline, the empty line is dropped
    // and "b" is added with its newline. The final newline is then added regardless, so the result
    // ends in two.
    while (pos < v.size()) {
        size_t nl = v.find('\n', pos);
        std::string line = v.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty()) {
            s += line;
            if (nl != std::string::npos) s += "\n";
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    s += "\n";
    // Appended in one piece, whereas PFRM_PutText appends line by line and can leave earlier lines
    // behind when it fails.
    return append(out, s);
}

int PFRM_RecTag(DataBuffer *out, ApplDictFormat *format, Record *rec) {
    (void)format;
    int rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
    if (rc < 0) return rc;
    FieldDesc f;
    FLD_Init(&f);
    DataDictTag *entry = nullptr;
    for (bool more = definedFields(rec, &f, &entry, REC_GetFirstField(rec, &f)); more;
         more = definedFields(rec, &f, &entry, REC_GetNextField(rec, &f))) {
        std::string lab = fieldLabel(f);
        if (entry->has_subfields) {
            FieldDesc s;
            FLD_Init(&s);
            bool first = true;
            for (int q = FLD_GetFirstSubfield(rec, &f, &s); q == 0;
                 q = FLD_GetNextSubfield(rec, &f, &s)) {
                if (GEN_DDTag(entry->subfields, s.tag) == nullptr) continue;
                // Lines after the first get blanks as wide as the label, so that codes and values
                // stay in their columns.
                std::string l = (first ? lab : std::string(6, ' ')) + s.tag[0];
                if (PFRM_PutLine(out, l.c_str(), reinterpret_cast<char *>(s.data), s.length) != 0)
                    return -1;
                first = false;
            }
        } else {
            // The extra blank takes the place of the subfield code.
            std::string l = lab + " ";
            if (PFRM_PutLine(out, l.c_str(), reinterpret_cast<char *>(f.data), f.length) != 0)
                return -1;
        }
    }
    return 0;
}

// Follows the nodes like XFRM_RecFull, but in plain order of occurrence: SORT is not applied,
// FRM_VirtualCover is not asked, and linked records have no limit (0).
int PFRM_RecFull(DataBuffer *out, ApplDictFormat *format, Record *rec) {
    Buffer value;
    for (EditNode *n = format->tags; n; n = n->next) {
        EditNode node = single(n, format);
        std::string lab = label(&node);
        if (node.system_value == EDT_SV_RECLIST) {
            eachLinked(&node, format, rec, 0, [&](const std::string &v) {
                PFRM_PutLine(out, lab.c_str(), v.data(), static_cast<uint32_t>(v.size()));
            });
            continue;
        }
        uint16_t first = 0, last = 0;
        FRM_Range(&node, &first, &last);
        bool withTag = node.field.tag_entry != nullptr;
        for (uint32_t occ = first; occ <= last; ++occ) {
            // An occurrence that cannot be made is passed over here, while the XML version ends
            // the node.
            if (fieldValue(&value, &node, rec, static_cast<uint16_t>(occ)) != 0) continue;
            if (value.b.length == 0) {
                // For a tag node, an empty value means that no further occurrences are looked at.
                // Other nodes try the rest of their range.
                if (withTag) break;
                continue;
            }
            if (PFRM_PutLine(out, lab.c_str(), value.b.data, value.b.length) != 0) return -1;
        }
    }
    return 0;
}

int PFRM_RecEdit(DataBuffer *out, ApplDictFormat *format, ApplDictColumn *column, Record *rec) {
    Buffer value;
    // Columns are chosen as in XFRM_RecEdit, but an empty column still prints a blank line through
    // PFRM_PutText.
    if (format->column_count > 1 && column == format->columns && column != nullptr) {
        for (ApplDictColumn *c = format->columns; c; c = c->next) {
            MEM_DataClear(&value);
            int rc = EDT_Format(&value, c->tags, rec, format);
            if (rc < 0) return rc;
            if (PFRM_PutText(out, value.b.data, value.b.length) != 0) return -1;
        }
        return 0;
    }
    EditNode *procedure = column && column->tags ? column->tags : format->tags;
    int rc = EDT_Format(&value, procedure, rec, format);
    if (rc == 0 && PFRM_PutText(out, value.b.data, value.b.length) != 0) return -1;
    return rc;
}

int PFRM_RecBody(DataBuffer *out, ApplDictFormat *format, Record *rec) {
    if (format->rec_form != 'F') return PFRM_RecEdit(out, format, format->columns, rec);
    if (format->tags) return PFRM_RecFull(out, format, rec);
    return PFRM_RecTag(out, format, rec);
}

int PFRM_VirtRecBody(DataBuffer *out, Record *rec) {
    FieldDesc f;
    FLD_Init(&f);
    bool first = true;
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        // The first field is left out in print: of 001, 002 and 003 only the last two give lines.
        if (first) {
            first = false;
            continue;
        }
        std::string tag(f.tag, strnlen(f.tag, 3));
        if (PFRM_PutLine(out, tag.c_str(), reinterpret_cast<char *>(f.data), f.length) != 0)
            return -1;
    }
    return 0;
}
