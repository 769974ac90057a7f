// A test reaching what its test program links, beside its own library.
#include "mid/mid.h"
