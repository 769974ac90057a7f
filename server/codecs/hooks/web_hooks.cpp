// Hand-written steps of the web catalogue codecs (tables/web.tab).
#include "server/codecs/hooks/web_hooks.h"

#include <algorithm>
#include <cstdio>

#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

constexpr int kPositionWidth = 9;

void Terminate(DataBuffer *area) {
    if (area->data != nullptr && area->size > 0) area->data[0] = '\0';
}

} // namespace

// C9001: the metadata rows release only the entries that travel; the write releases all five.
// The trace shows an entry only when it holds text.
int C9001_Metadata(int op, int32_t &, char *&, C9001Message *msg, int) {
    if (op == CDC_OP_PUT) {
        for (DataBuffer &area : msg->metadata)
            MEM_DataFree(&area);
    } else if (op == CDC_OP_DISP) {
        for (int i = 0; i < 5; ++i) {
            const DataBuffer &area = msg->metadata[i];
            if (area.data == nullptr || area.length == 0) continue;
            std::printf("  meta_info[%2d].metadata .......", i);
            std::fwrite(area.data, 1, area.length, stdout);
            std::fputc('\n', stdout);
        }
    }
    return 0;
}

// C9002: positions of the attached list. The read appends them with the flag 1 only; the write
// puts them only when a list is attached, then releases its storage and drops the reference.
int C9002_Positions(int op, int32_t &counter, char *&cursor, C9002Message *msg, int flag) {
    IdList *list = msg->positions;
    int32_t wanted = std::clamp(msg->dst_results, 0, C9002_MAX_POSITIONS);
    switch (op) {
    case CDC_OP_GET:
        if (flag != 1 || list == nullptr) break;
        for (int32_t k = 0; k < wanted && counter >= kPositionWidth; ++k) {
            int32_t position = 0;
            IFC_GetInt(counter, cursor, kPositionWidth, position);
            if (LST_Put(list, position) != 0) break;
        }
        break;
    case CDC_OP_PUT:
        if (list == nullptr) break;
        if (list->ids != nullptr) {
            int32_t k = std::min(wanted, static_cast<int32_t>(list->count));
            for (int32_t e = 0; e < k; ++e)
                IFC_PutInt(counter, cursor, kPositionWidth, list->ids[e]);
        }
        LST_Free(list);
        msg->positions = nullptr;
        break;
    case CDC_OP_DISP:
        if (list == nullptr || list->ids == nullptr) break;
        for (uint32_t e = 0; e < list->count && e < static_cast<uint32_t>(C9002_MAX_POSITIONS);
             ++e) {
            char label[32], value[16];
            std::snprintf(label, sizeof label, "  position[%2u]", e);
            std::snprintf(value, sizeof value, "%d", list->ids[e]);
            CDC_DispLine(label, value);
        }
        break;
    case CDC_OP_INI:
        msg->positions = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

int IFC_GetC9002(int32_t &remaining, char *&cursor, C9002Message *msg, int flag) {
    return CDC_Get(remaining, cursor, CDC_DescC9002, msg, flag);
}

// The serving side's read.
int IFC_GetC9002(int32_t &remaining, char *&cursor, C9002Message *msg) {
    return IFC_GetC9002(remaining, cursor, msg, 0);
}

// C9006: the clear leaves the four areas empty and terminated.
void IFC_IniC9006(C9006Message *msg) {
    CDC_Ini(CDC_DescC9006, msg);
    Terminate(&msg->isbd);
    Terminate(&msg->filter1_values);
    Terminate(&msg->filter2_values);
    Terminate(&msg->dsp);
}

// C9008: the trace shows the list's length, not its lines.
int C9008_ListLength(int op, int32_t &, char *&, C9008Message *msg, int) {
    if (op == CDC_OP_DISP) {
        char value[16];
        std::snprintf(value, sizeof value, "%u",
                      msg->listdsp.data != nullptr ? msg->listdsp.length : 0u);
        CDC_DispLine("listdsp.leng", value);
    }
    return 0;
}
