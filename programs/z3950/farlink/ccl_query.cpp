// CCL to the toolkit's query structures and to its client's search and scan (see ccl_query.h).
#include "programs/z3950/farlink/ccl_query.h"

#include <yaz/oid_db.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>
#include <yaz/yaz-ccl.h>

#include <cstdio>
#include <cstring>

namespace {

// The caller's buffer, else a local one; the text is also printed as one line.
void report(char *error, const char *format, const char *detail) {
    char local[CCL_ERROR_ROOM];
    char *target = error != nullptr ? error : local;
    // The limit is fixed, so a caller's buffer must hold CCL_ERROR_ROOM bytes; longer text is cut.
    std::snprintf(target, CCL_ERROR_ROOM, format, detail);
    std::fprintf(stderr, "%s\n", target);
}

// The parse tree of text: with the given set, else with the set of the file CCLRULES.
struct ccl_rpn_node *parse(CCL_bibset bibset, const char *text, const char *badFormat,
                           char *error) {
    // Stays null when the caller brings a set, which marks whether there is one to release here.
    CCL_bibset own = nullptr;
    if (bibset == nullptr) {
        own = ccl_qual_mk();
        // The name is relative, so the file is looked for in the current directory of the process.
        FILE *file = std::fopen("CCLRULES", "r");
        if (file == nullptr) {
            // The parse still goes on, with an empty set; if it fails too, its message replaces
            // this one in the buffer.
            report(error, "%s", "Error reading CCL Table");
        } else {
            ccl_qual_file(own, file);
            std::fclose(file);
        }
    }
    int code = 0;
    int position = 0;
    struct ccl_rpn_node *tree =
        ccl_find_str(bibset != nullptr ? bibset : own, text != nullptr ? text : "", &code, &position);
    if (own != nullptr) ccl_qual_rm(&own);
    if (tree == nullptr) report(error, badFormat, ccl_err_msg(code));
    return tree;
}

} // namespace

Z_RPNQuery *p_query_ccl(NMEM mem, CCL_bibset bibset, const char *text, char *error) {
    struct ccl_rpn_node *tree = parse(bibset, text, "Bad CCL: %s", error);
    if (tree == nullptr) return nullptr;
    ODR odr = odr_createmem(ODR_ENCODE);
    Z_RPNQuery *rpn = ccl_rpn_query(odr, tree);
    if (rpn == nullptr) report(error, "%s", "Couldn't convert from CCL to RPN");
    // The query lives in the memory of odr. Moving that memory to mem first lets the result
    // outlive odr_destroy, and it then lasts as long as mem.
    nmem_transfer(mem, odr_getmem(odr));
    odr_destroy(odr);
    ccl_rpn_delete(tree);
    return rpn;
}

// The attribute set is copied before the term is parsed, so *attributeSet is filled even when the
// result is null.
Z_AttributesPlusTerm *p_scan_ccl(NMEM mem, Odr_oid **attributeSet, CCL_bibset bibset,
                                 const char *term, char *error) {
    *attributeSet = odr_oiddup_nmem(mem, yaz_oid_attset_bib_1);
    struct ccl_rpn_node *tree = parse(bibset, term, "CCL ERROR: %s", error);
    if (tree == nullptr) return nullptr;
    ODR odr = odr_createmem(ODR_ENCODE);
    Z_AttributesPlusTerm *scan = ccl_scan_query(odr, tree);
    // A term that parses may still not convert; the cleanup below runs either way and null is
    // returned.
    if (scan == nullptr) report(error, "%s", "Couldn't convert CCL to Scan term");
    nmem_transfer(mem, odr_getmem(odr));
    odr_destroy(odr);
    ccl_rpn_delete(tree);
    return scan;
}

int ZOOM_query_ccl(ZOOM_query query, CCL_bibset bibset, const char *text, char *error) {
    NMEM mem = nmem_create();
    Z_RPNQuery *rpn = p_query_ccl(mem, bibset, text, error);
    // Stays -1 when the text gives no query, so callers see one failure code for a bad parse and a
    // refused prefix query.
    int rc = -1;
    if (rpn != nullptr) {
        WRBUF pqf = wrbuf_alloc();
        // ZOOM takes the query as text, so the tree is written out in prefix form and parsed again
        // by ZOOM_query_prefix.
        yaz_rpnquery_to_wrbuf(pqf, rpn);
        rc = ZOOM_query_prefix(query, wrbuf_cstr(pqf)) == 0 ? 0 : -1;
        wrbuf_destroy(pqf);
    }
    nmem_destroy(mem);
    return rc;
}

ZOOM_scanset ZOOM_scan_ccl(ZOOM_connection connection, CCL_bibset bibset, const char *term,
                           char *error) {
    NMEM mem = nmem_create();
    Odr_oid *attributeSet = nullptr;
    Z_AttributesPlusTerm *scan = p_scan_ccl(mem, &attributeSet, bibset, term, error);
    ZOOM_scanset set = nullptr;
    if (scan != nullptr) {
        // The toolkit writes the term as a log line ("RPN " and the prefix form).
        WRBUF line = wrbuf_alloc();
        yaz_scan_to_wrbuf(line, scan, attributeSet);
        const char *pqf = wrbuf_cstr(line);
        // The log word is no part of the prefix syntax: "RPN dog" must become "dog". pqf points
        // into line, which therefore has to live until the query has been parsed.
        if (std::strncmp(pqf, "RPN ", 4) == 0) pqf += 4;
        ZOOM_query start = ZOOM_query_create();
        // A refused term leaves set null, the same result as a failed parse.
        if (start != nullptr && ZOOM_query_prefix(start, pqf) == 0)
            set = ZOOM_connection_scan1(connection, start);
        if (start != nullptr) ZOOM_query_destroy(start);
        wrbuf_destroy(line);
    }
    nmem_destroy(mem);
    // A scan set returned here belongs to the caller, who releases it with ZOOM_scanset_destroy.
    return set;
}
