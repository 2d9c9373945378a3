// The Windows browser module, loaded as the program loads it, hosting Windows' own web browser
// control. Wine here has no engine behind the control (mshtml is switched off): the control
// takes its address and reports it, but renders nothing, so the page itself is not checked.
#include "wizard/browser/browsermodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <windows.h>

namespace {

constexpr QSize kViewSize(1001, 604);
constexpr wchar_t kEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
    L"FEATURE_BROWSER_EMULATION";
constexpr DWORD kIe7Mode = 7000;
constexpr DWORD kIe11Mode = 11001;

std::wstring ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdWString();
}

// The rendering mode this program asks of the control, 0 when it asks none.
DWORD EmulationMode()
{
    DWORD mode = 0;
    DWORD size = sizeof(mode);
    if (RegGetValueW(HKEY_CURRENT_USER, kEmulationKey, ProgramName().c_str(), RRF_RT_REG_DWORD,
                     nullptr, &mode, &size) != ERROR_SUCCESS) {
        return 0;
    }
    return mode;
}

QString ClassName(HWND window)
{
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return QString::fromWCharArray(name, length);
}

QSize ClientSize(HWND window)
{
    RECT area{};
    GetClientRect(window, &area);
    return {area.right - area.left, area.bottom - area.top};
}

// The file the control says it shows, as a path with forward slashes: Windows reports
// file:///C:/dir/name.mht, percent-encoded, where Wine reports file://C:\dir\name.mht.
QString ReportedFile(const QString& location)
{
    QString path = QUrl::fromPercentEncoding(location.toUtf8());
    path.remove(QRegularExpression(QStringLiteral("^file:/*")));
    return QDir::fromNativeSeparators(path);
}

void WriteArchive(const QString& path, const QByteArray& title)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("MIME-Version: 1.0\r\n"
               "Content-Type: multipart/related; boundary=\"part\"; type=\"text/html\"\r\n\r\n"
               "--part\r\n"
               "Content-Type: text/html; charset=utf-8\r\n"
               "Content-Location: http://velmora.local/documents/\r\n\r\n"
               "<html><head><title>" +
               title + "</title></head><body><p>" + title +
               "</p></body></html>\r\n"
               "--part--\r\n");
}

} // namespace

class TestBrowserWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        module_.setFileName(
            QDir(qEnvironmentVariable("TARVELIN_BIN_DIR")).filePath("tarvelin-browser.dll"));
        QVERIFY2(module_.load(), qPrintable(module_.errorString()));
        create_ = reinterpret_cast<TarvelinCreateDocumentViewFunction>(
            module_.resolve(kCreateDocumentViewSymbol));
        QVERIFY(create_ != nullptr);
        // What another program of the same name may have left: IE7's mode, which the first view
        // must replace.
        QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, kEmulationKey, ProgramName().c_str(), REG_DWORD,
                                 &kIe7Mode, sizeof(kIe7Mode)),
                 ERROR_SUCCESS);
    }

    void cleanupTestCase()
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kEmulationKey, ProgramName().c_str());
    }

    void init()
    {
        parent_ = std::make_unique<QWidget>();
        parent_->resize(kViewSize);
        view_ = create_(parent_.get());
        view_->setGeometry(QRect(QPoint(0, 0), kViewSize));
        parent_->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent_.get()));
    }

    void cleanup() { parent_.reset(); }

    void asksForTheNewestRendering() { QCOMPARE(EmulationMode(), kIe11Mode); }

    void hostsTheControlOverTheWholeView()
    {
        const HWND control = ControlWindow();
        QVERIFY(control != nullptr);
        QCOMPARE(ClassName(control), QStringLiteral("Shell Embedding"));
        QVERIFY(IsWindowVisible(control));
        QCOMPARE(ClientSize(control), kViewSize);
    }

    void controlFollowsTheViewsSize()
    {
        const HWND control = ControlWindow();
        QVERIFY(control != nullptr);
        view_->resize(640, 480);
        QCOMPARE(ClientSize(control), QSize(640, 480));
        view_->resize(kViewSize);
        QCOMPARE(ClientSize(control), kViewSize);
    }

    // The documents stand beside the program, in a folder whose name may hold spaces and
    // Cyrillic letters; each link of the rules page sends the view to another one.
    void navigatesFromArchiveToArchive()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("Документы игры"));
        QVERIFY(QDir().mkpath(folder));
        for (const QByteArray& name : {QByteArray("rules"), QByteArray("faq")}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name + ".mht"));
            WriteArchive(path, name);
            const QUrl address = QUrl::fromLocalFile(path);
            view_->setProperty("url", address);
            QCOMPARE(view_->property("url").toUrl(), address);
            QTRY_COMPARE(ReportedFile(view_->property("locationUrl").toString()), path);
        }
    }

private:
    HWND ControlWindow() const
    {
        return GetWindow(reinterpret_cast<HWND>(view_->winId()), GW_CHILD);
    }

    QLibrary module_;
    TarvelinCreateDocumentViewFunction create_ = nullptr;
    std::unique_ptr<QWidget> parent_;
    QWidget* view_ = nullptr;
};

QTEST_MAIN(TestBrowserWindows)
#include "test_browser_windows.moc"
