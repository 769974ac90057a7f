// Hand-written steps of the generic input/output codecs (tables/genio.tab).
#include "server/codecs/gen/genio.h"

// C3008: the converted record's area starts empty and terminated.
void IFC_IniC3008(C3008Message *msg) {
    CDC_Ini(CDC_DescC3008, msg);
    if (msg->reply.data != nullptr && msg->reply.size > 0) msg->reply.data[0] = '\0';
}
