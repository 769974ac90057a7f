// Deleting large files aside: the name goes at once, the freeing of the blocks (tens of ms for
// a file of many MB, in which a single-threaded server would stand still) happens on a thread
// of its own, which closes the last descriptor of the file.
#pragma once

/// Removes the file's name at once and leaves the freeing of its blocks to a thread of its
/// own; a file under 256 KB is freed on the spot. 0, or -1 when the name was not removed.
int BIO_DeleteAside(const char *path);
/// Tests only: the closing of a file deleted aside runs hook(descriptor) on its thread (the
/// hook closes it); null restores the plain close.
void BIO_SetAsideCloseHook(void (*hook)(int descriptor));
