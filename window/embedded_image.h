// Reads the images compiled into the program with Qt's built-in decoders alone.
#pragma once

#include <QImage>
#include <QString>

// Decodes an embedded image in the given format ("bmp" or "png"), which Qt reads without any image-format plugin.
[[nodiscard]] QImage ReadEmbeddedImage(const QString& path, const char* format);
