// Decodes embedded images through a reader told their format, so no image-format plugin is loaded into the process.
#include "embedded_image.h"

#include <QImageReader>

QImage ReadEmbeddedImage(const QString& path, const char* format) {
    // Named a format and with detection off, the reader takes Qt's built-in decoder without loading a plugin, though it
    // still reads each installed plugin's metadata from its file to learn which formats the plugins claim. Left to
    // detect, it would load every image-format plugin installed to ask whether one of them reads the file.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
