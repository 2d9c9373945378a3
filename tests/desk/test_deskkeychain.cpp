// The desk's passwords in a real keychain: Debian's gnome-keyring on the test's own session bus,
// unlocked by the test, and the window reading a real Dovecot with them.
#include "controls.h"
#include "desk/deskwindow.h"
#include "desk/dialogs.h"
#include "keyring.h"
#include "mailboxes.h"
#include "reader/sources/imap/fault.h"
#include "reader/sources/imap/keychain.h"
#include "tests/reader/dovecot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

constexpr int kMessages = 12;

std::filesystem::path ProgramDir()
{
    return std::filesystem::path(qEnvironmentVariable("TARVELIN_BIN_DIR").toStdU16String());
}

struct CommandLineRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// tarvelin-read --csv on `url` with the test's settings, which hold no password, and no terminal
// to ask on.
CommandLineRun ReadOnCommandLine(const QString& url)
{
    QProcess reader;
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.start(qEnvironmentVariable("TARVELIN_BIN_DIR") + "/tarvelin-read",
                 {"--csv", "--no-cache", "--imap", url});
    if (!reader.waitForFinished(120000) || reader.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {reader.exitCode(), reader.readAllStandardOutput(), reader.readAllStandardError()};
}

} // namespace

class TestDeskKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void rightPasswordIsRememberedAndAskedNoMore();
    void noKeychainIsSaid();

private:
    DeskWindow* NewWindow();
    // Reads with the window; the message boxes it showed.
    QList<MessageBoxRequest> Read(DeskWindow& window);
    void VerifyReportNamesEveryApplicant(const DeskWindow& window);

    QTemporaryDir dir_;
    std::unique_ptr<Dovecot> dovecot_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<DeskWindow> window_;
    QList<MessageBoxRequest> boxes_;
    QStringList opened_;
};

void TestDeskKeychain::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Nothing of the test reaches the user's own keyrings, settings or cache.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(variable, dir_.filePath(QLatin1String(variable)).toUtf8());
    }
    const QString mbox = dir_.filePath("registration.mbox");
    QCOMPARE(GenerateMbox(mbox, kMessages), QString());
    dovecot_ = std::make_unique<Dovecot>(mbox, 0);
    QCOMPARE(dovecot_->failure(), QString());
    // The settings name the server and the CA that signed its certificate, and no password.
    QFile config(dir_.filePath("tarvelin.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        ("[Inbox]\nUrl=" + dovecot_->Url() + "\nCaFile=" + dovecot_->caFile() + "\n").toUtf8());
    config.close();
    qputenv("TARVELIN_CONFIG", config.fileName().toUtf8());
}

void TestDeskKeychain::init()
{
    boxes_.clear();
    opened_.clear();
    SetMessageBoxHook([this](const MessageBoxRequest& request) { boxes_ << request; });
    SetOpenHook([this](const QString& file) { opened_ << file; });
    settings_ = std::make_unique<QSettings>(dir_.filePath("desk.ini"), QSettings::IniFormat);
}

void TestDeskKeychain::cleanup()
{
    window_.reset();
    settings_.reset();
    SetMessageBoxHook({});
    SetOpenHook({});
}

DeskWindow* TestDeskKeychain::NewWindow()
{
    window_.reset();
    window_ = std::make_unique<DeskWindow>(*settings_, ProgramDir());
    return window_.get();
}

QList<MessageBoxRequest> TestDeskKeychain::Read(DeskWindow& window)
{
    boxes_.clear();
    QSignalSpy ended(&window, &DeskWindow::readingEnded);
    Control<QPushButton>(window, "read")->click();
    if (!ended.wait(120000)) {
        qWarning("the reading did not end");
    }
    return boxes_;
}

void TestDeskKeychain::VerifyReportNamesEveryApplicant(const DeskWindow& window)
{
    QVERIFY(!opened_.isEmpty());
    QCOMPARE(opened_.last(), window.reportFile());
    QFile report(opened_.last());
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray page = report.readAll();
    for (int i = 0; i < kMessages; ++i) {
        QVERIFY2(page.contains("\"Player" + QByteArray::number(i) + '"'),
                 qPrintable(QString::number(i)));
    }
}

void TestDeskKeychain::rightPasswordIsRememberedAndAskedNoMore()
{
    if (const QString missing = KeyringMissing(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    QCOMPARE(StartKeyring(), QString());

    DeskWindow* window = NewWindow();
    const QString server = QStringLiteral("127.0.0.1:%1").arg(dovecot_->imapsPort());
    Control<QComboBox>(*window, "sourceKind")->setCurrentIndex(int(SourceKind::Server));
    Control<QLineEdit>(*window, "server")->setText(server);
    Control<QLineEdit>(*window, "user")->setText(Dovecot::kUser);
    Control<QCheckBox>(*window, "rememberPassword")->setChecked(true);
    const QString key = PasswordKey(window->source());
    QCOMPARE(key, "Tarvelin Desk/registration@" + server);

    // Nothing kept yet: the command line has no password to log in with.
    QCOMPARE(ReadOnCommandLine(dovecot_->Url()).exitCode, int(ImapFault::NoCredentials));

    // A wrong password is refused, said, and not kept.
    Control<QLineEdit>(*window, "password")->setText("wrong");
    const QList<MessageBoxRequest> refused = Read(*window);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(
        refused[0].text.startsWith("Сервер не принял вход: неверный пользователь или пароль.\n\n"),
        qPrintable(refused[0].text));
    QCOMPARE(ReadPasswordNow(key).first, KeychainAnswer::NotFound);

    // The right one reads the mailbox and is kept in the keychain, in no file.
    Control<QLineEdit>(*window, "password")->setText(Dovecot::kPassword);
    QSignalSpy kept(window, &DeskWindow::keychainAnswered);
    QCOMPARE(Read(*window).size(), 0);
    VerifyReportNamesEveryApplicant(*window);
    QVERIFY(kept.count() > 0 || kept.wait(30000));
    QCOMPARE(ReadPasswordNow(key),
             std::make_pair(KeychainAnswer::Done, QString(Dovecot::kPassword)));
    settings_->sync();
    QFile remembered(settings_->fileName());
    QVERIFY(remembered.open(QIODevice::ReadOnly));
    QVERIFY(!remembered.readAll().contains(Dovecot::kPassword));

    // tarvelin-read logs in with the kept password, asking nothing.
    const CommandLineRun commandLine = ReadOnCommandLine(dovecot_->Url());
    QVERIFY2(commandLine.exitCode == 0, commandLine.err);
    for (int i = 0; i < kMessages; ++i) {
        QVERIFY(commandLine.out.contains(",Player" + QByteArray::number(i) + ','));
    }

    // The next start finds it and reads without asking.
    opened_.clear();
    window = NewWindow();
    QSignalSpy answered(window, &DeskWindow::keychainAnswered);
    QVERIFY(answered.wait(30000));
    QCOMPARE(Control<QLineEdit>(*window, "password")->text(), QString(Dovecot::kPassword));
    QCOMPARE(Read(*window).size(), 0);
    VerifyReportNamesEveryApplicant(*window);

    // Unticked, it is forgotten after the next reading.
    Control<QCheckBox>(*window, "rememberPassword")->setChecked(false);
    QSignalSpy forgotten(window, &DeskWindow::keychainAnswered);
    QCOMPARE(Read(*window).size(), 0);
    QVERIFY(forgotten.count() > 0 || forgotten.wait(30000));
    QCOMPARE(ReadPasswordNow(key).first, KeychainAnswer::NotFound);
}

void TestDeskKeychain::noKeychainIsSaid()
{
    // A session bus nobody listens on: no Secret Service answers.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath("no-bus").toUtf8());
    DeskWindow* window = NewWindow();
    QSignalSpy answered(window, &DeskWindow::keychainAnswered);
    QVERIFY(answered.wait(30000));
    QVERIFY(Control<QLabel>(*window, "keychainNote")->isVisibleTo(window));
    QVERIFY(!Control<QCheckBox>(*window, "rememberPassword")->isEnabled());
    QVERIFY(!Control<QCheckBox>(*window, "rememberPassword")->isChecked());
}

QTEST_MAIN(TestDeskKeychain)
#include "test_deskkeychain.moc"
