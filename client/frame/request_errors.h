// A request's result kept for the frame and shown: the views of every program show a failed
// request's error through these and through client/controls/request_fields.h.
#pragma once

#include "client/controls/request_fields.h"

/// Keeps result as `LastRequestResult`, then shows it as ShowRequestResult does; its answer.
int KeepAndShowRequestResult(UiWindow *window, const RequestResult &result);
