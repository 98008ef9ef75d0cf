// Reads the images compiled into the program with Qt's built-in decoders alone.
#pragma once

#include <QImage>
#include <QString>

// Decodes an embedded image in the given format ("bmp" or "png") without loading an image-format plugin.
[[nodiscard]] QImage ReadEmbeddedImage(const QString& path, const char* format);
