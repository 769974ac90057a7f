// Workstation identity (identity.h).
#include "client/transport/identity.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdio>
#include <vector>

namespace {

// Asks the operating system who and where the client is; the address lookup goes through a
// process-wide function pointer that starts as this IPv4-only getaddrinfo call and can be
// replaced, and a failed lookup gives an empty string.
bool SystemResolver(const char *host, uint32_t *address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    *address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

HostAddressResolver resolver = SystemResolver;

} // namespace

void SetHostAddressResolver(HostAddressResolver replacement) {
    resolver = replacement != nullptr ? replacement : SystemResolver;
}

std::string GetWorkstationAddress() {
    char host[101] = {};
    // The zeroed array and the size reduced by one keep a zero byte at the end even when the name
    // fills all 100 characters.
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "";
    uint32_t address = 0;
    if (!resolver(host, &address)) return "";
    // The address is in network order, so reading its bytes in memory order gives the octets left
    // to right whatever the host's byte order.
    const auto *octet = reinterpret_cast<const unsigned char *>(&address);
    char digits[13];
    std::snprintf(digits, sizeof digits, "%03d%03d%03d%03d", octet[0], octet[1], octet[2],
                  octet[3]);
    return digits;
}

std::string NewRequestUuid() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

std::string GetWindowsUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry gives return code 0 with found null, so both are tested. The name
    // lies in buffer and is copied before buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr)
        return "";
    std::string name = found->pw_name;
    if (name.size() > 255) name.resize(255);
    return name;
}

int GetOsVersionClass() {
    return 1;
}
