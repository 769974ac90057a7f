// ZIZ source records: which file holds a line of the joined script text.
#include "server/script/ziz/ziz.h"

namespace {
ZizSource *sources = nullptr; // records in reading order
} // namespace

int ZIZ_SourceInfo(int line, int *fileLine, ZizSource **record) {
    if (fileLine != nullptr) *fileLine = 0;
    if (record != nullptr) *record = nullptr;
    if (sources == nullptr) return line;
    return line;
}
