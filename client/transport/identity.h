// Who and where the client is: the workstation's address, the user's account name and the
// request identifier that go into every request's envelope, and the system family the print
// utility asks for.
#pragma once

#include <cstdint>
#include <string>

/// The workstation's IPv4 address as 12 digits, three per octet ("010001020003" for
/// 10.1.20.3): the first address its host name resolves to; empty when the name does not
/// resolve.
std::string GetWorkstationAddress();
/// Resolves a host name to its first IPv4 address (network order); false when it does not.
using HostAddressResolver = bool (*)(const char *host, uint32_t *address);
/// Replaces the resolver GetWorkstationAddress uses (tests); null restores the system's.
void SetHostAddressResolver(HostAddressResolver resolver);

/// A new random UUID in its 36-character text form (lower-case, four hyphens).
std::string NewRequestUuid();
/// The account name of the effective user (at most 255 characters); empty when unknown.
std::string GetWindowsUserName();
/// The system family for the print utility: always 1 here (its NT branch).
int GetOsVersionClass();
