// Lender's defaults file for new patrons (tab/patrndef.dmp), of arbitrary bytes: a file shorter
// than the request is refused, any other is read into the registration record within its
// buffers, and what remains of it holds no patron's data, no password and the flag "N".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "apps/lender/patron/patron_registration.h"
#include "client/requests/circulation/patron_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    static RequestC0468Record record;
    record.Reset();
    const bool taken = PatronRegDlg::TakeDefaults(bytes, record);
    if (taken != (size >= PatronRegDlg::kDefaultsSize)) __builtin_trap();
    if (!taken) return 0;
    const C0468Message &m = record.Msg();
    if (m.id != 0 || m.f100[0] || m.f108[0] || m.f101[0] || m.f102[0] || m.f121[0] ||
        m.addr_101[0] || m.email_address[0] || m.header.user_password[0])
        __builtin_trap();
    if (std::strcmp(m.spare_22, "N") != 0) __builtin_trap();
    for (const char *field : {m.sub_library, m.f111, m.f120, m.fsub})
        if (std::strlen(field) > 5) __builtin_trap();
    return 0;
}
