/*
 * Builds the tests' wx back end by calling MakeWxBackend with true.
 */
#include "client/controls/wx_testing/wx_fields.h"

#include "client/ui/wx/wx_backend.h"

std::unique_ptr<UiBackend> MakeFieldsWxBackend() { return MakeWxBackend(true); }
