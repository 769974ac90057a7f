// The job manager's pages as staff user SYS against the fixture's running Server.
#pragma once

#include <functional>

/// The install tree and resources from the source tree, the login of SYS, and the connection
/// to the running Server; pump runs the interface while a call waits.
void ConnectStaffClient(std::function<void()> pump);
