// Invoice line handlers of Server: the invoice line with its budget postings (C0513), the
// totals of an invoice (C0512, C0537), the invoice lines of an order or an invoice (C0518),
// a new invoice number (C0529), and the budgets of an order or an invoice line (C0524, C0527,
// C0528, C0533). ACQI_Install registers them at start-up.
//
// Amounts are worked in whole hundredths; the doubles of the message structures carry exact
// hundredths only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "server/requests/acquisitions/req_purveyor.h"

struct Record;

int IFC_C0512(int32_t &length, char *record);
int IFC_C0513(int32_t &length, char *record);
int IFC_C0518(int32_t &length, char *record);
int IFC_C0524(int32_t &length, char *record);
int IFC_C0527(int32_t &length, char *record);
int IFC_C0528(int32_t &length, char *record);
int IFC_C0529(int32_t &length, char *record);
int IFC_C0533(int32_t &length, char *record);
int IFC_C0537(int32_t &length, char *record);

/// Registers the invoice line and budget handlers into the dispatch table.
void ACQI_Install();

// ---- Shared by the invoice line and budget handlers ----

/// The text without its leading and trailing blanks.
std::string ACQI_Trim(const char *text);
/// a x b / c in hundredths, rounded half away from zero; 0 when c is 0.
int64_t ACQI_MulDiv(int64_t a, int64_t b, int64_t c);
/// The invoice line position of a posting's 205 $p: three digits.
std::string ACQI_Position(long position);
/// The record id of a link field ("ORD$L") of an expanded record; 0 when absent.
int32_t ACQI_Link(Record *rec, const char *ref);
/// Reads record id of file name into rec (links expanded); the file stays current.
int ACQI_Read(const char *file, int32_t id, Record *rec);
/// The amount in the standard currency of today: the amount itself for the standard currency
/// (or an empty code when standardWhenEmpty), converted at today's rate otherwise. 0, or the
/// conversion's failure.
int ACQI_Local(int64_t amount, const std::string &currency, int64_t *local);
/// Replaces the first "&n" of text by value.
void ACQI_Param(std::string &text, int n, const std::string &value);
/// [Acquisition] CheckBudget begins with "Y".
bool ACQI_CheckBudget();

/// Fills the totals of a message naming vendor_code and invoice_number (C0512, C0537): the
/// header's total and the signed sum of its lines, each with its debit or credit letter; the
/// number of lines into count. 0, or the header look-up's or the summary's failure.
template <class Message> int ACQI_InvoiceTotals(Message &m, long *count) {
    int32_t header = 0;
    int rc = PURVEYOR_GetInvoiceHd(ACQI_Trim(m.vendor_code).c_str(),
                                   ACQI_Trim(m.invoice_number).c_str(), &header);
    if (rc != 0) return rc;
    int64_t total = 0, lines = 0;
    char totalSign[2] = "D", linesSign[2] = "D";
    *count = 0;
    rc = PURVEYOR_GetInvSummary(header, &total, totalSign, &lines, linesSign, count);
    m.invoice_total = static_cast<double>(total) / 100.0;
    m.lines_total = static_cast<double>(lines) / 100.0;
    std::snprintf(m.invoice_total_marker, sizeof m.invoice_total_marker, "%c", totalSign[0]);
    std::snprintf(m.lines_total_marker, sizeof m.lines_total_marker, "%c", linesSign[0]);
    return rc;
}
