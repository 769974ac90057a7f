// The request records of the cataloguing client: one per catalogue code (C0201 to C0218, C1002)
// and one per common code the cataloguing client builds itself (C0103, C0110, C0141, C0151,
// C0154, C0170, C0173, C0174). Each is the code's codec table (the one Server runs) beside a
// wire buffer of the client's length for the code; Reset, Pack and Unpack are those of
// RequestRecordBase.
//
// Client wire lengths (header 2255):
//   C0201  2610  C0202 47686  C0203 50588  C0204 47581  C0205  4274  C0206  2278
//   C0207  4779  C0208 60826  C0209 15162  C0210  3169  C0211  4260  C0212  5471
//   C0213  2395  C0214 97306  C0215 52312  C0216  3423  C0217  2470  C0218 52288
//   C1002  4273
//   C0103  2328  C0110  2305  C0141 52268  C0151  2384  C0154 88283  C0170  2690
//   C0173  2610  C0174  2600
//   C1503  4637  C1504 14421  C1505 12170  C1506 94270  C9017  3918
// The flat record parts (C0202, C0203, C0204, C0214) hold 45,000 characters of data.
#pragma once

#include <cstdint>

#include "client/requests/request_base.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/catrec.h"
#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/tree.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/lst.h"

constexpr int32_t kRecordSizeC0201 = 2610;
constexpr int32_t kRecordSizeC0202 = 47686;
constexpr int32_t kRecordSizeC0203 = 50588;
constexpr int32_t kRecordSizeC0204 = 47581;
constexpr int32_t kRecordSizeC0205 = 4274;
constexpr int32_t kRecordSizeC0206 = 2278;
constexpr int32_t kRecordSizeC0207 = 4779;
constexpr int32_t kRecordSizeC0208 = 60826;
constexpr int32_t kRecordSizeC0209 = 15162;
constexpr int32_t kRecordSizeC0210 = 3169;
constexpr int32_t kRecordSizeC0211 = 4260;
constexpr int32_t kRecordSizeC0212 = 5471;
constexpr int32_t kRecordSizeC0213 = 2395;
constexpr int32_t kRecordSizeC0214 = 97306;
constexpr int32_t kRecordSizeC0215 = 52312;
constexpr int32_t kRecordSizeC0216 = 3423;
constexpr int32_t kRecordSizeC0217 = 2470;
constexpr int32_t kRecordSizeC0218 = 52288;
constexpr int32_t kRecordSizeC1002 = 4273;
constexpr int32_t kRecordSizeC0103 = 2328;
constexpr int32_t kRecordSizeC0110 = 2305;
constexpr int32_t kRecordSizeC0141 = 52268;
constexpr int32_t kRecordSizeC0151 = 2384;
constexpr int32_t kRecordSizeC0154 = 88283;
constexpr int32_t kRecordSizeC0170 = 2690;
constexpr int32_t kRecordSizeC0173 = 2610;
constexpr int32_t kRecordSizeC0174 = 2600;
constexpr int32_t kRecordSizeC1503 = 4637;
constexpr int32_t kRecordSizeC1504 = 14421;
constexpr int32_t kRecordSizeC1505 = 12170;
constexpr int32_t kRecordSizeC1506 = 94270;
constexpr int32_t kRecordSizeC9017 = 3918;

struct RequestC0201Record : RequestRecord<C0201Message> {
    RequestC0201Record() : RequestRecord(CDC_DescC0201, "C0201", kRecordSizeC0201) {}
};
struct RequestC0202Record : RequestRecord<C0202Message> {
    RequestC0202Record() : RequestRecord(CDC_DescC0202, "C0202", kRecordSizeC0202) {}
};
struct RequestC0203Record : RequestRecord<C0203Message> {
    RequestC0203Record() : RequestRecord(CDC_DescC0203, "C0203", kRecordSizeC0203) {}
};
struct RequestC0204Record : RequestRecord<C0204Message> {
    RequestC0204Record() : RequestRecord(CDC_DescC0204, "C0204", kRecordSizeC0204) {}
};
struct RequestC0205Record : RequestRecord<C0205Message> {
    RequestC0205Record() : RequestRecord(CDC_DescC0205, "C0205", kRecordSizeC0205) {}
};
struct RequestC0206Record : RequestRecord<C0206Message> {
    RequestC0206Record() : RequestRecord(CDC_DescC0206, "C0206", kRecordSizeC0206) {}
};
struct RequestC0207Record : RequestRecord<C0207Message> {
    RequestC0207Record() : RequestRecord(CDC_DescC0207, "C0207", kRecordSizeC0207) {}
};
struct RequestC0208Record : RequestRecord<C0208Message> {
    RequestC0208Record() : RequestRecord(CDC_DescC0208, "C0208", kRecordSizeC0208) {}
};
struct RequestC0209Record : RequestRecord<C0209Message> {
    RequestC0209Record() : RequestRecord(CDC_DescC0209, "C0209", kRecordSizeC0209) {}
};
struct RequestC0210Record : RequestRecord<C0210Message> {
    RequestC0210Record() : RequestRecord(CDC_DescC0210, "C0210", kRecordSizeC0210) {}
};
struct RequestC0211Record : RequestRecord<C0211Message> {
    RequestC0211Record() : RequestRecord(CDC_DescC0211, "C0211", kRecordSizeC0211) {}
};
struct RequestC0212Record : RequestRecord<C0212Message> {
    RequestC0212Record() : RequestRecord(CDC_DescC0212, "C0212", kRecordSizeC0212) {}
};
struct RequestC0213Record : RequestRecord<C0213Message> {
    RequestC0213Record() : RequestRecord(CDC_DescC0213, "C0213", kRecordSizeC0213) {}
};
struct RequestC0214Record : RequestRecord<C0214Message> {
    RequestC0214Record() : RequestRecord(CDC_DescC0214, "C0214", kRecordSizeC0214) {}
};
struct RequestC0215Record : RequestRecord<C0215Message> {
    RequestC0215Record() : RequestRecord(CDC_DescC0215, "C0215", kRecordSizeC0215) {}
};
struct RequestC0216Record : RequestRecord<C0216Message> {
    RequestC0216Record() : RequestRecord(CDC_DescC0216, "C0216", kRecordSizeC0216) {}
};
struct RequestC0217Record : RequestRecord<C0217Message> {
    RequestC0217Record() : RequestRecord(CDC_DescC0217, "C0217", kRecordSizeC0217) {}
};
struct RequestC0218Record : RequestRecord<C0218Message> {
    RequestC0218Record() : RequestRecord(CDC_DescC0218, "C0218", kRecordSizeC0218) {}
};
struct RequestC1002Record : RequestRecord<C1002Message> {
    RequestC1002Record() : RequestRecord(CDC_DescC1002, "C1002", kRecordSizeC1002) {}
};
struct RequestC0103Record : RequestRecord<C0103Message> {
    RequestC0103Record() : RequestRecord(CDC_DescC0103, "C0103", kRecordSizeC0103) {}
};
struct RequestC0110Record : RequestRecord<C0110Message> {
    RequestC0110Record() : RequestRecord(CDC_DescC0110, "C0110", kRecordSizeC0110) {}
};
struct RequestC0141Record : RequestRecord<C0141Message> {
    RequestC0141Record() : RequestRecord(CDC_DescC0141, "C0141", kRecordSizeC0141) {}
};
struct RequestC0151Record : RequestRecord<C0151Message> {
    RequestC0151Record() : RequestRecord(CDC_DescC0151, "C0151", kRecordSizeC0151) {}
};
struct RequestC0154Record : RequestRecord<C0154Message> {
    RequestC0154Record() : RequestRecord(CDC_DescC0154, "C0154", kRecordSizeC0154) {}
    // The record numbers are the hook's own list, not a row the base releases.
    ~RequestC0154Record() override { LST_Free(&Msg().doc_numbers); }
};
struct RequestC0170Record : RequestRecord<C0170Message> {
    RequestC0170Record() : RequestRecord(CDC_DescC0170, "C0170", kRecordSizeC0170) {}
};
struct RequestC0173Record : RequestRecord<C0173Message> {
    RequestC0173Record() : RequestRecord(CDC_DescC0173, "C0173", kRecordSizeC0173) {}
};
struct RequestC0174Record : RequestRecord<C0174Message> {
    RequestC0174Record() : RequestRecord(CDC_DescC0174, "C0174", kRecordSizeC0174) {}
};
struct RequestC1503Record : RequestRecord<C1503Message> {
    RequestC1503Record() : RequestRecord(CDC_DescC1503, "C1503", kRecordSizeC1503) {}
};
struct RequestC1504Record : RequestRecord<C1504Message> {
    RequestC1504Record() : RequestRecord(CDC_DescC1504, "C1504", kRecordSizeC1504) {}
};
struct RequestC1505Record : RequestRecord<C1505Message> {
    RequestC1505Record() : RequestRecord(CDC_DescC1505, "C1505", kRecordSizeC1505) {}
};
struct RequestC1506Record : RequestRecord<C1506Message> {
    RequestC1506Record() : RequestRecord(CDC_DescC1506, "C1506", kRecordSizeC1506) {}
};
struct RequestC9017Record : RequestRecord<C9017Message> {
    RequestC9017Record() : RequestRecord(CDC_DescC9017, "C9017", kRecordSizeC9017) {}
};

/// One bibliographic record in its flat form: number, line count, data length, then the
/// entries (each a four-digit length counting what follows it, tag, indicators, attribute and
/// the field data).
struct FlatRecordBuffer {
    static constexpr int32_t kData = 45000;
    int32_t doc_number = 0;
    int32_t doc_nr_lines = 0;
    int32_t doc_dlen = 0;
    char doc_data[kData] = {};
};
static_assert(sizeof(FlatRecordBuffer) == 45012);

/// The flat record into a record's flat part (data length cut to what the buffer holds).
void FlatToRecord(const FlatRecordBuffer &flat, Z00Record &part);
/// A reply's flat part into the buffer (at most its 45,000 characters; the length says how
/// many were taken).
void RecordToFlat(const Z00Record &part, FlatRecordBuffer &flat);
