// Demo titles made and linked on the real Server for the tree tests: a new title of the demo
// library L-BIB (title 2's leader and coded data, a title of its own) and the link of a part to
// its host, as the request classes send them.
#pragma once

#include <cstdint>
#include <string>

/// A new title stored with UPDATE; its number (0 on a failure, reported to the test).
int32_t NewDemoTitle(const std::string &name);
/// "L-BIB" and the nine-digit number.
std::string DemoTitleKey(int32_t number);
/// Links the part to the host (C1503 of two record nodes); the reply's status.
int LinkDemoTitles(int32_t part, int32_t host);
