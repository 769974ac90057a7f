// The common requests' handlers and their registration.
#pragma once

#include <cstdint>

int IFC_C0101(int32_t &length, char *record);
int IFC_C0102(int32_t &length, char *record);
int IFC_C0103(int32_t &length, char *record);
int IFC_C0105(int32_t &length, char *record);
int IFC_C0106(int32_t &length, char *record);
int IFC_C0107(int32_t &length, char *record);
int IFC_C0108(int32_t &length, char *record);
int IFC_C0110(int32_t &length, char *record);
int IFC_C0111(int32_t &length, char *record);
int IFC_C0112(int32_t &length, char *record);

// Patron records and their addresses.
int IFC_C0121(int32_t &length, char *record);
int IFC_C0124(int32_t &length, char *record);
int IFC_C0125(int32_t &length, char *record);

// Memos of any record.
int IFC_C0133(int32_t &length, char *record);
int IFC_C0134(int32_t &length, char *record);
int IFC_C0137(int32_t &length, char *record);

// Code lists, searches, prints, templates and the small services.
int IFC_C0104(int32_t &length, char *record);
int IFC_C0136(int32_t &length, char *record);
int IFC_C0140(int32_t &length, char *record);
int IFC_C0147(int32_t &length, char *record);
int IFC_C0150(int32_t &length, char *record);
int IFC_C0151(int32_t &length, char *record);
int IFC_C0154(int32_t &length, char *record);
int IFC_C0161(int32_t &length, char *record);
int IFC_C0167(int32_t &length, char *record);
int IFC_C0171(int32_t &length, char *record);
int IFC_C0173(int32_t &length, char *record);
int IFC_C0180(int32_t &length, char *record);
// Budgets and currencies.
int IFC_C0115(int32_t &length, char *record);
int IFC_C0116(int32_t &length, char *record);
int IFC_C0118(int32_t &length, char *record);
int IFC_C0119(int32_t &length, char *record);
int IFC_C0120(int32_t &length, char *record);
int IFC_C0126(int32_t &length, char *record);
int IFC_C0127(int32_t &length, char *record);
int IFC_C0128(int32_t &length, char *record);
int IFC_C0129(int32_t &length, char *record);
int IFC_C0130(int32_t &length, char *record);
// Items: the item record, item lists, lookups and tree texts.
int IFC_C0122(int32_t &length, char *record);
int IFC_C0138(int32_t &length, char *record);
int IFC_C0139(int32_t &length, char *record);
int IFC_C0141(int32_t &length, char *record);
int IFC_C0142(int32_t &length, char *record);
int IFC_C0146(int32_t &length, char *record);
int IFC_C0148(int32_t &length, char *record);
int IFC_C0149(int32_t &length, char *record);
int IFC_C0152(int32_t &length, char *record);
int IFC_C0153(int32_t &length, char *record);
int IFC_C0169(int32_t &length, char *record);
int IFC_C0170(int32_t &length, char *record);
int IFC_C0174(int32_t &length, char *record);
int IFC_C0182(int32_t &length, char *record);
/// Enters the handlers of the item record, the item lists, lookups and tree texts.
void REQC_InstallItems();


// Vendors: the vendor list, record, claim interval, addresses and sublibraries.
int IFC_C0113(int32_t &length, char *record);
int IFC_C0114(int32_t &length, char *record);
int IFC_C0132(int32_t &length, char *record);
int IFC_C0143(int32_t &length, char *record);
int IFC_C0145(int32_t &length, char *record);
/// Enters the handlers of the vendor requests.
void REQC_InstallVendors();
// Subscriptions and order claims: the subscription record and print, an order's invoice
// payments, claim list and claims.
int IFC_C0131(int32_t &length, char *record);
int IFC_C0135(int32_t &length, char *record);
int IFC_C0159(int32_t &length, char *record);
int IFC_C0162(int32_t &length, char *record);
int IFC_C0163(int32_t &length, char *record);
/// Enters the handlers of the subscription and order-claim requests.
void REQC_InstallSubscriptions();

/// Enters the handlers of budgets and currencies.
void REQC_InstallBudgets();

/// Enters the handlers of code lists, searches, prints, templates and small services.
void REQC_InstallServices();

/// Enters the handlers above into the dispatch table and installs the circulation services
/// into the request utilities; called once at start-up.
void REQC_Install();
/// Fills the batch framework's table of services that differ by program with the core's
/// shutdown setter, application id and session id, and the ZIZ database built-ins; called
/// once at start-up.
void REQC_InstallBatch();

// Binding lists need the serials volumes and the print output; until those services exist
// the seams answer "not there" (-11) and log it.
constexpr int REQC_E_NOT_THERE = -43;
