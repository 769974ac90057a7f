// Hand-written writes of the self-check requests.
//
// Kiosk (flag 1) writes the header and the request rows only, leaving its data areas for the
// reply. Server (any other flag) writes the header with its error and message texts in UTF-8,
// since Kiosk reads them so, then every row; the data areas are released.
#include "server/codecs/gen/selfcheck.h"
#include "server/foundation/charset.h"

namespace {

int PutSelfCheck(int32_t &length, char *&cursor, const CodecDesc &desc, void *msg, int flag,
                 int lastRequestRow) {
    if (flag == 1) {
        IFC_PutHdr(length, cursor, static_cast<const MessageHeader *>(msg));
        return CDC_PutRows(length, cursor, desc, msg, flag, 0, lastRequestRow);
    }
    MessageHeader header = *static_cast<const MessageHeader *>(msg);
    header.error_text[IFC_W_ERROR_TEXT] = '\0';
    header.message_text[IFC_W_MESSAGE_TEXT] = '\0';
    ISO_BufToUtf(header.error_text, IFC_W_ERROR_TEXT);
    ISO_BufToUtf(header.message_text, IFC_W_MESSAGE_TEXT);
    IFC_PutHdr(length, cursor, &header);
    return CDC_PutRows(length, cursor, desc, msg, flag, 0, desc.nrows);
}

} // namespace

int IFC_PutC1301(int32_t &length, char *&cursor, C1301Message *msg, int flag) {
    return PutSelfCheck(length, cursor, CDC_DescC1301, msg, flag, C1301_ROW_charged_items_limit);
}

int IFC_PutC1302(int32_t &length, char *&cursor, C1302Message *msg, int flag) {
    return PutSelfCheck(length, cursor, CDC_DescC1302, msg, flag, C1302_ROW_media_type);
}

int IFC_PutC1303(int32_t &length, char *&cursor, C1303Message *msg, int flag) {
    return PutSelfCheck(length, cursor, CDC_DescC1303, msg, flag, C1303_ROW_fee_type);
}

int IFC_PutC1304(int32_t &length, char *&cursor, C1304Message *msg, int flag) {
    return PutSelfCheck(length, cursor, CDC_DescC1304, msg, flag, C1304_ROW_patron_password);
}

int IFC_PutC1305(int32_t &length, char *&cursor, C1305Message *msg, int flag) {
    return PutSelfCheck(length, cursor, CDC_DescC1305, msg, flag, C1305_ROW_title);
}
