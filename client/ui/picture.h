// The interface's picture loader: BMP, ICO, PNG, JPEG and GIF files read into an RGB image of
// the painter (gdk-pixbuf; no display needed). Transparent pixels are laid on white.
#pragma once

#include <string>

#include "client/ui/painter.h"

/// The picture of the file; false (image untouched) when it cannot be read as one.
bool UiLoadPicture(const std::string &path, UiImage *image);
