// Borrower interchange: the reader of the XML form out of the current document.
#include <libxml/tree.h>

#include <cstring>

#include "server/interchange/plif/plif.h"
#include "server/interchange/xml/xmlp.h"
#include "server/records/field_references.h"

namespace {

// Root and cursor are file-wide, not part of a PlifSet: a caller may pass a different set to each
// call and still go on through the same document.
xmlNodePtr gPlifRoot = nullptr; // the root the cursor belongs to
unsigned gPlifCursor = 0;       // UPDATE-BOR elements already delivered

bool named(xmlNodePtr n, const char *name) {
    return n && n->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

// The first element of that name below node, in document order.
xmlNodePtr first(xmlNodePtr node, const char *name) {
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (named(c, name)) return c;
        // The search goes down before it goes on, so a match nested in an earlier sibling wins
        // over a later direct child.
        if (xmlNodePtr d = first(c, name)) return d;
    }
    return nullptr;
}

// Every element of that name below node, in document order.
void all(xmlNodePtr node, const char *name, std::vector<xmlNodePtr> &out) {
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        // A match is not searched further: an element nested in another of the same name gives no
        // entry of its own.
        if (named(c, name))
            out.push_back(c);
        else
            all(c, name, out);
    }
}

void addField(Record *rec, const char *tag, const std::string &value) {
    // An empty value adds no field, so an empty element and a missing one look the same to the
    // import.
    if (value.empty()) return;
    FieldDesc f{};
    std::snprintf(f.tag, sizeof f.tag, "%.3s", tag);
    // The length field has 16 bits; without the limit a value of 65,536 bytes would be stored with
    // length 0.
    f.length = static_cast<uint16_t>(value.size() > 65535 ? 65535 : value.size());
    f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(value.data()));
    REC_AddField(rec, &f, nullptr);
}

void fill(xmlNodePtr element, const PlifTable &t, Record *rec) {
    for (const PlifRow *row = t.rows; row->name; ++row)
        if (row->field != nullptr) addField(rec, row->field, XMLP_ElementText(first(element, row->name)));
}

// The number of records comes from the elements found, not from the NO- counts: two LOGIN-RECs
// give two records even if NO-ID-REC says 1.
int readSubs(xmlNodePtr bor, const PlifTable &t, std::vector<Record> &list) {
    std::vector<xmlNodePtr> found;
    all(bor, t.name, found);
    for (xmlNodePtr e : found) {
        Record &r = list.emplace_back();
        if (REC_Init(&r, 1000, REC_EXTERNAL) != 0) return REC_E_MEMORY;
        fill(e, t, &r);
    }
    return 0;
}

int readNext(PlifSet *set) {
    PLIF_Init(set);
    xmlNodePtr root = XMLP_CurrentRoot();
    if (!named(root, "PLIF-SET")) return PLIF_E_NOT_SET;
    // Another document became current since the last call, so the count starts again and "next"
    // delivers its first borrower.
    if (root != gPlifRoot) {
        gPlifRoot = root;
        gPlifCursor = 0;
    }
    std::vector<xmlNodePtr> bors;
    // The list is collected anew at each call and the cursor is an index into it: with two
    // borrowers, cursor 0 and 1 deliver, 2 returns 1.
    all(root, "UPDATE-BOR", bors);
    if (gPlifCursor >= bors.size()) return 1;
    // The cursor moves before the borrower is read, so after a failure the next call goes on with
    // the following one.
    xmlNodePtr bor = bors[gPlifCursor++];
    if (REC_Init(&set->borrower, 60000, REC_EXTERNAL) != 0) return REC_E_MEMORY;
    addField(&set->borrower, "NID", XMLP_ElementText(first(bor, "NO-ID-REC")));
    addField(&set->borrower, "NAD", XMLP_ElementText(first(bor, "NO-ADDR-REC")));
    addField(&set->borrower, "NBR", XMLP_ElementText(first(bor, "NO-BOR-REC")));
    if (xmlNodePtr user = first(bor, "USER-REC")) {
        for (const PlifRow *row = PLIF_USER_TABLE.rows; row->name; ++row) {
            // The counts were added above as NID, NAD and NBR, taken from anywhere below
            // UPDATE-BOR because the written form puts them behind USER-REC; a second pass here
            // could double them.
            if (row->field == nullptr || std::strncmp(row->name, "NO-", 3) == 0) continue;
            addField(&set->borrower, row->field, XMLP_ElementText(first(user, row->name)));
        }
    }
    int rc = readSubs(bor, PLIF_LOGIN_TABLE, set->logins);
    if (rc == 0) rc = readSubs(bor, PLIF_ADDR_TABLE, set->addresses);
    if (rc == 0) rc = readSubs(bor, PLIF_BOR_TABLE, set->permissions);
    return rc;
}

} // namespace

int XMLP_GetFirstPLIFRecord(PlifSet *set) {
    // Setting the cursor back by hand is what makes a second reading of the same document
    // possible; readNext itself resets it on a change of root only.
    gPlifRoot = XMLP_CurrentRoot();
    gPlifCursor = 0;
    return readNext(set);
}

int XMLP_GetNextPLIFRecord(PlifSet *set) {
    return readNext(set);
}
