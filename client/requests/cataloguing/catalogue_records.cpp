/*
 * Copies a bibliographic record between the fixed flat buffer and a record part holding its data
 * by pointer and length, limiting the data to the buffer's capacity both ways.
 */
#include "client/requests/cataloguing/catalogue_records.h"

#include <algorithm>
#include <cstring>

#include "server/foundation/mem.h"

void FlatToRecord(const FlatRecordBuffer &flat, Z00Record &part) {
    // A length of -1 becomes 0 and 50000 becomes 45000, keeping the move inside doc_data.
    int32_t length = std::clamp(flat.doc_dlen, 0, FlatRecordBuffer::kData);
    part.doc_number = flat.doc_number;
    part.doc_nr_lines = flat.doc_nr_lines;
    part.doc_dlen = length;
    MEM_DataClear(&part.doc_data);
    if (length > 0 && MEM_DataMove(&part.doc_data, static_cast<uint32_t>(length), flat.doc_data) != 0)
        part.doc_dlen = 0; // no room: the record goes without data rather than cut
}

void RecordToFlat(const Z00Record &part, FlatRecordBuffer &flat) {
    uint32_t used = part.doc_data.data != nullptr ? part.doc_data.length : 0;
    int32_t length = static_cast<int32_t>(std::min<uint32_t>(used, FlatRecordBuffer::kData));
    flat.doc_number = part.doc_number;
    flat.doc_nr_lines = part.doc_nr_lines;
    flat.doc_dlen = length;
    if (length > 0) std::memcpy(flat.doc_data, part.doc_data.data, static_cast<size_t>(length));
    // A full buffer has no terminator, so readers must go by doc_dlen.
    if (length < FlatRecordBuffer::kData) flat.doc_data[length] = '\0';
}
