// A request's result shown to the user: the result's error fields handed to the framework's
// error display, which shows the message when there is one.
#pragma once

#include "client/requests/request_base.h"
#include "client/ui/ui.h"

void ShowRequestResult(UiWindow *window, const RequestResult &r);
