// Two calls of the front end into the toolkit pass through Replier first: the program's own
// definitions take the place of the toolkit's for the front end, and call the toolkit's.
//
// - Every decoding stream gets an identity character-set conversion (UTF-8 to UTF-8) before
//   its first request is decoded: without one the toolkit's decoder writes through a null
//   pointer on an empty constructed string, so that any client could end the server with
//   16 bytes before its init.
// - Before the front end's loop first waits, Replier's signal handlers replace the front
//   end's; after each poll a noted INT, TERM or QUIT stops the program outside the signal
//   handler (ZASSOC_StopIfSignalled).
#include <dlfcn.h>

#include <yaz/odr.h>
#include <yaz/poll.h>

#include "programs/z3950/replier/association.h"

namespace {

template <class Function>
Function toolkitCall(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ODR odr_createmem(int direction) {
    using Create = ODR (*)(int);
    static Create create = toolkitCall<Create>("odr_createmem");
    ODR stream = create(direction);
    if (stream != nullptr && direction == ODR_DECODE) odr_set_charset(stream, "UTF-8", "UTF-8");
    return stream;
}

extern "C" int yaz_poll(struct yaz_poll_fd *fds, int num_fds, int sec, int nsec) {
    using Poll = int (*)(struct yaz_poll_fd *, int, int, int);
    static Poll poll = toolkitCall<Poll>("yaz_poll");
    // The front end sets its own handlers (which end the program inside them) after its
    // start: Replier's take their place before its loop first waits.
    static bool handlers = (ZASSOC_InstallSignals(), true);
    (void)handlers;
    ZASSOC_StopIfSignalled();
    int rc = poll(fds, num_fds, sec, nsec);
    ZASSOC_StopIfSignalled();
    return rc;
}
