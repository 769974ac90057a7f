#include "apps/lender/desk/catalog_run.h"

#include <cstdio>
#include <utility>

#include "apps/lender/desk/item_defaults.h"
#include "client/core/date_format.h"

CatalogRun::CatalogRun(std::string library, std::string bibLibrary)
    : library_(std::move(library)), bibLibrary_(std::move(bibLibrary)) {}

RequestResult CatalogRun::Get(RequestResult &out) {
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
