// Small helpers of the item, item list, subscription and vendor handlers: action words,
// fixed-size texts, a record and an id list that free themselves, the item file's
// numbering of message fields, and the fields that hold a file's links in this pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/foundation/lst.h"
#include "server/records/rec.h"

/// true when action begins with word.
bool REQC_IsAction(const char *action, const char *word);
/// Copies value into target (size bytes), cut to fit.
void REQC_SetText(char *target, size_t size, const std::string &value);

/// A record freed with the object.
struct REQC_Record {
    Record rec{};
    ~REQC_Record() { REC_Free(&rec); }
};

/// An id list allocated with the object (room for capacity ids) and freed with it.
struct REQC_Ids {
    IdList list{};
    explicit REQC_Ids(uint32_t capacity = 0) { LST_Alloc(&list, capacity); }
    ~REQC_Ids() { LST_Free(&list); }
};

/// A text of a message that the item file's numbering may fill, and the field it stands for.
struct REQC_NumberRow {
    char *value;
    size_t size;
    const char *ref;
};
/// The item file's numbering of some fields: each text that is not blank into a new item
/// record, the record numbered, then every text read back from it. 0 or the first failure.
int REQC_NumberItemFields(const REQC_NumberRow *rows, size_t count);

/// The reference of the field that holds the link of file `from` to file `to` in this pool
/// ("BIB" when the link is a whole field, "ORD$L" when it is a subfield), else fallback.
std::string REQC_LinkField(const char *from, const char *to, const char *fallback);
/// The field of the sequence that the link of file `from` to file `to` numbers, else fallback.
std::string REQC_SequenceField(const char *from, const char *to, const char *fallback);
