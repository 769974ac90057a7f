// The wx back end for the controls' smoke test: timers on the interface's virtual clock.
#pragma once

#include <memory>

#include "client/ui/backend.h"

std::unique_ptr<UiBackend> MakeFieldsWxBackend();
