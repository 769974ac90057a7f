// A dialog's request to Server: sent under the wait display, its result kept as the frame's
// last result, and a failure shown over the dialog.
#pragma once

#include "client/controls/request_fields.h"
#include "client/frame/server_wait.h"
#include "client/requests/request_base.h"

/// send(out) between BeginServerWait and EndServerWait; the result kept as `LastRequestResult`
/// and, when it failed, shown over window. The result's error code (0: done).
template <class Send>
int CallServer(UiWindow *window, Send &&send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) ShowRequestResult(window, out);
    return out.error_code;
}

/// The same; a failure's error code also into *status when status is given.
template <class Send>
int CallServer(UiWindow *window, int *status, Send &&send) {
    int rc = CallServer(window, send);
    if (rc != 0 && status) *status = rc;
    return rc;
}
