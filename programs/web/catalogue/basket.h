// The basket of the web catalogue: the records a user put aside in a web session, each with an
// optional note, kept in the session's file of FILE_COLL and mirrored to the logged-in patron's
// e-shelf (C9018).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BasketItem {
    int32_t number;  // the record number in its base; never 0 in a basket
    char base[6];    // the library code of the record
    char note[201];  // the user's note, empty when none
};

constexpr size_t BASKET_RECORD = 209;  // bytes of one item in the file
constexpr int BASKET_ERR_FILE = -153;  // the basket file cannot be named, read or written
constexpr int BASKET_EMPTY = 146;      // no basket (a soft code, shown like an error)

/// A new item (MEM_Alloc, freed with MEM_Free): number 0, empty base and note; null without
/// memory.
BasketItem *BASKET_NewEntry();

/// The file's bytes: the count (32-bit big-endian), then per item the number, the base in 5 and
/// the note in 200 bytes, zero-padded.
std::string BASKET_Encode(const std::vector<BasketItem> &items);
/// The items of the bytes; -1 when the count or a record is short.
int BASKET_Decode(const std::string &bytes, std::vector<BasketItem> &items);
/// The basket of FILE_COLL: 0, or -153 naming the file (recorded).
int BASKET_Load(std::vector<BasketItem> &items);
/// Writes the items to path and, while a patron is logged in, to the e-shelf (its first 200):
/// 0, or -153 naming the file (recorded).
int BASKET_Save(const std::string &path, const std::vector<BasketItem> &items);
/// Appends the item unless one with the same number and base is there; true when appended.
bool BASKET_AddEntry(std::vector<BasketItem> &items, const BasketItem &item);

/// "/basket-store": BASE (cut to 5), IDN, NOTE (cut to 200); message 162, or 163 when present.
int BASKET_AddOne();
/// The record numbers of the selection with the selection's base; message 162, or 163 when none
/// was new.
int BASKET_AddSelection(const std::vector<long> &numbers);
/// The e-shelf merged into the basket after a login (nothing without a patron).
int BASKET_Migrate();
/// "/basket-delete": the item at NUM; then the display.
int BASKET_DeleteOne();
/// "/basket-clear": the basket file and FILE_COLL removed (146 without); then the display.
int BASKET_Clear();
/// "/basket-display": the items from START, SHORT-NO-LINES a page, their lines from C9004.
int BASKET_Display();
/// "/basket-mail", "/basket-getorder", "/basket-sendorder": the printouts and the order form.
int BASKET_Mail();
int BASKET_OrderGet();
int BASKET_OrderSend();
