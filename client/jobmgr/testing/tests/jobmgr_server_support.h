// The job manager's pages as staff user SYS against the fixture's running Server.
#pragma once

#include <functional>
#include <string>

class UiTestDriver;

/// The install tree and resources from the source tree, the login of SYS, and the connection
/// to the running Server; pump runs the interface while a call waits.
void ConnectStaffClient(std::function<void()> pump);
/// The whole file as it is (empty when it cannot be read).
std::string ReadFile(const std::string &path);
/// A failure for each box the driver met unscripted and each scripted box not shown.
void ExpectScriptedBoxes(UiTestDriver &driver);
