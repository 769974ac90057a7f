/*
 * Stores a request's result before showing it, so LastRequestResult is already current while
 * ShowRequestResult runs.
 */
#include "client/frame/request_errors.h"

int KeepAndShowRequestResult(UiWindow *window, const RequestResult &result) {
    LastRequestResult = result;
    return ShowRequestResult(window, result);
}
