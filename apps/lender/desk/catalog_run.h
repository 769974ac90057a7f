// One run of the quick cataloguing form as Server sees it: the GET of the brief form, the
// WRITEs of the title and its item, and the DELETE of a Cancel. The run remembers the record
// its last successful WRITE created: a Cancel deletes that record and nothing when none was
// written, and a WRITE after an earlier success (a confirmation the desk cancelled) takes the
// earlier record away first, so the run leaves one record at most.
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"

class CatalogRun {
public:
    /// library: the desk's current library; bibLibrary: the linked code the record goes to.
    CatalogRun(std::string library, std::string bibLibrary);

    /// GET of the brief form; on success the open date is today and the kept item values of
    /// tab/itemdef.dmp are laid over the record.
    RequestResult Get(RequestResult &out);
    /// WRITE of the record as the form filled it; an earlier record of this run is deleted
    /// first, and when Server refuses that, nothing is written.
    RequestResult Write(RequestResult &out);
    /// DELETE of the record this run wrote; without one nothing is sent (result 0).
    RequestResult Cancel(RequestResult &out);

    bool Written() const { return writtenDoc_ != 0; }
    int32_t WrittenDoc() const { return writtenDoc_; }
    int32_t WrittenSequence() const { return writtenSequence_; }
    RequestC0402Record &Record() { return RequestC0402::Instance()->Record(); }

private:
    RequestResult DeleteWritten(RequestResult &out);
    std::string library_, bibLibrary_;
    int32_t writtenDoc_ = 0, writtenSequence_ = 0;
};
