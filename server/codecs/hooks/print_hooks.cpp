// Hand-written step of the print-file codecs (tables/print.tab).
#include <cstring>

#include "server/codecs/gen/print.h"

// C1201: have_more starts as "N".
void IFC_IniC1201(C1201Message *msg) {
    CDC_Ini(CDC_DescC1201, msg);
    std::strcpy(msg->have_more, "N");
}
