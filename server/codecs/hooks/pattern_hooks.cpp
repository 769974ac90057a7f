// Hand-written step of the publication pattern codecs (tables/pattern.tab): the XML document
// of C0336, which the reply carries at its used length but never more than 50000 characters.
#include <algorithm>
#include <cstring>

#include "server/codecs/gen/pattern.h"

namespace {

constexpr uint32_t kMaxXml = 50000;

} // namespace

// Writes the document; the data row that follows releases the area.
int C0336_XmlData(int op, int32_t &counter, char *&cursor, C0336Message *msg, int) {
    if (op != CDC_OP_PUT) return 0;
    const DataBuffer &xml = msg->xml_data;
    uint32_t n = xml.data != nullptr ? std::min(xml.length, kMaxXml) : 0;
    if (n == 0) return 0;
    std::memcpy(cursor, xml.data, n);
    cursor += n;
    counter += static_cast<int32_t>(n);
    return 0;
}
