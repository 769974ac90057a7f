/*
 * Gives the interface tests the headless back end, without a display.
 */
#include "client/ui/tests/ui_support.h"

std::unique_ptr<UiBackend> MakeTestBackend() { return std::make_unique<HeadlessBackend>(); }
