// Arbitrary bytes as Purveyor's default subscription copy file (tab/copydef.dmp): the form lays
// them over its record only when they are exactly one record long, and the record's header
// (library, user, password) never comes from the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/purveyor/serials/subscr_list_expand.h"
#include "client/shared/record_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RequestC0131Record &record = RequestC0131::Instance()->Record();
    record.Blank();
    std::strcpy(record.Header().user_password, "SECRET");
    // The input as it is, and cut or padded to one record.
    std::vector<char> whole(size_t(SubscrListExpand::kDefaultSize), ' ');
    std::memcpy(whole.data(), data, size < whole.size() ? size : whole.size());
    const bool taken = SubscrListExpand::TakeDefaults(reinterpret_cast<const char *>(data), size);
    if (taken && size != whole.size()) std::abort();
    SubscrListExpand::TakeDefaults(whole.data(), whole.size());
    if (std::string(record.Header().user_password) != "SECRET") std::abort();
    if (std::strlen(record.Msg().f124) > 300) std::abort();
    return 0;
}
