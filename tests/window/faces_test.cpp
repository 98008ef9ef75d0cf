// Tests of the cell faces: the embedded BMP files byte by byte and pixel by pixel, and how a cell draws them.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include "block_cell.h"
#include "cell_faces.h"
#include "window_probe.h"

namespace {

// Each face drawn as text, top row first: K black, W white, G dark grey.
const QStringList BlankArt = {
    "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK",
    "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK",
    "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK",
    "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "KKKKKKKKKKKKKKKK",
};
const QStringList FilledArt = {
    "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK",
    "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK",
    "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK",
    "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "GGGGGGGGGGGGGGGK", "KKKKKKKKKKKKKKKK",
};
const QStringList CrossedArt = {
    "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK",
    "WWWWWWWWWWWWWWWK", "WWWWWWWKKWWWWWWK", "WWWWWWKKKKWWWWWK", "WWWWWKKKKKKWWWWK",
    "WWWWWKKKKKKWWWWK", "WWWWWWKKKKWWWWWK", "WWWWWWWKKWWWWWWK", "WWWWWWWWWWWWWWWK",
    "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "WWWWWWWWWWWWWWWK", "KKKKKKKKKKKKKKKK",
};

// The standard 16-colour palette in its Windows order.
const QList<QRgb> StandardPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

int PaletteIndexOf(QChar art) {
    return art == 'K' ? 0 : art == 'G' ? 8 : art == 'W' ? 15 : -1;
}

quint32 U32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
qint32 I32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}
quint16 U16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// True when every pixel of the image is one of the face's own colours, with nothing blended in between.
bool OnlyFaceColours(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000;
            if (pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255) && pixel != qRgb(128, 128, 128)) return false;
        }
    return true;
}

}  // namespace

class FacesTest : public WindowProbe::OffscreenTest {
    Q_OBJECT

  private slots:
    void bitmap_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("art");
        QTest::newRow("blank") << 1 << BlankArt;
        QTest::newRow("filled") << 2 << FilledArt;
        QTest::newRow("crossed") << 3 << CrossedArt;
    }

    void bitmap() {
        QFETCH(int, id);
        QFETCH(QStringList, art);
        QFile file(QString(":/faces/%1").arg(id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        QCOMPARE(bytes.left(2), "BM");
        QCOMPARE(U32(bytes, 2), quint32(bytes.size()));
        const quint32 pixelsAt = U32(bytes, 10);
        QCOMPARE(U32(bytes, 14), 40u);  // BITMAPINFOHEADER
        QCOMPARE(I32(bytes, 18), 16);   // width
        QCOMPARE(I32(bytes, 22), 16);   // height, rows stored bottom-up
        QCOMPARE(U16(bytes, 26), 1);    // planes
        QCOMPARE(U16(bytes, 28), 4);    // bits per pixel
        QCOMPARE(U32(bytes, 30), 0u);   // no compression
        const quint32 coloursUsed = U32(bytes, 46);
        QVERIFY(coloursUsed == 0 || coloursUsed == 16);
        QCOMPARE(pixelsAt, 14u + 40u + 16u * 4u);

        for (int i = 0; i < 16; ++i) {
            const int at = 54 + 4 * i;
            const QRgb colour = qRgb(quint8(bytes[at + 2]), quint8(bytes[at + 1]), quint8(bytes[at]));
            QCOMPARE(colour, StandardPalette[i]);
        }

        constexpr int rowBytes = 8;  // 16 pixels at 4 bits, already a multiple of 4
        QCOMPARE(quint32(bytes.size()), pixelsAt + 16 * rowBytes);
        for (int y = 0; y < 16; ++y) {
            const int rowAt = int(pixelsAt) + (15 - y) * rowBytes;
            for (int x = 0; x < 16; ++x) {
                const quint8 pair = quint8(bytes[rowAt + x / 2]);
                const int index = x % 2 == 0 ? pair >> 4 : pair & 0x0f;
                if (index != PaletteIndexOf(art[y][x])) QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    void decoded_data() { bitmap_data(); }

    void decoded() {
        QFETCH(int, id);
        QFETCH(QStringList, art);
        const CellFace face = CellFace(id);
        QCOMPARE(FaceResource(face), QString(":/faces/%1").arg(id));
        const QImage& image = FaceImage(face);
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(&FaceImage(face), &image);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) QCOMPARE(image.pixel(x, y), StandardPalette[PaletteIndexOf(art[y][x])]);
    }

    void stretched_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<qreal>("ratio");
        for (qreal ratio : {1.0, 2.0, 1.5}) {
            QTest::addRow("blank at %g", ratio) << 1 << ratio;
            QTest::addRow("filled at %g", ratio) << 2 << ratio;
            QTest::addRow("crossed at %g", ratio) << 3 << ratio;
        }
    }

    // A cell fills its 19 x 19 pixels with the face, using only the face's colours and with one-pixel grid lines
    // (scaled by the device pixel ratio) on its right and bottom edges.
    void stretched() {
        QFETCH(int, id);
        QFETCH(qreal, ratio);
        BlockCell cell;
        cell.resize(19, 19);
        // The marks 0, 1 and 2 show the faces 1, 2 and 3.
        cell.showMark(LineSolver::CellMark(id - 1));
        QCOMPARE(cell.face(), CellFace(id));
        const int side = qRound(19 * ratio);
        QImage image(side, side, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::red);
        cell.render(&image);
        QVERIFY(OnlyFaceColours(image));

        const int line = qRound(ratio);
        for (int i = 0; i < side; ++i)
            for (int edge = side - line; edge < side; ++edge) {
                QCOMPARE(image.pixel(edge, i), qRgb(0, 0, 0));
                QCOMPARE(image.pixel(i, edge), qRgb(0, 0, 0));
            }
        const QRgb inside = id == 2 ? qRgb(128, 128, 128) : qRgb(255, 255, 255);
        QCOMPARE(image.pixel(side - line - 1, 1), inside);
        QCOMPARE(image.pixel(1, side - line - 1), inside);
        QCOMPARE(image.pixel(side / 2, side / 2), id == 3 ? qRgb(0, 0, 0) : inside);
    }

    // The faces come from Qt's built-in BMP reader alone: decoding them maps no image-format plugin into the process
    // (Qt may still read the plugins' metadata from their files, which this does not see).
    void decodingLoadsNoImagePlugin() {
        for (CellFace face : {CellFace::Blank, CellFace::Filled, CellFace::Crossed}) QVERIFY(!FaceImage(face).isNull());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image-format plugin is loaded");
    }
};

QTEST_MAIN(FacesTest)
#include "faces_test.moc"
