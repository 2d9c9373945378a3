// The backgrounds are drawn from their compressed bytes, band by band: what lands on the screen
// must be what a stretched decode of the whole picture gives, for the whole page and for any part
// a repaint asks for, and a broken picture must draw nothing rather than end the program.
#include "wizard/jpegpicture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryFile>
#include <QTest>
#include <functional>

using namespace tarvelin;

namespace {

// The background resource every test draws; its decode is 1024 by 744, a little larger than the
// page.
const QString kBackground = QStringLiteral(":/images/bg1.jpg");
// The page size the background is painted over.
const QSize kPage(1010, 743);
// Magenta marks a pixel no drawing reached, so checks can tell drawn pixels from untouched ones.
const QRgb kUntouched = qRgb(255, 0, 255);

QImage Canvas()
{
    QImage canvas(kPage, QImage::Format_RGB32);
    canvas.fill(kUntouched);
    return canvas;
}

// Draws the picture over the whole canvas with only the exposed part to be repainted, and reports
// draw's result through drawn when a pointer is given.
QImage Drawn(const JpegPicture& picture, const QRect& exposed, bool* drawn = nullptr)
{
    QImage canvas = Canvas();
    QPainter painter(&canvas);
    const bool result = picture.draw(painter, canvas.rect(), exposed);
    painter.end();
    if (drawn != nullptr) {
        *drawn = result;
    }
    return canvas;
}

// What `paint` draws over `page` on a device of `ratio` device pixels to a pixel.
QImage DrawnAt(qreal ratio, const QRect& page, const std::function<void(QPainter&)>& paint)
{
    // The device size is the page size times the ratio, rounded outward: 1010 by 743 at 1.25 is
    // 1262.5 by 928.75, so the canvas gets 1263 by 929 device pixels.
    const QSize device = QRectF(QPointF(0, 0), QSizeF(page.size()) * ratio).toAlignedRect().size();
    QImage canvas(device, QImage::Format_RGB32);
    // With the ratio set, painting stays in page coordinates while the image holds device pixels.
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(kUntouched);
    QPainter painter(&canvas);
    paint(painter);
    return canvas;
}

// The whole picture decoded, then stretched smoothly over the page.
QImage StretchedDecode(const QString& resource)
{
    QImage canvas = Canvas();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(canvas.rect(), QImage(resource));
    return canvas;
}

// The largest difference of a colour channel between two images over an area.
int Difference(const QImage& a, const QImage& b, const QRect& area)
{
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// An empty area contains no point, so passing QRect() demands that every pixel of the canvas is
// still untouched.
bool UntouchedOutside(const QImage& canvas, const QRect& area)
{
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (!area.contains(x, y) && canvas.pixel(x, y) != kUntouched) {
                return false;
            }
        }
    }
    return true;
}

// Writes the bytes into the temporary file and returns its name. The caller must keep the file
// object alive, since a QTemporaryFile removes its file when destroyed.
QString FileWith(QTemporaryFile& file, const QByteArray& bytes)
{
    file.open();
    file.write(bytes);
    file.close();
    return file.fileName();
}

QByteArray BackgroundBytes()
{
    QFile file(kBackground);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class JpegPictureTest : public QObject
{
    Q_OBJECT

private slots:
    void theWholePageIsTheStretchedDecode()
    {
        const JpegPicture picture(kBackground);
        // The reported size is the picture's own, not the page's, so drawing must scale it down to
        // 1010 by 743.
        QCOMPARE(picture.size(), QSize(1024, 744));
        bool drawn = false;
        const QImage page = Drawn(picture, QRect(QPoint(0, 0), kPage), &drawn);
        QVERIFY(drawn);
        const int difference =
            Difference(page, StretchedDecode(kBackground), QRect(QPoint(0, 0), kPage));
        // A tolerance of 2 per channel allows for rounding differences between band-by-band
        // drawing and one smooth stretch.
        QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
    }

    void scaledPageIsTheStretchedDecodeWithoutSeams_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::addColumn<qreal>("ratio");
        // Fifteen rows: three page sizes, the real page among them, each at five device pixel
        // ratios, fractional ones included.
        for (const QSize target : {kPage, QSize(1010, 697), QSize(640, 480)}) {
            for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
                QTest::addRow("%dx%d at %.2f", target.width(), target.height(), ratio)
                    << target << ratio;
            }
        }
    }

    void scaledPageIsTheStretchedDecodeWithoutSeams()
    {
        QFETCH(QSize, target);
        QFETCH(qreal, ratio);
        const JpegPicture picture(kBackground);
        const QRect page(QPoint(0, 0), target);
        bool drawn = false;
        const QImage drawnPage = DrawnAt(
            ratio, page, [&](QPainter& painter) { drawn = picture.draw(painter, page, page); });
        QVERIFY(drawn);
        // The whole decode stretched over the device pixels the page covers.
        const QImage decoded(kBackground);
        const QImage reference = DrawnAt(ratio, page, [&](QPainter& painter) {
            // Undoing the ratio lets the reference stretch the decode over every device pixel of
            // the canvas in one call, with no bands.
            painter.scale(1 / ratio, 1 / ratio);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, painter.device()->width(), painter.device()->height()),
                              decoded);
        });
        const int difference = Difference(drawnPage, reference, drawnPage.rect());
        QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
    }

    void aRepaintedPartIsWhatTheWholePageShowsThere_data()
    {
        QTest::addColumn<QRect>("exposed");
        QTest::addColumn<qreal>("ratio");
        // The parts include a single row across a band's edge and a rectangle reaching past the
        // page, which the drawing must clip to the page.
        const std::pair<const char*, QRect> parts[] = {
            {"top rows", QRect(0, 0, 1010, 5)},
            {"one row across a band's edge", QRect(0, 16, 1010, 1)},
            {"a label in the middle", QRect(176, 300, 448, 29)},
            {"the countdown's box", QRect(632, 700, 76, 32)},
            {"bottom rows", QRect(0, 738, 1010, 5)},
            {"beyond the page", QRect(900, 700, 400, 400)},
        };
        for (const auto& [name, exposed] : parts) {
            for (const qreal ratio : {1.0, 1.5}) {
                QTest::addRow("%s at %.1f", name, ratio) << exposed << ratio;
            }
        }
    }

    void aRepaintedPartIsWhatTheWholePageShowsThere()
    {
        QFETCH(QRect, exposed);
        QFETCH(qreal, ratio);
        const JpegPicture picture(kBackground);
        const QRect page(QPoint(0, 0), kPage);
        const auto drawn = [&](const QRect& part) {
            return DrawnAt(ratio, page,
                           [&](QPainter& painter) { picture.draw(painter, page, part); });
        };
        const QImage part = drawn(exposed);
        // The device pixels the exposed part covers.
        const QRect area = QRectF(QPointF((exposed & page).topLeft()) * ratio,
                                  QSizeF((exposed & page).size()) * ratio)
                               .toAlignedRect();
        const int difference = Difference(part, drawn(page), area);
        // Both images come from the same picture and page, so the tolerance is a tighter 1. Every
        // pixel outside the part must also stay magenta, showing the repaint touched nothing else.
        QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
        QVERIFY(UntouchedOutside(part, area));
    }

    void aBrokenPictureDrawsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Three failures: no bytes at all, bytes of the wrong kind, and only the first 20 bytes of
        // the real background.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("GIF89a, or rather not a JPEG at all");
        QTest::newRow("header cut short") << BackgroundBytes().left(20);
    }

    void aBrokenPictureDrawsNothing()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryFile file;
        const JpegPicture picture(FileWith(file, bytes));
        // A picture that cannot be read reports an empty size.
        QVERIFY(picture.size().isEmpty());
        // Starts as true so the later check proves draw actually returned false.
        bool drawn = true;
        const QImage canvas = Drawn(picture, QRect(QPoint(0, 0), kPage), &drawn);
        QVERIFY(!drawn);
        QVERIFY(UntouchedOutside(canvas, QRect()));
    }

    void aMissingPictureDrawsNothing()
    {
        // A resource path that does not exist must behave like a broken picture: nothing drawn,
        // and draw returns false.
        const JpegPicture picture(QStringLiteral(":/images/no-such-picture.jpg"));
        bool drawn = true;
        QVERIFY(UntouchedOutside(Drawn(picture, QRect(QPoint(0, 0), kPage), &drawn), QRect()));
        QVERIFY(!drawn);
    }

    void aPictureCutShortStillDrawsItsTop()
    {
        // libjpeg fills what is missing; what is there is drawn as the whole picture has it.
        QTemporaryFile file;
        const QByteArray bytes = BackgroundBytes();
        // Half the bytes still hold the whole header, so the full size is still reported.
        const JpegPicture picture(FileWith(file, bytes.left(bytes.size() / 2)));
        QCOMPARE(picture.size(), QSize(1024, 744));
        const QImage cut = Drawn(picture, QRect(QPoint(0, 0), kPage));
        const QRect top(0, 0, 1010, 100);
        // The cut picture drawn over the whole page is compared with the full picture repainting
        // only the top 100 rows, and must match it exactly there.
        QCOMPARE(Difference(cut, Drawn(JpegPicture(kBackground), top), top), 0);
    }
};

QTEST_MAIN(JpegPictureTest)
#include "tst_jpegpicture.moc"
