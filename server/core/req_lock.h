// What refused the last patron verification: a lock after repeated wrong passwords (req.h,
// REQ_VerifyPatron), so that the reply can say so and for how long instead of calling the
// password wrong.
#pragma once

/// The seconds left (at least 1) of the lock of the patron or the address that refused the
/// last REQ_VerifyPatron; 0 when that call was not refused by a lock.
int REQ_PatronLockSeconds();
