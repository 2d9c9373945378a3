// The window's scale: the system's own when the window fits the work area at it, else the
// largest at which it fits.
#include "app/screenfit.h"

#include <QTest>

using namespace tarvelin;

class ScreenFitTest : public QObject
{
    Q_OBJECT

private slots:
    void windowIsScaledToFitTheWorkArea_data()
    {
        QTest::addColumn<QSize>("workArea");
        QTest::addColumn<qreal>("systemScale");
        QTest::addColumn<qreal>("scale");
        const QSize laptop(1920, 1040); // 1920 x 1080 less a 40-pixel taskbar
        QTest::newRow("100 %: as it is") << laptop << 1.0 << 1.0;
        QTest::newRow("125 %: fits") << laptop << 1.25 << 1.25;
        QTest::newRow("150 %: as tall as the work area") << laptop << 1.5 << 1040.0 / 743;
        QTest::newRow("200 %: as tall as the work area") << laptop << 2.0 << 1040.0 / 743;
        QTest::newRow("exactly tall enough") << QSize(1920, 1114) << 1.5 << 1114.0 / 743;
        QTest::newRow("narrow screen: as wide as it") << QSize(1200, 1900) << 1.5 << 1200.0 / 1010;
        QTest::newRow("small screen at 100 %: smaller") << QSize(1366, 728) << 1.0 << 728.0 / 743;
        QTest::newRow("no work area known: the system's") << QSize() << 1.5 << 1.5;
    }

    void windowIsScaledToFitTheWorkArea()
    {
        QFETCH(QSize, workArea);
        QFETCH(qreal, systemScale);
        QFETCH(qreal, scale);
        QCOMPARE(FittingScale(QSize(1010, 743), workArea, systemScale), scale);
    }
};

QTEST_APPLESS_MAIN(ScreenFitTest)
#include "test_screenfit.moc"
