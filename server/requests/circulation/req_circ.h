// The circulation handlers and their registration.
#pragma once

#include <cstdint>

int IFC_C0401(int32_t &length, char *record);
int IFC_C0404(int32_t &length, char *record);
int IFC_C0419(int32_t &length, char *record);
int IFC_C0421(int32_t &length, char *record);
int IFC_C0425(int32_t &length, char *record);
int IFC_C0427(int32_t &length, char *record);
int IFC_C0438(int32_t &length, char *record);
int IFC_C0439(int32_t &length, char *record);
// Loans and returns at the desk.
int IFC_C0441(int32_t &length, char *record);
int IFC_C0442(int32_t &length, char *record);
int IFC_C0411(int32_t &length, char *record);
int IFC_C0440(int32_t &length, char *record);
int IFC_C0445(int32_t &length, char *record);
int IFC_C0469(int32_t &length, char *record);
// Loan records and loan lists.
int IFC_C0407(int32_t &length, char *record);
int IFC_C0413(int32_t &length, char *record);
int IFC_C0423(int32_t &length, char *record);
int IFC_C0428(int32_t &length, char *record);
// Offline upload and the fast desk.
int IFC_C0434(int32_t &length, char *record);
int IFC_C0453(int32_t &length, char *record);
int IFC_C0463(int32_t &length, char *record);
int IFC_C0464(int32_t &length, char *record);
int IFC_C0468(int32_t &length, char *record);
// cash transactions, payments, lists and reports
int IFC_C0703(int32_t &length, char *record);
int IFC_C0704(int32_t &length, char *record);
int IFC_C0705(int32_t &length, char *record);
int IFC_C0706(int32_t &length, char *record);
int IFC_C0708(int32_t &length, char *record);
int IFC_C0709(int32_t &length, char *record);
int IFC_C0710(int32_t &length, char *record);
int IFC_C0711(int32_t &length, char *record);
// filling holds with their letters, hold and item lists, patron summary, routing lists
int IFC_C0429(int32_t &length, char *record);
int IFC_C0430(int32_t &length, char *record);
int IFC_C0405(int32_t &length, char *record);
int IFC_C0406(int32_t &length, char *record);
int IFC_C0414(int32_t &length, char *record);
int IFC_C0412(int32_t &length, char *record);
int IFC_C0415(int32_t &length, char *record);
int IFC_C0436(int32_t &length, char *record);
int IFC_C0454(int32_t &length, char *record);
int IFC_C0470(int32_t &length, char *record);
int IFC_C0448(int32_t &length, char *record);
int IFC_C0460(int32_t &length, char *record);
int IFC_C0465(int32_t &length, char *record);
// Item requests at the desk, receipts, item tickets and lost-item bills.
int IFC_C0461(int32_t &length, char *record);
int IFC_C0462(int32_t &length, char *record);
int IFC_C0408(int32_t &length, char *record);
int IFC_C0424(int32_t &length, char *record);
int IFC_C0402(int32_t &length, char *record);
int IFC_C0452(int32_t &length, char *record);
int IFC_C0607(int32_t &length, char *record);
int IFC_C0443(int32_t &length, char *record);
int IFC_C0444(int32_t &length, char *record);
int IFC_C0449(int32_t &length, char *record);
int IFC_C0450(int32_t &length, char *record);
// the self-check requests
int IFC_C1301(int32_t &length, char *record);
int IFC_C1302(int32_t &length, char *record);
int IFC_C1303(int32_t &length, char *record);
int IFC_C1304(int32_t &length, char *record);
int IFC_C1305(int32_t &length, char *record);

/// Enters the circulation handlers into the dispatch table; called once at start-up.
void CIRC_Install();
