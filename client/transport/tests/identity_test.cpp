// Workstation identity: the address digits through a resolver seam, UUIDs Python reads, the
// account name.
#include "client/transport/identity.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "client/transport/tests/transport_support.h"

namespace {

// Swaps in resolver stubs to fix the host's address, and compares UUIDs and the account name with
// what Python and the id program say. The resolver is process-wide, so the address test sets it
// back to null after the stubs.
bool TenOneTwentyThree(const char *, uint32_t *address) {
    return inet_pton(AF_INET, "10.1.20.3", address) == 1;
}
bool HighOctets(const char *, uint32_t *address) {
    return inet_pton(AF_INET, "255.0.199.7", address) == 1;
}
bool Unresolved(const char *, uint32_t *) {
    return false;
}

TEST(WorkstationIdentity, AddressIsTwelveDigitsOfTheFirstResolvedAddress) {
    SetHostAddressResolver(TenOneTwentyThree);
    EXPECT_EQ(GetWorkstationAddress(), "010001020003");
    SetHostAddressResolver(HighOctets);
    EXPECT_EQ(GetWorkstationAddress(), "255000199007");
    SetHostAddressResolver(Unresolved);
    // A failed lookup gives an empty string, not twelve zeros.
    EXPECT_EQ(GetWorkstationAddress(), "");
    SetHostAddressResolver(nullptr);
    std::string own = GetWorkstationAddress(); // the host's own name may not resolve here
    EXPECT_TRUE(own.empty() || (own.size() == 12 &&
                                own.find_first_not_of("0123456789") == std::string::npos))
        << own;
}

TEST(WorkstationIdentity, RequestUuidsDifferAndPythonReadsThem) {
    std::string a = NewRequestUuid(), b = NewRequestUuid();
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    int status = -1;
    // Python's UUID also accepts capitals and braces, so comparing str(u) with the line checks the
    // lower-case hyphenated form as well as version 4.
    std::string out = RunTool(
        "python3 -c 'import sys, uuid\nfor l in sys.stdin: u = uuid.UUID(l.strip()); "
        "print(str(u) == l.strip(), u.version)'",
        a + "\n" + b + "\n", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out, "True 4\nTrue 4\n");
}

TEST(WorkstationIdentity, UserNameIsTheEffectiveAccountAndTheSystemFamilyIsOne) {
    int status = -1;
    std::string name = RunTool("id -un", "", &status);
    ASSERT_EQ(status, 0);
    // id ends its output with a newline, which is added here to match.
    EXPECT_EQ(GetWindowsUserName() + "\n", name);
    EXPECT_EQ(GetOsVersionClass(), 1);
}

} // namespace
