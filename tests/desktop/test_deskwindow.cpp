// tarvelin-desk as an administrator meets it: the real program on a real desktop (Xvfb with
// openbox), driven by keys sent through the X server, watched through the X server and read over
// AT-SPI as a screen reader reads it. Its report goes to the desktop's opener, xdg-open, which a
// script of the test's own stands in for: it notes the file the window opens.
#include "../desk/keyring.h"
#include "../desk/mailboxes.h"
#include "accessibletree.h"
#include "program.h"
#include "reader/sources/imap/keychain.h"
#include "tests/reader/dovecot.h"
#include "xdesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace tarvelin;

namespace {

const QString kTitle = QStringLiteral("Заявки VELMORA");
const QString kButton = QStringLiteral("push button");
const QString kChoice = QStringLiteral("combo box");
const QString kRead = QStringLiteral("Прочитать");
// A box's caption, followed by the program's as Qt titles its windows.
const QString kError = QStringLiteral("Ошибка — Заявки VELMORA");
constexpr int kReadingMs = 120000;

QString Describe(const QList<AccessibleNode>& nodes)
{
    QStringList lines;
    for (const AccessibleNode& node : nodes) {
        lines << QStringLiteral("%1 \"%2\" [%3]").arg(node.role, node.name, node.states.join(','));
    }
    return lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1String("; "));
}

QByteArray ReportText(const QString& report)
{
    QFile file(report);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a screen reader reads of the count that `caption` labels: its number.
QString CountRead(const AccessibleTree& tree, const QString& caption)
{
    for (const AccessibleNode& node : tree.withRole(QStringLiteral("label"))) {
        if (node.labels.contains(caption)) {
            return node.name;
        }
    }
    return {};
}

// The control the keyboard stands on, as "role name".
QString Focused(const AccessibleTree& tree)
{
    const QList<AccessibleNode> focused = tree.focused();
    return focused.size() == 1 ? focused.first().role + u' ' + focused.first().name
                               : Describe(focused);
}

// A Maildir of `messages` generated registrations; empty when it worked.
QString MakeMaildir(const QString& maildir, int messages)
{
    const QString mbox = maildir + QStringLiteral(".mbox");
    const QString generated = GenerateMbox(mbox, messages);
    return generated.isEmpty() ? MboxToMaildir(mbox, maildir) : generated;
}

} // namespace

class TestDeskWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsAMaildirByKeyboard();
    void remembersTheRightPasswordAndAsksNoMore();
    void fitsTheScreenAt150Percent();

private:
    // Starts the desk in the test's home and waits for its window, active.
    [[nodiscard]] bool Start(const QStringList& environment = {});
    // Presses `key` until the keyboard stands on the control `role` named `name`, read as a
    // screen reader reads it after each press.
    [[nodiscard]] bool TabTo(const QString& role, const QString& name, const char* key = "Tab");
    // The report the window opened after the `before` openings, waiting for the reading.
    QString OpenedReport(int before);
    int Openings();
    void VerifyNamesEveryApplicant(const QString& report, int applicants);
    // The window with its frame, and the box over it when one stands.
    QRect Shown(std::uint32_t box = 0);

    QTemporaryDir dir_;
    XDesktop desktop_;
    std::unique_ptr<Program> desk_;
    std::uint32_t window_ = 0;
    AccessibleTree tree_;
};

void TestDeskWindow::initTestCase()
{
    QVERIFY2(desktop_.error().isEmpty(), qPrintable(desktop_.error()));
    QVERIFY(dir_.isValid());
    // Nothing of the test reaches the user's own settings or keyrings.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(variable, dir_.filePath(QLatin1String(variable)).toUtf8());
    }
    // Qt opens a file with the first xdg-open on PATH.
    QDir().mkpath(dir_.filePath("opener"));
    QFile opener(dir_.filePath("opener/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + dir_.filePath("opened").toUtf8() + "'\n");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
    qputenv("PATH", dir_.filePath("opener").toUtf8() + ':' + qgetenv("PATH"));

    for (const QString& missing : {AccessibleTree::missing(), KeyringMissing()}) {
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
    }
    const QString error = AccessibleTree::startBus();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The window asks the keychain at its start: the session's own keyring answers, in the
    // test's home, before D-Bus could start one in the user's.
    QCOMPARE(StartKeyring(), QString());
}

bool TestDeskWindow::Start(const QStringList& environment)
{
    desk_.reset();
    desk_ = std::make_unique<Program>(ProgramStart{
        .executable = qEnvironmentVariable("TARVELIN_BIN_DIR") + QStringLiteral("/tarvelin-desk"),
        .arguments = {},
        .workingDir = dir_.path(),
        .environment =
            QStringList{QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")} + environment,
        .user = {},
        .home = {}});
    window_ = desktop_.findWindow(desk_->pid(), kTitle, 20000);
    if (window_ == 0) {
        qWarning().noquote() << "no window:" << desk_->output();
        return false;
    }
    return XDesktop::waitFor([&] { return desktop_.isViewable(window_); }, 10000) &&
           XDesktop::activate(window_);
}

bool TestDeskWindow::TabTo(const QString& role, const QString& name, const char* key)
{
    const QString wanted = role + u' ' + name;
    tree_ = AccessibleTree::readUntil(
        desk_->pid(), [](const AccessibleTree& tree) { return tree.focused().size() == 1; }, 10000);
    for (int presses = 0; presses < 20 && Focused(tree_) != wanted; ++presses) {
        const QString before = Focused(tree_);
        if (!XDesktop::pressKey(key)) {
            return false;
        }
        tree_ = AccessibleTree::readUntil(
            desk_->pid(), [&](const AccessibleTree& tree) { return Focused(tree) != before; },
            5000);
    }
    if (Focused(tree_) != wanted) {
        qWarning().noquote() << "the keyboard stands on" << Focused(tree_) << "not on" << wanted;
        return false;
    }
    return true;
}

int TestDeskWindow::Openings()
{
    QFile opened(dir_.filePath("opened"));
    return opened.open(QIODevice::ReadOnly) ? static_cast<int>(opened.readAll().count('\n')) : 0;
}

QString TestDeskWindow::OpenedReport(int before)
{
    if (!XDesktop::waitFor([&] { return Openings() > before; }, kReadingMs)) {
        return {};
    }
    QFile opened(dir_.filePath("opened"));
    if (!opened.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QList<QByteArray> urls = opened.readAll().trimmed().split('\n');
    return QUrl::fromEncoded(urls.last()).toLocalFile();
}

void TestDeskWindow::VerifyNamesEveryApplicant(const QString& report, int applicants)
{
    const QByteArray page = ReportText(report);
    QVERIFY2(!page.isEmpty(), qPrintable(report));
    for (int i = 0; i < applicants; ++i) {
        QVERIFY2(page.contains("\"Player" + QByteArray::number(i) + '"'),
                 qPrintable(QString::number(i)));
    }
}

QRect TestDeskWindow::Shown(std::uint32_t box)
{
    const auto framed = [&](std::uint32_t window) {
        const QList<std::uint32_t> frame = desktop_.frameExtents(window);
        QRect area = desktop_.geometry(window);
        if (frame.size() == 4) {
            area.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
        }
        return area;
    };
    return box == 0 ? framed(window_) : framed(window_).united(framed(box));
}

void TestDeskWindow::readsAMaildirByKeyboard()
{
    // Enough messages that the reading is seen under way; the generator's first broken one is
    // its 997th.
    constexpr int kMessages = 900;
    const QString maildir = dir_.filePath("maildir");
    QCOMPARE(MakeMaildir(maildir, kMessages), QString());
    QVERIFY(Start());
    desktop_.keepScreenshot(Shown(), QStringLiteral("desk-start"));

    // The source: the choice's next entry, then the folder typed into its field. On Linux Qt
    // names a choice by its value, and its caption labels it.
    QVERIFY(TabTo(kChoice, QStringLiteral("Почтовый ящик на сервере")));
    QVERIFY(XDesktop::pressKey("Down"));
    QVERIFY(TabTo(QStringLiteral("text"), QStringLiteral("Папка Maildir")));
    QVERIFY(XDesktop::type(maildir));
    QVERIFY(TabTo(kButton, kRead));

    // Every control a screen reader meets is named, with its role, and the keyboard reaches it.
    QList<AccessibleNode> unnamed;
    for (const AccessibleNode& node : tree_.nodes()) {
        if (node.has(QStringLiteral("showing")) && node.has(QStringLiteral("focusable")) &&
            node.name.isEmpty()) {
            unnamed << node;
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(Describe(unnamed) + u'\n' + tree_.outline()));
    const std::pair<QString, QString> controls[] = {
        {kChoice, QStringLiteral("Папка Maildir")},
        {QStringLiteral("text"), QStringLiteral("Папка Maildir")},
        {kButton, QStringLiteral("Выбрать: Папка Maildir")},
        {QStringLiteral("text"), QStringLiteral("Список банов")},
        {kButton, QStringLiteral("Выбрать список банов")},
        {kButton, kRead},
        {kButton, QStringLiteral("Отмена")},
        {kButton, QStringLiteral("Открыть отчёт")},
        {kButton, QStringLiteral("Сохранить CSV…")},
    };
    for (const auto& [role, name] : controls) {
        const QList<AccessibleNode> found = tree_.find(role, name);
        QVERIFY2(found.size() == 1 && found.first().has(QStringLiteral("focusable")),
                 qPrintable(role + u' ' + name + QLatin1String(": ") + Describe(found) + u'\n' +
                            tree_.outline()));
    }
    const QList<AccessibleNode> choice = tree_.withRole(kChoice);
    QVERIFY2(choice.size() == 1 && choice.first().labels.contains("Источник:"),
             qPrintable(choice.value(0).labels.join(',')));
    QCOMPARE(tree_.find(QStringLiteral("progress bar"), QStringLiteral("Ход чтения")).size(), 1);

    // «Прочитать» by Return; the reading drawn under way, then its result.
    const int before = Openings();
    const QImage idle = desktop_.grab(Shown());
    QVERIFY(XDesktop::pressKey("Return"));
    if (XDesktop::waitFor([&] { return desktop_.grab(Shown()) != idle && Openings() == before; },
                          5000)) {
        desktop_.keepScreenshot(Shown(), QStringLiteral("desk-reading"));
    }
    const QString report = OpenedReport(before);
    QVERIFY2(!report.isEmpty(), qPrintable(desk_->output()));
    VerifyNamesEveryApplicant(report, kMessages);

    // The counts as a screen reader reads them, against the reader's own --check.
    const CheckedCounts checked = ReaderCheckCounts({QStringLiteral("--maildir"), maildir});
    const std::pair<QString, QString> counts[] = {
        {QStringLiteral("Заявок:"), QString::number(checked.applications)},
        {QStringLiteral("С замечаниями:"), QString::number(checked.withFindings)},
        {QStringLiteral("Совпадений со списком банов:"), QStringLiteral("список банов не задан")},
    };
    tree_ = AccessibleTree::readUntil(
        desk_->pid(),
        [&](const AccessibleTree& tree) { return !CountRead(tree, counts[0].first).isEmpty(); },
        10000);
    for (const auto& [caption, value] : counts) {
        QVERIFY2(CountRead(tree_, caption) == value,
                 qPrintable(caption + u' ' + CountRead(tree_, caption) + u'\n' + tree_.outline()));
    }
    const QString groups = CountRead(tree_, QStringLiteral("Групп повторов:"));
    QVERIFY2(ReportText(report).contains("(групп: " + groups.toUtf8() + ")"), qPrintable(groups));
    desktop_.keepScreenshot(Shown(), QStringLiteral("desk-result"));
}

void TestDeskWindow::remembersTheRightPasswordAndAsksNoMore()
{
    constexpr int kMessages = 12;
    const QString mbox = dir_.filePath("registration.mbox");
    QCOMPARE(GenerateMbox(mbox, kMessages), QString());
    Dovecot dovecot(mbox, 0);
    QCOMPARE(dovecot.failure(), QString());
    // The settings name the CA that signed the server's certificate, and no password.
    QFile config(dir_.filePath("tarvelin.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        ("[Inbox]\nUrl=" + dovecot.Url() + "\nCaFile=" + dovecot.caFile() + "\n").toUtf8());
    config.close();
    const QStringList environment = {QStringLiteral("TARVELIN_CONFIG=") + config.fileName()};
    const QString server = QStringLiteral("127.0.0.1:%1").arg(dovecot.imapsPort());
    const QString password = QStringLiteral("password text");

    // The mailbox typed in, a wrong password with «Запомнить пароль».
    QVERIFY(Start(environment));
    QVERIFY(TabTo(QStringLiteral("text"), QStringLiteral("Сервер")));
    QVERIFY(XDesktop::type(server));
    QVERIFY(TabTo(QStringLiteral("text"), QStringLiteral("Пользователь")));
    QVERIFY(XDesktop::type(QLatin1String(Dovecot::kUser)));
    QVERIFY(TabTo(password, QStringLiteral("Пароль")));
    QVERIFY(XDesktop::type(QStringLiteral("wrong")));
    QVERIFY(TabTo(QStringLiteral("check box"), QStringLiteral("Запомнить пароль")));
    QVERIFY(XDesktop::pressKey("space"));
    QVERIFY(TabTo(kButton, kRead));
    QVERIFY(XDesktop::pressKey("Return"));

    // It is refused in a Russian box, and not kept.
    const std::uint32_t box = desktop_.findWindow(desk_->pid(), kError, kReadingMs);
    QVERIFY2(box != 0, qPrintable(desk_->output()));
    tree_ = AccessibleTree::readUntil(
        desk_->pid(),
        [](const AccessibleTree& tree) {
            return !tree.find(QStringLiteral("label"),
                              QRegularExpression(QStringLiteral("^Сервер не принял вход: ")))
                        .isEmpty();
        },
        10000);
    const QList<AccessibleNode> said =
        tree_.find(QStringLiteral("label"),
                   QRegularExpression(QStringLiteral(
                       "^Сервер не принял вход: неверный пользователь или пароль\\.\n")));
    QVERIFY2(said.size() == 1, qPrintable(tree_.outline()));
    desktop_.keepScreenshot(Shown(box), QStringLiteral("desk-failure"));
    QVERIFY(desktop_.answerBox(desk_->pid(), kError, "Return", 10000));
    const QString key = QStringLiteral("Tarvelin Desk/%1@%2").arg(Dovecot::kUser, server);
    QCOMPARE(ReadPasswordNow(key).first, KeychainAnswer::NotFound);

    // The right one reads the mailbox and is kept.
    QVERIFY(TabTo(password, QStringLiteral("Пароль"), "shift+Tab"));
    QVERIFY(XDesktop::pressKey("ctrl+a"));
    QVERIFY(XDesktop::type(QLatin1String(Dovecot::kPassword)));
    QVERIFY(TabTo(kButton, kRead));
    int before = Openings();
    QVERIFY(XDesktop::pressKey("Return"));
    QString report = OpenedReport(before);
    QVERIFY2(!report.isEmpty(), qPrintable(desk_->output()));
    VerifyNamesEveryApplicant(report, kMessages);
    QVERIFY(XDesktop::waitFor([&] { return ReadPasswordNow(key).first == KeychainAnswer::Done; },
                              30000));
    QCOMPARE(ReadPasswordNow(key).second, QString(Dovecot::kPassword));

    // The next start finds it: «Прочитать» alone reads the mailbox, and no box asks.
    QVERIFY(Start(environment));
    tree_ = AccessibleTree::readUntil(
        desk_->pid(),
        [&](const AccessibleTree& tree) {
            const QList<AccessibleNode> field = tree.find(password, QStringLiteral("Пароль"));
            return field.size() == 1 && !field.first().text.isEmpty();
        },
        30000);
    QVERIFY(TabTo(kButton, kRead));
    before = Openings();
    QVERIFY(XDesktop::pressKey("Return"));
    report = OpenedReport(before);
    QVERIFY2(!report.isEmpty(), qPrintable(desk_->output()));
    VerifyNamesEveryApplicant(report, kMessages);
    QCOMPARE(desktop_.findWindow(desk_->pid(), kError, 0), 0U);
}

void TestDeskWindow::fitsTheScreenAt150Percent()
{
    const QRect screen = desktop_.workArea();
    QCOMPARE(screen.size(), QSize(1366, 768));
    QVERIFY(Start({QStringLiteral("QT_SCALE_FACTOR=1.5")}));
    const QRect shown = Shown();
    QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("the window stands at %1,%2 %3x%4")
                                                    .arg(shown.x())
                                                    .arg(shown.y())
                                                    .arg(shown.width())
                                                    .arg(shown.height())));
    // Not squeezed below what its contents need.
    const QSize needed = desktop_.minimumSize(window_);
    QVERIFY(!needed.isEmpty());
    QVERIFY(desktop_.geometry(window_).width() >= needed.width());
    QVERIFY(desktop_.geometry(window_).height() >= needed.height());
    desktop_.keepScreenshot(screen, QStringLiteral("desk-150-percent"));
}

QTEST_MAIN(TestDeskWindow)
#include "test_deskwindow.moc"
