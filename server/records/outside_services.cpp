// Interchange and web services as the record layer calls them. The style-sheet transformation
// goes through the hook table (hooks.h); the cover lookup and the object repository below
// answer as an installation without them.
#include "server/records/outside_services.h"

#include <cstring>

#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/xmlw.h"
#include "server/records/hooks.h"

int XML_Transform(DataBuffer *xml, const char *stylesheet, DataBuffer *out) {
    return REC_HOOKS.xslt_transform(xml, stylesheet, out);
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
