// Decodes embedded images through a reader told their format, so no image-format plugin is loaded.
#include "embedded_image.h"

#include <QImageReader>

QImage ReadEmbeddedImage(const QString& path, const char* format) {
    // Named a format and with detection off, the reader takes Qt's built-in decoder at once. Left to detect, it would
    // first load every image-format plugin installed to ask whether one of them reads the file.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
