// Interchange and web services as the record layer calls them. The style-sheet transformation
// goes through the hook table (hooks.h), as do the publishing trigger, the cover lookup and the
// object repository, which the record layer calls there directly.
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
