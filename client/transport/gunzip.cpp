// GunzipFile over the foundation's gzip reader.
#include "client/transport/gunzip.h"

#include "server/foundation/gzip.h"

// Hands the work to ZIP_FileUnCompress with the mode flag inverted, and folds failures other than
// ZIP_ERR_GZIP into kGunzipWriteFailed.
int GunzipFile(const char *gzipPath, const char *targetPath, bool binary) {
    int rc = ZIP_FileUnCompress(gzipPath, targetPath, 0600, !binary);
    if (rc == 0) return 0;
    return rc == ZIP_ERR_GZIP ? kGunzipNoGzip : kGunzipWriteFailed;
}
