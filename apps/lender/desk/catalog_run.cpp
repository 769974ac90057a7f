#include "apps/lender/desk/catalog_run.h"

#include <cstdio>
#include <utility>

#include "apps/lender/desk/item_defaults.h"
#include "client/core/date_format.h"

namespace {

// The record's reset blanks its wire and header, not the item's fields; Server answers a GET
// with the fields it was sent, so a run would start with the last run's barcode, notes and
// locations. Each run starts from an empty item.
void BlankItem(C0402Message &m) {
    m.doc_number = m.spare_3 = m.item_sequence = 0;
    for (char *field : {m.spare_1, m.barcode, m.sub_library, m.fa87, m.item_status, m.f002, m.spare_10,
                        m.collection, m.f100_t, m.location, m.f107_t, m.location_2, m.f125, m.fa98_b,
                        m.fa98_a, m.fa94, m.spare_20, m.f115, m.proc_status})
        field[0] = '\0';
}

}  // namespace

CatalogRun::CatalogRun(std::string library, std::string bibLibrary)
    : library_(std::move(library)), bibLibrary_(std::move(bibLibrary)) {}

RequestResult CatalogRun::Get(RequestResult &out) {
    BlankItem(Record().Msg());
    RequestResult result = RequestC0402::Instance()->Get(out, library_, bibLibrary_);
    if (result.error_code != 0) return result;
    DateFormat dates;
    C0402Message &m = Record().Msg();
    std::snprintf(m.f002, sizeof m.f002, "%08ld", dates.TodayNumber());
    LoadItemDefaults(ItemDefaultsPath(), Record());
    return result;
}

RequestResult CatalogRun::DeleteWritten(RequestResult &out) {
    C0402Message &m = Record().Msg();
    const int32_t doc = m.doc_number, sequence = m.item_sequence;
    // Server deletes the pair the record names: name the one this run created.
    m.doc_number = writtenDoc_;
    m.item_sequence = writtenSequence_;
    RequestResult result = RequestC0402::Instance()->Delete(out, library_, bibLibrary_);
    if (result.error_code == 0) {
        writtenDoc_ = writtenSequence_ = 0;
        m.doc_number = m.item_sequence = 0;
    } else {
        m.doc_number = doc;
        m.item_sequence = sequence;
    }
    return result;
}

RequestResult CatalogRun::Write(RequestResult &out) {
    if (Written()) {
        RequestResult removed = DeleteWritten(out);
        if (removed.error_code != 0) return removed;
    }
    C0402Message &m = Record().Msg();
    m.doc_number = m.item_sequence = 0;
    RequestResult result = RequestC0402::Instance()->Write(out, library_, bibLibrary_);
    if (result.error_code == 0 && m.doc_number != 0) {
        writtenDoc_ = m.doc_number;
        writtenSequence_ = m.item_sequence;
    }
    return result;
}

RequestResult CatalogRun::Cancel(RequestResult &out) {
    if (!Written()) {
        out = RequestResult{};
        return out;
    }
    return DeleteWritten(out);
}
