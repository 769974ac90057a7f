// A lower library reaching up.
#include "low/low.h"
#include "mid/mid.h"
