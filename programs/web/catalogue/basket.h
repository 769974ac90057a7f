// Basket items of the web catalogue: a record number, the base (library code) that holds it and
// the user's note.
#pragma once

#include <cstdint>

struct BasketItem {
    int32_t number;  // the record number in its base; never 0 in a basket
    char base[6];    // the library code of the record
    char note[201];  // the user's note, empty when none
};

/// A new item (MEM_Alloc, freed with MEM_Free): number 0, empty base and note; null without
/// memory.
BasketItem *BASKET_NewEntry();
