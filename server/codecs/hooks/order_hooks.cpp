// Hand-written steps of the order codecs (tables/order.tab) and the browse position.
#include "server/codecs/hooks/order_hooks.h"

#include <cstring>

#include "server/codecs/gen/order.h"
#include "server/foundation/ifc.h"

void IFC_IniC0502(C0502Message *msg) {
    CDC_Ini(CDC_DescC0502, msg);
    std::strcpy(msg->title_alpha, "L");
}

void C0509_PutPosition(char *position, const char *index_code, int32_t doc_number,
                       const char *index_text) {
    char line[C0509_POSITION_LEN + 1];
    int32_t n = 0;
    char *p = line;
    IFC_PutString(n, p, 3, index_code);
    IFC_PutInt(n, p, 9, doc_number);
    IFC_PutString(n, p, C0509_POSITION_TEXT, index_text);
    while (n > 0 && line[n - 1] == ' ')
        --n;
    std::memcpy(position, line, static_cast<size_t>(n));
    position[n] = '\0';
}

void C0509_GetPosition(const char *position, char index_code[4], int32_t *doc_number,
                       char index_text[C0509_POSITION_TEXT + 1]) {
    size_t len = strnlen(position, C0509_POSITION_LEN);
    int32_t n = static_cast<int32_t>(len);
    const char *p = position;
    *doc_number = 0;
    IFC_GetString(n, p, 3, index_code);
    IFC_GetInt(n, p, 9, *doc_number);
    if (len < 12) n = 0; // no whole record number: no index text either
    IFC_GetString(n, p, C0509_POSITION_TEXT, index_text);
}
