// The interface tests on the wx back end: timers on the virtual clock, as in the headless run.
#include "client/ui/tests/ui_support.h"
#include "client/ui/wx/wx_backend.h"

std::unique_ptr<UiBackend> MakeTestBackend() { return MakeWxBackend(true); }
