// Message fields by name, for programs that handle any request code (kv_send): the registry of
// every code of the tables, the fields of a code's descriptor, and setting and reading one field
// of a message structure through the same rows that the code's operations run.
//
// Field names are the table's member names; a column of an unnamed group is named by its member
// ("languages"), a member of a named group by both ("basket_itm.library"); the rows of a
// fixed-field table by theirs. Entries of a group are counted from 0 here.
#pragma once

#include <cstdint>
#include <string>

#include "server/codecs/codec.h"

/// One request code of the tables with what a program needs to build and show its messages.
struct CodecCode {
    const char *code;      // "C0101"
    const char *title;     // the first sentence of the table's comment above the code
    const CodecDesc *desc; // its rows
    int flag;              // 1 when its operations take the front-end flag
    void *(*make)();       // a new message structure, cleared by the code's clear operation
    void (*drop)(void *msg);
    /// The request as a front end writes it (the code's write with flag 1; without the flag,
    /// CDC_PutAsRead), and the serving side's write (flag 0); both release what they wrote.
    int (*front)(int32_t &length, char *&cursor, void *msg);
    int (*serve)(int32_t &length, char *&cursor, void *msg);
    /// The serving side's read of a request (flag 0).
    int (*take)(int32_t &remaining, char *&cursor, void *msg);
};

/// Every code of the tables in ascending order.
extern const CodecCode CDC_Codes[];
extern const int CDC_CODE_COUNT;
/// The code of that name (five characters compared, case as written), or null.
const CodecCode *CDC_FindCode(const char *code);

/// A new message structure of code (cleared); CDC_DropMessage releases it.
void *CDC_NewMessage(const CodecCode &code);
/// Releases what the structure holds (the serving side's write into a scratch area, which frees
/// the areas of hand-written steps too, then every data area and list of its rows) and the
/// structure.
void CDC_DropMessage(const CodecCode &code, void *msg);

/// One field of a code's message.
struct CodecField {
    char name[80];   // see the top of the file
    uint8_t kind;    // CK_TEXT, CK_UTF, CK_NUM, CK_MONEY, CK_DATA, CK_IDLIST, CK_SLOTS, CK_Z00
    int32_t width;   // characters on the wire (data: 0 runs to the message's end; lists: one entry)
    int32_t most;    // data: most characters (0: no bound); lists: most entries
    int32_t dec;     // money: decimals
    int32_t entries; // group: entries a message can carry; 0 outside a group
    int row;         // descriptor row (a fixed-field row: the table's row), -1 for none
    int fix;         // fixed-field row, -1 for none
    int group;       // descriptor row of its group, -1 outside one
    bool request;    // a front end's request carries it and the serving side reads it
    bool reply;      // the reply carries it (written by its row or a hand-written step)
    bool secret;     // a password, PIN or key: never shown
    bool counts;     // a number that counts the entries of a group that follows
};

/// The index-th field of desc (0 up); 0, or -1 past the last.
int CDC_FieldAt(const CodecDesc &desc, int index, CodecField *field);
/// The field of that name; 0, or -1 when desc has none.
int CDC_FindField(const CodecDesc &desc, const char *name, CodecField *field);

/// Results of CDC_SetField.
constexpr int CDC_E_ENTRY = -2;  // the entry lies beyond the entries the field's group carries
constexpr int CDC_E_LONG = -3;   // the value is longer than the field
constexpr int CDC_E_NUMBER = -4; // not a number (money: a decimal amount) where one is needed
constexpr int CDC_E_KIND = -5;   // a flat-record part, which no text can give

/// Sets entry (0 for a field outside a group) of field in msg from text: text as it is, numbers
/// in decimal, money as a decimal amount, lists as numbers separated by commas. The value must
/// fit the field's width. An entry of a group that a number field counts raises that count to
/// the entry when it is lower. 0, or one of the results above.
int CDC_SetField(const CodecDesc &desc, void *msg, const CodecField &field, int entry,
                 const char *text);
/// The value of entry of field in msg as text, in the forms CDC_SetField takes.
std::string CDC_FieldText(const CodecDesc &desc, const void *msg, const CodecField &field,
                          int entry);
/// Entries of field's group in use in msg: the count field's value where the group has one,
/// else the entries a message carries; 1 outside a group.
int CDC_FieldEntries(const CodecDesc &desc, const void *msg, const CodecField &field);
