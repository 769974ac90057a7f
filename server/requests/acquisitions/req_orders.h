// Order handlers of Server: creating an order for a title or copying one (C0501), the orders
// of a title (C0502), reading, checking and pricing, and storing an order (C0503), and the
// order and subscription log (C0525, C0526). ACQO_Install registers them at start-up.
//
// Amounts are computed in whole hundredths; the doubles of the message structures carry
// exact hundredths only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "server/records/result_sets.h"
#include "server/records/set_file.h"

struct Record;
struct IdList;
struct MessageHeader;

int IFC_C0501(int32_t &length, char *record);
int IFC_C0502(int32_t &length, char *record);
int IFC_C0503(int32_t &length, char *record);
int IFC_C0507(int32_t &length, char *record);
int IFC_C0508(int32_t &length, char *record);
int IFC_C0509(int32_t &length, char *record);
int IFC_C0510(int32_t &length, char *record);
int IFC_C0504(int32_t &length, char *record);
int IFC_C0505(int32_t &length, char *record);
int IFC_C0506(int32_t &length, char *record);
int IFC_C0516(int32_t &length, char *record);
int IFC_C0517(int32_t &length, char *record);
int IFC_C0520(int32_t &length, char *record);
int IFC_C0536(int32_t &length, char *record);
int IFC_C0525(int32_t &length, char *record);
int IFC_C0526(int32_t &length, char *record);
int IFC_C0535(int32_t &length, char *record);
int IFC_C0514(int32_t &length, char *record);
int IFC_C0515(int32_t &length, char *record);
int IFC_C0523(int32_t &length, char *record);
int IFC_C0511(int32_t &length, char *record);

/// Registers the order handlers into the dispatch table.
void ACQO_Install();

// ---- Shared by the order handlers ----

/// Hundredths as "%.2f" (a point, two decimals, a minus for a negative amount).
std::string ACQO_CentsText(int64_t cents);
/// "YYYYMMDD" of today.
std::string ACQO_Today();
/// The "YYYYMMDD" date text: the first 8 characters when they are digits and not "00000000",
/// else empty.
std::string ACQO_Date(const char *text);
/// Empties each date text of a request that holds "00000000", the clients' form of no date,
/// so that it is never stored as a date.
void ACQO_NoZeroDates(std::initializer_list<char *> dates);
/// An order found by title and sequence and read into rec (ORDER current); *id its record
/// number. -457 when there is none.
int ACQO_ReadOrder(long title, long sequence, int32_t *id, Record *rec);
/// The order's place among the orders of its title and their number (ORDER current after).
void ACQO_PlaceOf(int32_t order, long title, int32_t *line, int32_t *total);
/// The title's text by a display form, at most size characters; empty when the title or the
/// form is missing. The caller's current file is kept.
std::string ACQO_TitleText(long title, const char *form, size_t size);

/// A result set of the current pool and file that frees itself.
struct AcqoSet {
    ResultSet set{};
    bool ready = false;
    AcqoSet() { ready = SET_Prepare(&set) == 0; }
    AcqoSet(const AcqoSet &) = delete;
    AcqoSet &operator=(const AcqoSet &) = delete;
    ~AcqoSet() {
        if (ready) SET_Free(&set);
    }
};

/// Sets the print file of the next printout: a name sent by the client is used only as a bare
/// name inside the temporary print directory ([Directories] Temp); an empty name, or one that
/// is no bare name, gets a new temporary file there. The name used into out (size bytes).
/// 0, or -456 when no file name can be made.
int ACQO_PrintFile(const char *sent, char *out, size_t size);

/// The records of the current file that index code finds for value, the value taken as one
/// exact term (no character of it is read as query syntax). -152 without a current file.
int ACQO_FindTerm(const char *code, const char *value, IdList *hits);
/// The number of records that link of record id of file name lists (0 on any failure).
long ACQO_CountLinked(const char *name, const char *link, int32_t id);

/// Loads the stored set named by the decimal text number into set when it is a set of the
/// order file of the request's pool: 0; -555 for no number, a set of another pool or file, or
/// no such set; the set store's error.
int ACQO_LoadOrderSet(const char *number, ResultSet *set);

/// List replies send at most this many record lines.
constexpr int ACQO_LIST_LINES = 40;
