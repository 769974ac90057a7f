// What the serials page's tests beside the real Server share: a runtime of the test's own on
// Server's day 15 March 2026 (the serials registered, the client's files installed), the
// requests as they leave (code and action) and their count, a button press, and the next log
// dialog's lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/frame/form_view.h"
#include "server/requests/wire/demo_runtime.h"

/// Makes and starts the runtime of the server fixture for the tag, with Server's clock on the
/// day; records() adds to the runtime's records before its pool is built. False after a failure
/// (reported).
bool StartSerialsServer(ClientServerFixture &server, const std::string &tag,
                        const std::function<void(DemoRuntime &)> &records);
void StopSerialsServer(ClientServerFixture &server);

/// "code action" of a request as it leaves (the action cut of its blanks).
std::string SentRequest(const char *buffer);
/// How many of the texts begin with the prefix.
int CountSent(const std::vector<std::string> &sent, const std::string &prefix);

/// A button of a view pressed (its command sent, whatever the button's state).
void PressButton(UiApp &app, ABaseFormView &view, int id);
/// The next log dialog's caption and lines into caught, then closed.
void CatchSerialLog(UiTestDriver &driver, std::vector<std::string> *caught);
