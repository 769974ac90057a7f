/*
 * Decodes an image file with gdk-pixbuf and flattens it to three bytes a pixel; the caller's image
 * is assigned only after the whole conversion.
 */
#include "client/ui/picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

bool UiLoadPicture(const std::string &path, UiImage *image) {
    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        if (error) g_error_free(error);
        return false;
    }
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar *pixels = gdk_pixbuf_read_pixels(pixbuf);
    UiImage out;
    out.width = w;
    out.height = h;
    out.rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Source rows may be padded, so y steps by the stride here, while the target rows are
            // packed.
            const guchar *p = pixels + size_t(y) * size_t(stride) + size_t(x) * size_t(channels);
            uint8_t *q = &out.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            int a = alpha ? p[3] : 255;
            // Alpha 128 turns a black byte into 255 * 127 / 255 = 127.
            for (int c = 0; c < 3; ++c) q[c] = uint8_t((p[c] * a + 255 * (255 - a)) / 255);
        }
    g_object_unref(pixbuf);
    *image = std::move(out);
    return true;
}
