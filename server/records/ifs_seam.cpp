// Interchange and web service seams. Each answer below is that of an installation without the
// service; the services replace these bodies when they are built.
#include "server/records/ifs_seam.h"

#include <cstring>

#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/xmlw.h"

// SEAM (publishing trigger): no pool of this installation has a publishing file yet, so there
// is no change entry to store.
int OAI_Trigger(DataDictFile *, Record *) {
    return 0;
}

// SEAM (style sheets): no transformer is installed.
int XML_Transform(DataBuffer *, const char *, DataBuffer *out) {
    if (out) MEM_DataClear(out);
    return IFS_E_NO_TRANSFORMER;
}

int XML_HeaderOut(DataBuffer *xml, const ApplDictFormat *format) {
    if (xml == nullptr || format == nullptr || format->columns == nullptr) return 0;
    XML_TagOpen(xml, "HEADER");
    for (const ApplDictColumn *c = format->columns; c != nullptr; c = c->next) {
        if (c->head == nullptr || c->head[0] == '\0') continue;
        const char *text = GTX_Text("Header", c->head);
        XML_TagOpen(xml, "COLUMN");
        XML_TextOut(xml, text, static_cast<int>(std::strlen(text)));
        XML_TagClose(xml);
    }
    XML_TagClose(xml);
    return 0;
}

// SEAM (covers): no cover service is configured, which the lookup answers with 0 and an empty
// out buffer (an installation without SourceURL).
int HTTP_CoverLookup(const char *, DataBuffer *out) {
    if (out) MEM_DataClear(out);
    return 0;
}

// SEAM (object repository): no object or session aliases, so the address is the path. A path
// too long for the address area is cut at its size.
void REPO_ObjectURL(const char *path, char *url) {
    if (url == nullptr) return;
    url[0] = '\0';
    if (path == nullptr) return;
    size_t n = strnlen(path, IFS_URL_SIZE - 1);
    std::memcpy(url, path, n);
    url[n] = '\0';
}

// SEAM (object repository): without a repository no object is known to be public.
int REPO_CheckPerm(uint32_t) {
    return 0;
}
