// Opens each packed document of the rules page in the embedded browser, as the wizard does, and
// checks what the player gets to see: the Russian text, the stylesheets and every picture.
#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

constexpr int LoadTimeoutMs = 60000;
constexpr int ScriptTimeoutMs = 10000;

QString documentPath(const QString& fileName)
{
    return qEnvironmentVariable("TARVELIN_BIN_DIR") + "/html/" + fileName;
}

// Runs a script and waits for its result. An archive's page is sandboxed against its own
// scripts, so ours runs in the application's isolated world, which still sees the DOM.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, ScriptTimeoutMs))
        return QStringLiteral("<no answer>");
    return result;
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentDisplays_data();
    void documentDisplays();
};

void TestDocuments::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("TARVELIN_BIN_DIR"), "TARVELIN_BIN_DIR is not set");
}

void TestDocuments::documentDisplays_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("heading");

    QTest::newRow("rules") << "rules.mht" << QStringLiteral("Правила сервера");
    QTest::newRow("game FAQ") << "faq_bf2.mht" << QStringLiteral("FAQ по Battlefield 2");
    QTest::newRow("anti-cheat FAQ") << "faq_pb.mht" << QStringLiteral("FAQ по PunkBuster");
}

void TestDocuments::documentDisplays()
{
    QFETCH(QString, fileName);
    QFETCH(QString, heading);

    const QString path = documentPath(fileName);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path + " was not built"));

    // The wizard's browser area.
    QWebEngineView view;
    view.resize(1001, 604);
    view.show();
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.load(QUrl::fromLocalFile(path));
    QVERIFY(loaded.wait(LoadTimeoutMs));
    QCOMPARE(loaded.first().first().toBool(), true);

    QCOMPARE(evaluate(view.page(), "document.querySelector('h1').textContent").toString(), heading);

    // Without its stylesheets the body keeps the browser's 8px margin, which the shared one sets
    // to none, and its transparent background, which the document's own colours.
    QCOMPARE(evaluate(view.page(), "getComputedStyle(document.body).marginTop").toString(),
             QStringLiteral("0px"));
    QVERIFY(evaluate(view.page(), "getComputedStyle(document.body).backgroundColor").toString() !=
            QStringLiteral("rgba(0, 0, 0, 0)"));

    // Inside an archive every link leads out of it, to an address that cannot load.
    QCOMPARE(evaluate(view.page(), "document.links.length").toInt(), 0);

    // A picture the browser refused or could not decode has no natural width.
    const QVariantList widths =
        evaluate(view.page(), "Array.from(document.images, image => image.naturalWidth)").toList();
    QVERIFY(!widths.isEmpty());
    for (qsizetype i = 0; i < widths.size(); ++i)
        QVERIFY2(widths.at(i).toInt() > 0, qPrintable(QStringLiteral("image %1 is empty").arg(i)));
}

int main(int argc, char** argv)
{
    // Chromium's sandbox cannot start as root, which is how the test machines run.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TestDocuments test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_documents.moc"
