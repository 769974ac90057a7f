// The order form's arithmetic and its defaults file: the estimated price of a listed price with
// the vendor's terms, and tab/orderdef.dmp, an order record in its wire form (4770 bytes) whose
// chosen fields a new order takes over.
#pragma once

#include <string>

#include "client/requests/acquisitions/acquisition_records.h"

/// What a listed price costs with the terms: "-" a discount of percent, "+" a surcharge, any
/// other sign the listed price itself.
double EstimatedOrderPrice(double listed, double percent, char sign);

/// The defaults file in the user's data folder (tab/orderdef.dmp), its folders made.
std::string OrderDefaultsPath();

/// The fields a new order takes from a defaults record's bytes into order; false (nothing taken)
/// when they are fewer than one record's.
bool OrderDefaultsFromBytes(const std::string &bytes, RequestC0503Record &order);

enum class OrderDefaultsRead { kNone, kTaken, kShortDeleted };
/// Reads the file (at most one record's bytes): a whole record gives the fields a new order takes
/// over (second and third order number, order group, sub-library, order unit, method, material,
/// vendor code, note and reference, library note, rush, approver, target with its text and flag,
/// units, days until arrival, automatic claim) into order and nothing else; a shorter file is
/// deleted; a missing one changes nothing.
OrderDefaultsRead TakeOrderDefaults(const std::string &path, RequestC0503Record &order);

enum class OrderDefaultsWrite { kWritten, kCannotOpen, kCannotWrite };
/// Writes the record as it is encoded, with ten asterisks as the header's password, owner-only
/// (0600), through a temporary file beside it renamed over the old one: a failure leaves the
/// file as it was.
OrderDefaultsWrite WriteOrderDefaults(const std::string &path, RequestC0503Record &record);
