// The desk without a screen: its source, its failures' words, its reading against tarvelin-read's
// own output on the same mailboxes, and its window driven through its controls.
#include "controls.h"
#include "desk/deskwindow.h"
#include "desk/dialogs.h"
#include "desk/failure.h"
#include "mailboxes.h"
#include "reader/sources/imap/fault.h"
#include "reader/sources/regularfile.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

// Registering these types lets SourceKind and std::exception_ptr be columns of data-driven tests,
// because QTest::addColumn and QFETCH only accept meta types.
Q_DECLARE_METATYPE(tarvelin::SourceKind)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The number of registration messages that initTestCase generates once into the mbox, and from it
// the Maildir, for every test to read.
constexpr int kMessages = 120;
// The UTF-8 byte order mark that a saved CSV must start with. savesTheReadersCsvWithBom compares
// the bytes after it with the reader's own --csv output.
const QByteArray kBom("\xEF\xBB\xBF");

// Each DeskWindow is given this as its program directory. Going through a UTF-16 string keeps
// non-ASCII directory names intact in the filesystem path.
std::filesystem::path ProgramDir()
{
    return std::filesystem::path(qEnvironmentVariable("TARVELIN_BIN_DIR").toStdU16String());
}

// The desk shows its results in labels found by object name, such as "applications" or "bansHit".
// This returns the text of one of them.
QString LabelText(const QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(QLatin1String(name))->text();
}

} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. The mailboxes
// and ban list built in initTestCase are shared by every test, while the settings file, window,
// hooks and captured lists are fresh for each test.
class TestDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commandNamesTheSource_data();
    void commandNamesTheSource();
    void sourceProblemsAreSaid_data();
    void sourceProblemsAreSaid();
    void sourceIsRememberedWithoutPassword();
    void failuresAreSaidInRussian_data();
    void failuresAreSaidInRussian();
    void progressIsSaid_data();
    void progressIsSaid();

    void readsMaildirAndOpensReport();
    void savesTheReadersCsvWithBom();
    void cancelStopsTheReading();
    void failedReadingShowsItsBox_data();
    void failedReadingShowsItsBox();
    void everyControlIsNamedAndReachedByTab();
    void droppedFilesBecomeTheSource();

private:
    // Reads with the window until it says it has ended.
    void ReadAndWait(DeskWindow& window);
    // Builds a window on the current settings_ and keeps it in window_. The new window is
    // constructed before the previous one is destroyed on reassignment.
    DeskWindow* NewWindow();

    // Holds the mailboxes, the ban list, desk.ini, the CLI report and saved CSVs. It is removed
    // with the test object.
    QTemporaryDir dir_;
    QString mbox_;
    QString maildir_;
    QString banList_;
    // desk.ini in INI format. init deletes the file and reopens it, so no test inherits another
    // test's remembered source.
    std::unique_ptr<QSettings> settings_;
    // Reset first in cleanup, before settings_, because the window is built on *settings_.
    std::unique_ptr<DeskWindow> window_;
    // Message boxes the window asked for. The hook records them instead of showing anything, so no
    // modal box blocks the test.
    QList<MessageBoxRequest> boxes_;
    // Files the window asked the system to open, captured through the open hook.
    QStringList opened_;
    QStringList answers_; // what the next file dialog gives
};

// Builds the shared data once: the generated mbox, a Maildir with one file per message, and a ban
// list naming a real applicant.
void TestDesk::initTestCase()
{
    QVERIFY(dir_.isValid());
    mbox_ = dir_.filePath("registration.mbox");
    maildir_ = dir_.filePath("Maildir");
    // GenerateMbox and MboxToMaildir return an empty string on success. Comparing the result with
    // QString() makes a failure print its reason.
    QCOMPARE(GenerateMbox(mbox_, kMessages), QString());
    QCOMPARE(MboxToMaildir(mbox_, maildir_), QString());
    // The ban list names the PID of the first application the reader prints.
    const QRegularExpressionMatch pid =
        QRegularExpression("^PID=(\\d+)\r?$", QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(ReaderOutput({"--maildir", maildir_})));
    // The reader prints one PID= line per application; with MultilineOption and an optional \r,
    // CRLF output matches as well. Only the first match is used, and the test stops here if there
    // is none.
    QVERIFY(pid.hasMatch());
    banList_ = dir_.filePath("bans.txt");
    QFile bans(banList_);
    QVERIFY(bans.open(QIODevice::WriteOnly));
    // A single entry for that PID, so a reading with this list has at least one ban hit, which
    // readsMaildirAndOpensReport requires.
    bans.write("PID " + pid.captured(1).toUtf8() + " aimbot\n");
}

// Installs hooks so the window never shows a modal box, opens a file or shows a real file dialog.
// The file dialog answers with whatever the test has put into answers_ by then.
void TestDesk::init()
{
    boxes_.clear();
    opened_.clear();
    answers_.clear();
    SetMessageBoxHook([this](const MessageBoxRequest& request) { boxes_ << request; });
    SetOpenHook([this](const QString& file) { opened_ << file; });
    SetFileDialogHook([this](const FileDialogRequest&) { return answers_; });
    // Removing the file, and not just clearing keys, means each test's first window starts with no
    // remembered source.
    QFile::remove(dir_.filePath("desk.ini"));
    settings_ = std::make_unique<QSettings>(dir_.filePath("desk.ini"), QSettings::IniFormat);
}

// The window goes before the settings it was built on. The hooks are cleared last, so nothing
// later calls lambdas that capture this test object.
void TestDesk::cleanup()
{
    window_.reset();
    settings_.reset();
    SetMessageBoxHook({});
    SetOpenHook({});
    SetFileDialogHook({});
}

DeskWindow* TestDesk::NewWindow()
{
    window_ = std::make_unique<DeskWindow>(*settings_, ProgramDir());
    return window_.get();
}

// The spy exists before the click, so an end that comes quickly is not missed. If the window is
// not reading, SourceProblem probably refused the source, and the first box's text becomes the
// failure message; value(0) gives an empty request when there is none. The wait is up to 120 s.
void TestDesk::ReadAndWait(DeskWindow& window)
{
    QSignalSpy ended(&window, &DeskWindow::readingEnded);
    Control<QPushButton>(window, "read")->click();
    QVERIFY2(window.isReading(), qPrintable(boxes_.value(0).text));
    QVERIFY(ended.wait(120000));
}

// Every row uses the same DeskSource, with all kinds' fields filled. The columns say which
// ReaderInput, and which of those fields, the command must take for each kind.
void TestDesk::commandNamesTheSource_data()
{
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<int>("input");
    QTest::addColumn<QStringList>("files");
    // For a server source, files holds a single imaps URL: the spaces around " mail.example:993 "
    // are trimmed, the user's @ becomes %40 and the folder is percent-encoded.
    QTest::newRow("server") << SourceKind::Server << int(ReaderInput::Imap)
                            << QStringList{"imaps://reg%40velmora@mail.example:993/"
                                           "%D0%97%D0%B0%D1%8F%D0%B2%D0%BA%D0%B8/2026"};
    QTest::newRow("maildir") << SourceKind::Maildir << int(ReaderInput::Maildir)
                             << QStringList{"/srv/mail"};
    QTest::newRow("mbox") << SourceKind::Mbox << int(ReaderInput::Mbox)
                          << QStringList{"/srv/входящие.mbox"};
    QTest::newRow("files") << SourceKind::Files << int(ReaderInput::Files)
                           << QStringList{"/a/1.bf2", "/b/2.bf2"};
}

// Each row checks that CommandFor takes only the chosen kind's fields. It also checks that the
// mode is Report and that the ban list is passed through as an optional path.
void TestDesk::commandNamesTheSource()
{
    QFETCH(SourceKind, kind);
    QFETCH(int, input);
    QFETCH(QStringList, files);
    DeskSource source{kind,
                      " mail.example:993 ",
                      "Заявки/2026",
                      "reg@velmora",
                      "/srv/mail",
                      "/srv/входящие.mbox",
                      {"/a/1.bf2", "/b/2.bf2"},
                      "/srv/bans.txt",
                      false};
    const ReaderCommand command = CommandFor(source);
    QCOMPARE(int(command.input), input);
    QCOMPARE(command.files, files);
    QCOMPARE(int(command.mode), int(ReaderMode::Report));
    QCOMPARE(command.banList, std::optional<QString>("/srv/bans.txt"));
    // An empty ban list gives no option at all, not an optional holding an empty path.
    source.banList.clear();
    QVERIFY(!CommandFor(source).banList);
}

// SourceProblem returns the first problem found as Russian text. The rows show that a server of
// spaces counts as empty, a Maildir path that is a file is reported as not existing, and an mbox
// path that is a folder is reported as unreadable.
void TestDesk::sourceProblemsAreSaid_data()
{
    const QString missing = dir_.filePath("нет");
    QTest::addColumn<DeskSource>("source");
    QTest::addColumn<QString>("problem");
    const DeskSource server{
        SourceKind::Server, "mail.example", "INBOX", "reg", {}, {}, {}, {}, false};
    DeskSource noServer = server;
    noServer.server = "  ";
    QTest::newRow("no server") << noServer << "Заполните поле «Сервер».";
    DeskSource noFolder = server;
    noFolder.folder.clear();
    QTest::newRow("no folder") << noFolder << "Заполните поле «Папка».";
    DeskSource noUser = server;
    noUser.user.clear();
    QTest::newRow("no user") << noUser << "Заполните поле «Пользователь».";
    QTest::newRow("server") << server << QString();
    const DeskSource maildir{SourceKind::Maildir, {}, {}, {}, missing, {}, {}, {}, false};
    QTest::newRow("no maildir") << maildir << "Папка «" + missing + "» не существует.";
    DeskSource maildirIsFile = maildir;
    maildirIsFile.maildir = mbox_;
    QTest::newRow("maildir is a file") << maildirIsFile << "Папка «" + mbox_ + "» не существует.";
    DeskSource maildirUnfilled = maildir;
    maildirUnfilled.maildir.clear();
    QTest::newRow("maildir unfilled") << maildirUnfilled << "Заполните поле «Папка Maildir».";
    const DeskSource mbox{SourceKind::Mbox, {}, {}, {}, {}, missing, {}, {}, false};
    QTest::newRow("no mbox") << mbox << "Файл «" + missing + "» не существует.";
    DeskSource mboxIsFolder = mbox;
    mboxIsFolder.mbox = maildir_;
    QTest::newRow("mbox is a folder") << mboxIsFolder << "Файл «" + maildir_ + "» не читается.";
    const DeskSource files{SourceKind::Files, {}, {}, {}, {}, {}, {}, {}, false};
    // For files, an empty list has its own text. With several files, the first one that is missing
    // is named; here the existing mbox comes before it.
    QTest::newRow("no files") << files << "Выберите файлы .bf2 или перетащите их в окно.";
    DeskSource gone = files;
    gone.files = QStringList{mbox_, missing};
    QTest::newRow("a file gone") << gone << "Файл «" + missing + "» не существует.";
    DeskSource bans = server;
    bans.banList = missing;
    // The ban list is checked even for a server source whose fields are otherwise complete.
    QTest::newRow("no ban list") << bans << "Список банов «" + missing + "» не существует.";
}

void TestDesk::sourceProblemsAreSaid()
{
    QFETCH(DeskSource, source);
    QFETCH(QString, problem);
    // value_or(QString()) turns "no problem" into an empty string, which is what the "server" row
    // expects.
    QCOMPARE(SourceProblem(source).value_or(QString()), problem);
}

// Fills the Maildir fields and also the server, user, password and ban list, then reads. After the
// window is gone, desk.ini must not contain the password's bytes, and a new window must restore
// every other field with the password left empty.
void TestDesk::sourceIsRememberedWithoutPassword()
{
    const QString password = "Secret-7Kq!";
    DeskWindow* window = NewWindow();
    Control<QComboBox>(*window, "sourceKind")->setCurrentIndex(int(SourceKind::Maildir));
    Control<QLineEdit>(*window, "maildir")->setText(maildir_);
    Control<QLineEdit>(*window, "server")->setText("mail.example");
    Control<QLineEdit>(*window, "user")->setText("registration");
    Control<QLineEdit>(*window, "password")->setText(password);
    Control<QLineEdit>(*window, "banList")->setText(banList_);
    ReadAndWait(*window);
    const DeskSource read = window->source();
    // The window is destroyed before the file is read, so anything it writes when it is destroyed
    // is covered by the check too.
    window_.reset();
    settings_->sync();
    QFile file(settings_->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(password.toUtf8()));
    // The next window starts where this one ended, without the password.
    window = NewWindow();
    QCOMPARE(window->source().kind, read.kind);
    QCOMPARE(window->source().maildir, read.maildir);
    QCOMPARE(window->source().server, read.server);
    QCOMPARE(window->source().user, read.user);
    QCOMPARE(window->source().banList, read.banList);
    QCOMPARE(Control<QLineEdit>(*window, "password")->text(), QString());
}

// Each IMAP fault maps to a fixed Russian sentence followed by a blank line and the error's
// Russian text; the English text never appears. NoCredentials is the exception: it is said with no
// reason after it. Every other exception gets a heading, a blank line and its own message, and any
// unknown type falls to "Чтение не удалось".
void TestDesk::failuresAreSaidInRussian_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");
    const auto imap = [](ImapFault fault) {
        return std::make_exception_ptr(ImapError(fault, "english", "по-русски"));
    };
    const QString reason = "\n\nпо-русски";
    QTest::newRow("login") << imap(ImapFault::LoginRefused)
                           << "Сервер не принял вход: неверный пользователь или пароль." + reason;
    QTest::newRow("certificate")
        << imap(ImapFault::UntrustedServer)
        << "Сертификат сервера не подтверждён: за него никто не ручается." + reason;
    QTest::newRow("folder") << imap(ImapFault::NoSuchFolder)
                            << "Такой папки на сервере нет." + reason;
    QTest::newRow("cut short") << imap(ImapFault::CutShort)
                               << "Соединение с сервером оборвалось." + reason;
    QTest::newRow("no answer") << imap(ImapFault::NoAnswer)
                               << "Сервер не ответил вовремя." + reason;
    QTest::newRow("unreachable") << imap(ImapFault::Unreachable)
                                 << "Нет соединения с сервером." + reason;
    QTest::newRow("no password") << imap(ImapFault::NoCredentials)
                                 << QString("Нет пароля: введите его в поле «Пароль».");
    QTest::newRow("cache") << imap(ImapFault::CacheUnusable)
                           << "Не удаётся сохранить полученные письма." + reason;
    QTest::newRow("file") << std::make_exception_ptr(FileError("bans.txt:3: bad"))
                          << QString("Файл не читается:\n\nbans.txt:3: bad");
    SettingsProblem problem;
    problem.kind = SettingsProblem::Kind::MissingNamedFile;
    problem.file = "/etc/нет.ini";
    QTest::newRow("settings") << std::make_exception_ptr(SettingsError(problem))
                              << "Файл настроек не подходит:\n\n" +
                                     QString::fromStdString(DescribeInRussian(problem));
    QTest::newRow("usage") << std::make_exception_ptr(UsageError("--imap takes"))
                           << QString("Адрес почтового ящика не подходит:\n\n--imap takes");
    QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("odd"))
                           << QString("Чтение не удалось:\n\nodd");
}

void TestDesk::failuresAreSaidInRussian()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);
    QCOMPARE(DescribeFailure(failure).text, text);
}

// The arguments are applications, fetched and toFetch, in that order. While fetched is below
// toFetch (500 of 1200), the text counts letters. With nothing to fetch (0 of 0) or all fetched
// (1200 of 1200), it counts applications instead.
void TestDesk::progressIsSaid_data()
{
    QTest::addColumn<int>("applications");
    QTest::addColumn<int>("fetched");
    QTest::addColumn<int>("toFetch");
    QTest::addColumn<QString>("text");
    QTest::newRow("local") << 7 << 0 << 0 << "Найдено заявок: 7";
    QTest::newRow("fetching") << 0 << 500 << 1200 << "Получено писем: 500 из 1200";
    QTest::newRow("fetched") << 3 << 1200 << 1200 << "Найдено заявок: 3";
}

void TestDesk::progressIsSaid()
{
    QFETCH(int, applications);
    QFETCH(int, fetched);
    QFETCH(int, toFetch);
    QFETCH(QString, text);
    QCOMPARE(
        DeskProgress::Text({std::size_t(applications), std::size_t(fetched), std::size_t(toFetch)}),
        text);
}

// Reads the Maildir with the ban list and checks the result against what tarvelin-read produces on
// the same data. There must be no boxes, and the report must be opened exactly once, on its own,
// with no read permission for group or others.
void TestDesk::readsMaildirAndOpensReport()
{
    DeskWindow* window = NewWindow();
    window->show();
    Control<QComboBox>(*window, "sourceKind")->setCurrentIndex(int(SourceKind::Maildir));
    Control<QLineEdit>(*window, "maildir")->setText(maildir_);
    Control<QLineEdit>(*window, "banList")->setText(banList_);
    ReadAndWait(*window);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.value(0).text));
    QCOMPARE(opened_, QStringList{window->reportFile()});
    QFile report(window->reportFile());
    QVERIFY(report.open(QIODevice::ReadOnly));
    // The report's permissions are masked to the group and other read bits; the result must be
    // empty.
    QCOMPARE(report.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    const QByteArray page = report.readAll();
    // The same page as --html, but for the moment it was written.
    const QString cli = dir_.filePath("cli.html");
    // The same reading through the command line's --html. Both pages are compared after the
    // "Составлен" list item is removed, since that item holds the time of writing and differs
    // between the two runs.
    ReaderOutput({"--banned", banList_, "--html", cli, "--maildir", maildir_});
    QFile cliReport(cli);
    QVERIFY(cliReport.open(QIODevice::ReadOnly));
    const QRegularExpression written("<li>Составлен [^<]*</li>");
    QCOMPARE(QString::fromUtf8(page).remove(written),
             QString::fromUtf8(cliReport.readAll()).remove(written));
    // The counts, from the reader's own --check, with the ban list and without.
    const CheckedCounts unbanned = ReaderCheckCounts({"--maildir", maildir_});
    QCOMPARE(LabelText(*window, "applications"), QString::number(unbanned.applications));
    QCOMPARE(LabelText(*window, "withFindings"), QString::number(unbanned.withFindings));
    const int banned = ReaderCheckCounts({"--banned", banList_, "--maildir", maildir_}).banned;
    QCOMPARE(LabelText(*window, "bansHit"), QString::number(banned));
    // Cannot be 0 when things work, because initTestCase put the first printed PID on the list.
    QVERIFY(banned != 0);
    // The duplicate-groups label must match the "(групп: N)" text in the page, and must not be 0.
    // That requires the generated mailbox to contain duplicates.
    QVERIFY(page.contains("(групп: " + LabelText(*window, "duplicateGroups").toUtf8() + ")"));
    QVERIFY(LabelText(*window, "duplicateGroups") != "0");
    QVERIFY(Control<QPushButton>(*window, "openReport")->isEnabled());
    // The button opens the same report again, so opened_ grows from one entry to two.
    Control<QPushButton>(*window, "openReport")->click();
    QCOMPARE(opened_.size(), 2);
}

// Reads the mbox with no ban list, then saves the CSV to the path the file dialog hook gives back.
// The file must be the BOM followed by exactly what tarvelin-read --csv prints.
void TestDesk::savesTheReadersCsvWithBom()
{
    DeskWindow* window = NewWindow();
    Control<QComboBox>(*window, "sourceKind")->setCurrentIndex(int(SourceKind::Mbox));
    Control<QLineEdit>(*window, "mbox")->setText(mbox_);
    ReadAndWait(*window);
    const QString saved = dir_.filePath("заявки.csv");
    answers_ = QStringList{saved};
    Control<QPushButton>(*window, "saveCsv")->click();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(kBom));
    QCOMPARE(bytes.mid(kBom.size()), ReaderOutput({"--csv", "--mbox", mbox_}));
    QCOMPARE(LabelText(*window, "bansHit"), QString("список банов не задан"));
}

// Cancels straight after starting. While reading, Read is disabled and Cancel enabled. Within 60 s
// the window must report the cancellation in its status, show no box, open nothing, leave no
// report file, and swap the buttons back.
void TestDesk::cancelStopsTheReading()
{
    DeskWindow* window = NewWindow();
    Control<QComboBox>(*window, "sourceKind")->setCurrentIndex(int(SourceKind::Mbox));
    Control<QLineEdit>(*window, "mbox")->setText(mbox_);
    QSignalSpy ended(window, &DeskWindow::readingEnded);
    Control<QPushButton>(*window, "read")->click();
    QVERIFY(Control<QPushButton>(*window, "cancel")->isEnabled());
    QVERIFY(!Control<QPushButton>(*window, "read")->isEnabled());
    Control<QPushButton>(*window, "cancel")->click();
    QVERIFY(ended.wait(60000));
    QCOMPARE(LabelText(*window, "status"), QString("Чтение отменено."));
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(opened_.size(), 0);
    QVERIFY(!Control<QPushButton>(*window, "openReport")->isEnabled());
    QVERIFY(!QFile::exists(window->reportFile()));
    QVERIFY(Control<QPushButton>(*window, "read")->isEnabled());
    QVERIFY(!Control<QPushButton>(*window, "cancel")->isEnabled());
}

// text is only the start of the box, because failures from the reader add their reason after a
// blank line.
void TestDesk::failedReadingShowsItsBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text"); // how the box's text begins
    QTest::newRow("no folder") << int(SourceKind::Maildir) << "maildir" << dir_.filePath("нет")
                               << "Папка «" + dir_.filePath("нет") + "» не существует.";
    QTest::newRow("unreadable mbox")
        << int(SourceKind::Mbox) << "mbox" << maildir_ << "Файл «" + maildir_ + "» не читается.";
    // A server on port 1 of the local host; this row expects the no-connection box.
    QTest::newRow("no connection") << int(SourceKind::Server) << "server"
                                   << "127.0.0.1:1"
                                   << "Нет соединения с сервером.\n\n";
    // The mbox is given as the ban list: the file exists but is not a ban list, so the failure
    // only comes while reading.
    QTest::newRow("bad ban list") << int(SourceKind::Mbox) << "banList" << mbox_
                                  << "Файл не читается:\n\n";
}

// The mbox, user and a wrong password are always filled, so only the row's own field decides which
// failure appears. field is also the object name of the line edit to set.
void TestDesk::failedReadingShowsItsBox()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, text);
    DeskWindow* window = NewWindow();
    Control<QComboBox>(*window, "sourceKind")->setCurrentIndex(kind);
    Control<QLineEdit>(*window, "mbox")->setText(mbox_);
    Control<QLineEdit>(*window, "user")->setText("registration");
    Control<QLineEdit>(*window, "password")->setText("wrong");
    Control<QLineEdit>(*window, field.toLatin1())->setText(value);
    QSignalSpy ended(window, &DeskWindow::readingEnded);
    Control<QPushButton>(*window, "read")->click();
    // A source found wrong beforehand is said at once; the others once the reading has ended.
    if (boxes_.isEmpty()) {
        QVERIFY(ended.count() > 0 || ended.wait(60000));
    }
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_[0].kind, MessageKind::Error);
    QCOMPARE(boxes_[0].caption, QString("Ошибка"));
    QVERIFY2(boxes_[0].text.startsWith(text), qPrintable(boxes_[0].text));
    QCOMPARE(opened_.size(), 0);
}

// The window is shown and made active so that focus and key presses reach it. From sourceKind,
// each widget reached by Tab must have a non-empty accessible name; on failure the object name is
// printed.
void TestDesk::everyControlIsNamedAndReachedByTab()
{
    DeskWindow* window = NewWindow();
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    Control<QComboBox>(*window, "sourceKind")->setFocus();
    QStringList walked;
    // Twelve steps, more than the nine whose order is checked, so the widgets reached after Read
    // must be named as well.
    for (int step = 0; step < 12; ++step) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        QVERIFY2(!QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty(),
                 qPrintable(focused->objectName()));
        walked << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // The expected order is that of a server source, the only kind whose fields appear here, in a
    // window with fresh settings.
    const QStringList order{"sourceKind",       "server",  "folder",        "user", "password",
                            "rememberPassword", "banList", "chooseBanList", "read"};
    QCOMPARE(walked.mid(0, order.size()), order);
    // Return presses the focused button: «Прочитать» of an unfilled source says what is missing.
    Control<QPushButton>(*window, "read")->setFocus();
    // Return presses the focused button. The server source is empty, so SourceProblem's first
    // problem, the missing server, comes up as the only box.
    QTest::keyClick(Control<QPushButton>(*window, "read"), Qt::Key_Return);
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_[0].text, QString("Заполните поле «Сервер»."));
}

// The files need not exist. A duplicate among the dropped files is kept once, in first-seen order,
// and the source kind and combo box both switch to Files.
void TestDesk::droppedFilesBecomeTheSource()
{
    DeskWindow* window = NewWindow();
    const QStringList files{dir_.filePath("1.bf2"), dir_.filePath("2.bf2")};
    window->TakeFiles(files + QStringList{files[0]});
    QCOMPARE(window->source().kind, SourceKind::Files);
    QCOMPARE(window->source().files, files);
    QCOMPARE(Control<QComboBox>(*window, "sourceKind")->currentIndex(), int(SourceKind::Files));
}

QTEST_MAIN(TestDesk)
#include "test_desk.moc"
