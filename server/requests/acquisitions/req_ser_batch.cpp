// The serials services of the batch jobs (claims of issues, binding volumes), which the batch
// framework below this library reaches through its table BAT_Serials.
#include <string>
#include <vector>

#include "server/batch/bat_serials.h"
#include "server/requests/acquisitions/req_ser.h"

namespace {

// The volumes of the title, copied out: the serials library keeps only its last build.
int bindingVolumes(long title, const char *sublibrary, const char *year,
                   std::vector<BatchBindingVolume> *out) {
    out->clear();
    BindingVolume *volumes = nullptr;
    int rc = SER_BuildVolumesForBinding(&volumes, title, sublibrary,
                                        year != nullptr && year[0] != '\0' ? year : nullptr, nullptr);
    for (BindingVolume *v = volumes; rc == 0 && v != nullptr; v = v->next) {
        if (v->items.count == 0) continue;
        BatchBindingVolume b;
        b.label = v->value;
        b.title = v->title;
        b.items.assign(v->items.ids, v->items.ids + v->items.count);
        out->push_back(std::move(b));
    }
    SER_FreeVolumesForBinding(volumes);
    return rc;
}

} // namespace

void SER_InstallBatch() {
    BAT_Serials = {SER_GetCounter, SER_SetCounter, SER_SetNewEda, bindingVolumes};
}
