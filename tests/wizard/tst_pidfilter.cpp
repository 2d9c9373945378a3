/*
 * Checks the profile id input filters on plain values and synthetic key events, so no application
 * object is created. FilterProfileIdKey passes a typed character only when it is an ASCII digit
 * and otherwise returns a null character. StripProfileIdText removes from pasted text every
 * character up to code 255 that is not an ASCII digit, and keeps anything above 255.
 * TypedCharacters reads the character text of a key press.
 */
#include "wizard/pidfilter.h"

#include <QKeyEvent>
#include <QTest>

using namespace tarvelin;

class TestPidFilter : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void strip_data();
    void strip();
    void typedCharacters_data();
    void typedCharacters();
};

void TestPidFilter::keys_data()
{
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<bool>("passes");
    for (char digit = '0'; digit <= '9'; ++digit) {
        QTest::addRow("digit-%c", digit) << QChar(QLatin1Char(digit)) << true;
    }
    QTest::newRow("letter") << QChar(QLatin1Char('a')) << false;
    QTest::newRow("blank") << QChar(QLatin1Char(' ')) << false;
    // Editing keys such as Backspace and Enter are also turned into a null character here.
    QTest::newRow("backspace") << QChar(QLatin1Char('\b')) << false;
    QTest::newRow("enter") << QChar(QLatin1Char('\r')) << false;
    QTest::newRow("ctrl-v") << QChar(0x16) << false;
    // / and : sit just below 0 and just above 9 in ASCII, so these rows check both ends of the
    // digit range.
    QTest::newRow("slash-before-0") << QChar(QLatin1Char('/')) << false;
    QTest::newRow("colon-after-9") << QChar(QLatin1Char(':')) << false;
    // Cyrillic and full-width digits are refused as single keys, even though pasted text keeps
    // them.
    QTest::newRow("cyrillic") << QChar(0x0416) << false;
    QTest::newRow("fullwidth-digit") << QChar(0xFF11) << false;
}

void TestPidFilter::keys()
{
    QFETCH(QChar, typed);
    QFETCH(bool, passes);
    QCOMPARE(FilterProfileIdKey(typed), passes ? typed : QChar(0));
}

void TestPidFilter::strip_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("digits") << QStringLiteral("0123456789") << QStringLiteral("0123456789");
    QTest::newRow("latin-colon-blank") << QStringLiteral("ab: 1234") << QStringLiteral("1234");
    QTest::newRow("cyrillic-stays") << QStringLiteral("12жЖ3") << QStringLiteral("12жЖ3");
    // Control characters, ÿ and the no-break space all lie at or below 255 and are removed,
    // leaving 9 and 8.
    QTest::newRow("control-and-latin1")
        << QStringLiteral("\u00019\u00ff\u00a08\t\r\n") << QStringLiteral("98");
    // U+0100 and the euro sign lie above 255 and stay, as does the digit between them.
    QTest::newRow("above-255-stays")
        << QStringLiteral("\u01007\u20ac") << QStringLiteral("\u01007\u20ac");
    QTest::newRow("nothing-left") << QStringLiteral("PID: -") << QString();
}

void TestPidFilter::strip()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QCOMPARE(StripProfileIdText(pasted), kept);
}

void TestPidFilter::typedCharacters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::newRow("digit") << int(Qt::Key_5) << QStringLiteral("5") << QStringLiteral("5");
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << QStringLiteral("\b")
                               << QStringLiteral("\b");
    // Delete's text and Tab's text give no typed character while Backspace's passes through; keys
    // with no text give nothing.
    QTest::newRow("delete-x11") << int(Qt::Key_Delete) << QStringLiteral("\u007f") << QString();
    QTest::newRow("tab") << int(Qt::Key_Tab) << QStringLiteral("\t") << QString();
    QTest::newRow("backtab") << int(Qt::Key_Backtab) << QString() << QString();
    QTest::newRow("left") << int(Qt::Key_Left) << QString() << QString();
}

void TestPidFilter::typedCharacters()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCOMPARE(TypedCharacters(event), typed);
}

QTEST_APPLESS_MAIN(TestPidFilter)
#include "tst_pidfilter.moc"
