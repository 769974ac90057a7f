// A request's result as the message display takes it: the controls and the views of every
// program show a failed request's error through these.
#pragma once

#include "client/requests/request_base.h"
#include "client/text/messages.h"

class UiWindow;

/// The error fields of a request's result, each text taken up to its first zero.
RequestErrorFields RequestErrorFieldsOf(const RequestResult &result);

/// Shows the error of a request's result over window (`ShowRequestError`); its answer.
int ShowRequestResult(UiWindow *window, const RequestResult &result);
