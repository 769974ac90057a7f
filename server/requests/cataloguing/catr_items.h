// Item requests of Server (area C09): the item list of a title, reading and changing items
// through the C0902 fixed-field table, an item's label, the binding check and the links
// between items and holdings records. Each handler is the request frame around its worker.
#pragma once

#include <cstdint>

struct C0901Message;
struct C0902Message;
struct C0903Message;
struct C0905Message;
struct C0910Message;
struct C0911Message;
struct C0912Message;
struct C0913Message;

// Messages of group "C09".
constexpr int CATR_ITEM_NO_LINK = 102;        // the item has no holdings link
constexpr int CATR_ITEM_HAS_LINK = 103;       // the item already has a holdings link
constexpr int CATR_BIND_TOO_FEW = 105;        // fewer than two items to bind
constexpr int CATR_BIND_PASSED = 106;         // the binding check's pass without subscription
constexpr int CATR_ITEM_COUNT_TOO_HIGH = 107; // C0902 counts more sequences than it carries

int REQ_C0901(C0901Message &m, char *);
int REQ_C0902(C0902Message &m, char *);
int REQ_C0903(C0903Message &m, char *);
int REQ_C0905(C0905Message &m, char *);
int REQ_C0910(C0910Message &m, char *);
int REQ_C0911(C0911Message &m, char *);
int REQ_C0912(C0912Message &m, char *);
int REQ_C0913(C0913Message &m, char *);

int IFC_C0901(int32_t &length, char *record);
int IFC_C0902(int32_t &length, char *record);
int IFC_C0903(int32_t &length, char *record);
int IFC_C0905(int32_t &length, char *record);
int IFC_C0910(int32_t &length, char *record);
int IFC_C0911(int32_t &length, char *record);
int IFC_C0912(int32_t &length, char *record);
int IFC_C0913(int32_t &length, char *record);

/// Enters the item handlers into the dispatch table (called by CATR_Install).
void CATR_InstallItems();
