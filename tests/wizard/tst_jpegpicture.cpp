// The backgrounds are drawn from their compressed bytes, band by band: what lands on the screen
// must be what a stretched decode of the whole picture gives, for the whole page and for any part
// a repaint asks for, and a broken picture must draw nothing rather than end the program.
#include "wizard/jpegpicture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryFile>
#include <QTest>

using namespace tarvelin;

namespace {

const QString kBackground = QStringLiteral(":/images/bg1.jpg");
const QSize kPage(1010, 743);
const QRgb kUntouched = qRgb(255, 0, 255);

QImage Canvas()
{
    QImage canvas(kPage, QImage::Format_RGB32);
    canvas.fill(kUntouched);
    return canvas;
}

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
        QCOMPARE(picture.size(), QSize(1024, 744));
        bool drawn = false;
        const QImage page = Drawn(picture, QRect(QPoint(0, 0), kPage), &drawn);
        QVERIFY(drawn);
        const int difference =
            Difference(page, StretchedDecode(kBackground), QRect(QPoint(0, 0), kPage));
        QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
    }

    void aRepaintedPartIsWhatTheWholePageShowsThere_data()
    {
        QTest::addColumn<QRect>("exposed");
        QTest::newRow("top rows") << QRect(0, 0, 1010, 5);
        QTest::newRow("one row across a band's edge") << QRect(0, 16, 1010, 1);
        QTest::newRow("a label in the middle") << QRect(176, 300, 448, 29);
        QTest::newRow("the countdown's box") << QRect(632, 700, 76, 32);
        QTest::newRow("bottom rows") << QRect(0, 738, 1010, 5);
        QTest::newRow("beyond the page") << QRect(900, 700, 400, 400);
    }

    void aRepaintedPartIsWhatTheWholePageShowsThere()
    {
        QFETCH(QRect, exposed);
        const JpegPicture picture(kBackground);
        const QRect area = exposed & QRect(QPoint(0, 0), kPage);
        const QImage part = Drawn(picture, exposed);
        const int difference = Difference(part, Drawn(picture, QRect(QPoint(0, 0), kPage)), area);
        QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
        QVERIFY(UntouchedOutside(part, area));
    }

    void aBrokenPictureDrawsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("GIF89a, or rather not a JPEG at all");
        QTest::newRow("header cut short") << BackgroundBytes().left(20);
    }

    void aBrokenPictureDrawsNothing()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryFile file;
        const JpegPicture picture(FileWith(file, bytes));
        QVERIFY(picture.size().isEmpty());
        bool drawn = true;
        const QImage canvas = Drawn(picture, QRect(QPoint(0, 0), kPage), &drawn);
        QVERIFY(!drawn);
        QVERIFY(UntouchedOutside(canvas, QRect()));
    }

    void aMissingPictureDrawsNothing()
    {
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
        const JpegPicture picture(FileWith(file, bytes.left(bytes.size() / 2)));
        QCOMPARE(picture.size(), QSize(1024, 744));
        const QImage cut = Drawn(picture, QRect(QPoint(0, 0), kPage));
        const QRect top(0, 0, 1010, 100);
        QCOMPARE(Difference(cut, Drawn(JpegPicture(kBackground), top), top), 0);
    }
};

QTEST_MAIN(JpegPictureTest)
#include "tst_jpegpicture.moc"
