/*
 * Qt Test cases for the registration window's finish page. Each test builds a fresh WindowFixture,
 * drives the form through FormCreate to the finish page, and then reads the message boxes it
 * collected in fx.boxes. The cases cover where the application file is written and how its
 * folder's permissions end up, how write failures are reported and then block both mailing and
 * saving, and how the save dialog hook copies the file. Sending goes through a local SmtpPeer, and
 * the cases check failure and retry, the busy window, and how sending interacts with closing and
 * the Exit fade-out.
 */
#include "../delivery/smtppeer.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace tarvelin;

namespace {

// Returns an empty array when the file cannot be opened, so two unreadable paths compare equal.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Expected text of the first box after any failed send attempt.
const QString kFailed = QStringLiteral(
    "Невозможно отправить вашу заявку через интернет, проверьте настройки вашего фаервола");
// Notice that follows kFailed; the embedded \r\n is part of the expected text and must match
// exactly.
const QString kAdvice = QStringLiteral(
    "При повторении ошибки, пожалуйста сохраните ваш файл заявки и отправьте его самостоятельно\r\n"
    "в электронном письме на наш электронный адрес регистрации заявок: "
    "registration@velmora.example");

// Text of every write-failure box; the foreign-owner case appends a reason after a blank line.
const QString kWriteFailed = QStringLiteral("Ошибка записи файла, нет доступа на запись!");
// Owner read, write and execute: the rights a private folder keeps.
constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Every group and other bit; masking a folder's permissions with this and getting nothing proves
// only its owner has access.
constexpr QFile::Permissions kAnyoneButOwner = QFile::ReadGroup | QFile::WriteGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeOther;

// A folder below a plain file: it can hold nothing, whoever runs the test.
QString BlockedFolder(const QTemporaryDir& root)
{
    // Creates an empty regular file named blocker; nothing can be made beneath a regular file,
    // even by root.
    QFile blocker(root.filePath(QStringLiteral("blocker")));
    blocker.open(QIODevice::WriteOnly);
    // Returns blocker/bin, a path whose parent is a file, so it can never exist.
    return blocker.fileName() + QStringLiteral("/bin");
}

#if defined(Q_OS_LINUX)
// The user and group "nobody".
constexpr uid_t kNobody = 65534;

// While it stands, a file written past `bytes` fails to grow instead of stopping the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Keeps the current soft and hard limits so the destructor can put them back.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Ignoring SIGXFSZ turns a write past the limit into a failed write; the signal's default
        // action would end the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops; keeping the hard limit lets the call succeed without
        // privilege and lets the destructor raise it again.
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    // Not copyable, so the saved limit is restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};
#endif

} // namespace

class FinishTest : public QObject
{
    Q_OBJECT

private slots:
    void finishPageShowsTheSummaryAndWritesTheFile()
    {
        // Default fixture: the player with PID 43215 and a writable folder.
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        QCOMPARE(fx.form->state().page, Page::RegFinish);
        QVERIFY(fx.find<QGroupBox>("InfoBox")->isVisibleTo(fx.form.get()));
        QCOMPARE(fx.find<QLabel>("ioNick")->text(), QStringLiteral("Sniper"));
        // An ICQ field the fixture leaves unfilled shows placeholder text instead of staying
        // blank.
        QCOMPARE(fx.find<QLabel>("ioICQ")->text(), QStringLiteral("Не указано"));
        QVERIFY(QFile::exists(fx.dir.filePath(QStringLiteral("43215.bf2"))));
        // Only the .bf2 file remains; no file named by the bare PID is left beside it.
        QVERIFY(!QFile::exists(fx.dir.filePath(QStringLiteral("43215"))));
        QVERIFY(fx.boxes.empty());
    }

    void goingBackAndForthWritesTheFileAgainWithTheSameTime()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.fillQuestionnaire(QStringLiteral("43215"));
        fx.takeTest(20, 75);
        fx.click("Next4");
        const QString path = fx.dir.filePath(QStringLiteral("43215.bf2"));
        // Deleting the file first proves that coming forward again writes it anew rather than
        // finding the old copy.
        QVERIFY(QFile::remove(path));
        fx.click("Back5");
        QCOMPARE(fx.form->state().page, Page::RegTest);
        QVERIFY(fx.isActive("Next4"));
        QVERIFY(fx.isActive("Back4"));
        // Back on the test page the second timer is stopped, so the recorded time cannot grow
        // while the player looks around.
        QVERIFY(!fx.form->SecTimer().enabled());
        // Next4pic is a second way forward from the test page, besides Next4.
        fx.click("Next4pic");
        QCOMPARE(fx.form->state().page, Page::RegFinish);
        QVERIFY(QFile::exists(path));
        // TestTime still holds the 75 seconds from takeTest, so going back and forth neither
        // restarts nor extends the clock.
        QCOMPARE(fx.form->state().record.TestTime, 75);
    }

    void fileGoesIntoThePlayersOwnFolderWhenTheProgramsTakesNone_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QFile::Permissions>("permissions");
        // When the folder does not exist beforehand, the permissions column is not used.
        QTest::newRow("made now") << false << QFile::Permissions();
        QTest::newRow("open to all to read")
            << true
            << (kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QTest::newRow("open to all to write") << true << (kPrivate | kAnyoneButOwner);
    }

    void fileGoesIntoThePlayersOwnFolderWhenTheProgramsTakesNone()
    {
        QFETCH(bool, folderExists);
        QFETCH(QFile::Permissions, permissions);
        QTemporaryDir root;
        // The program's own folder is unwritable, which forces the write into the player's folder.
        const QString programDir = BlockedFolder(root);
        const QString ownFolder = root.filePath(QStringLiteral("home/.local/share/Tarvelin"));
        if (folderExists) {
            QVERIFY(QDir().mkpath(ownFolder));
            QVERIFY(QFile::setPermissions(ownFolder, permissions));
        }
        WindowFixture fx("WinNT", {}, {programDir, ownFolder});
        fx.form->FormCreate();
        fx.reachFinishPage();
        QVERIFY(fx.boxes.empty());
        const QString written = ownFolder + QStringLiteral("/43215.bf2");
        QCOMPARE(fx.form->finishPage().WrittenFile(), written);
        QVERIFY(QFile::exists(written));
        // In every row the folder ends up owner-only: it is created private, or it is narrowed
        // from readable or writable by all.
        QCOMPARE(QFileInfo(ownFolder).permissions() & kAnyoneButOwner, QFile::Permissions());

        QTemporaryDir elsewhere;
        const QString copy = elsewhere.filePath(QStringLiteral("copy.bf2"));
        // The hook stands in for the dialog and returns copy at once.
        SetSaveDialogHook([&](const SaveDialogRequest&) { return copy; });
        fx.find<QPushButton>("SaveAsFile")->click();
        QCOMPARE(ReadAll(copy), ReadAll(written));
        // Closing the window deletes the written application file but not the copy the player
        // saved.
        QVERIFY(fx.form->close());
        QVERIFY(!QFile::exists(written));
        QVERIFY2(QFile::exists(copy), "a saved copy stays");
    }

#if defined(Q_OS_LINUX)
    void ownFolderOfAnotherUserIsNamedAndLeftAlone()
    {
        // Only root can chown a folder to another user, so the case is skipped otherwise.
        if (geteuid() != 0) {
            QSKIP("only root can give a folder to another user");
        }
        QTemporaryDir root;
        // Open to all, so that only its owner keeps the file out.
        const QString othersFolder = root.filePath(QStringLiteral("Tarvelin"));
        const QFile::Permissions permissions = kPrivate | kAnyoneButOwner;
        QVERIFY(QDir().mkpath(othersFolder));
        QVERIFY(QFile::setPermissions(othersFolder, permissions));
        // As root the test could write into the folder anyway; once it belongs to nobody, only the
        // program's owner check can keep the file out.
        QCOMPARE(chown(QFile::encodeName(othersFolder).constData(), kNobody, kNobody), 0);

        WindowFixture fx("WinNT", {}, {BlockedFolder(root), othersFolder});
        fx.form->FormCreate();
        fx.reachFinishPage();
        QCOMPARE(fx.boxes.size(), std::size_t(1));
        QVERIFY(fx.boxes[0].kind == MessageKind::Error);
        QCOMPARE(fx.boxes[0].text,
                 kWriteFailed + QStringLiteral("\n\nПапка ") + othersFolder +
                     QStringLiteral(" принадлежит другому пользователю: сохранить в ней файл "
                                    "заявки нельзя."));
        // No written path is recorded when the write is refused.
        QVERIFY(fx.form->finishPage().WrittenFile().isEmpty());
        // Nothing, not even a partial file, was left in the foreign folder.
        QVERIFY(QDir(othersFolder).isEmpty());
        // Its open permissions are left as they were, unlike the player's own folder, which gets
        // narrowed.
        QCOMPARE(QFileInfo(othersFolder).permissions() & kAnyoneButOwner, kAnyoneButOwner);
    }
#endif

    void unwritableFoldersAreReportedAndThePageStillOpens()
    {
        QTemporaryDir root;
        // Both candidate folders lie beneath a plain file, so neither can be created.
        WindowFixture fx("WinNT", {},
                         {BlockedFolder(root), BlockedFolder(root) + QStringLiteral("/own")});
        fx.form->FormCreate();
        fx.reachFinishPage();
        QCOMPARE(fx.boxes.size(), std::size_t(1));
        QVERIFY(fx.boxes[0].kind == MessageKind::Error);
        QCOMPARE(fx.boxes[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(fx.boxes[0].text, kWriteFailed);
        // The failure is reported, but the finish page still opens.
        QCOMPARE(fx.form->state().page, Page::RegFinish);
        QVERIFY(fx.form->finishPage().WrittenFile().isEmpty());
    }

#if defined(Q_OS_LINUX)
    void fileNotWrittenIsNeitherMailedNorSaved()
    {
        // A peer with no options; storedMessages staying empty later shows that no mail went out.
        SmtpPeer peer({});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        WindowFixture fx("WinNT", LocalMailSettings(peer.port()));
        fx.form->FormCreate();
        // An earlier run's file with another player's answers lies where this run writes.
        const QString stale = fx.dir.filePath(QStringLiteral("43215.bf2"));
        {
            QFile file(stale);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 28 bytes, already past the 16-byte limit set below, so rewriting this file must
            // fail.
            file.write("an earlier run's application");
        }
        {
            // Writing fails however privileged the test: no file may grow past a few bytes.
            const FileSizeLimit limit(16);
            // Only reaching the finish page runs under the limit; leaving the block lifts the
            // limit before the checks and clicks that follow.
            fx.reachFinishPage();
        }
        QCOMPARE(fx.boxes.size(), std::size_t(1));
        QCOMPARE(fx.boxes[0].text, kWriteFailed);

        bool dialogAsked = false;
        SetSaveDialogHook([&](const SaveDialogRequest&) {
            dialogAsked = true;
            return fx.dir.filePath(QStringLiteral("copy.bf2"));
        });
        // Send and Save As each report the same write failure instead of acting on a file that was
        // never written.
        fx.find<QPushButton>("Send")->click();
        fx.find<QPushButton>("SaveAsFile")->click();
        // One box from the write, then one each from Send and SaveAsFile.
        QCOMPARE(fx.boxes.size(), std::size_t(3));
        for (std::size_t i = 1; i < fx.boxes.size(); ++i) {
            QVERIFY(fx.boxes[i].kind == MessageKind::Error);
            QCOMPARE(fx.boxes[i].text, kWriteFailed);
        }
        // The save dialog is never shown while there is no written file.
        QVERIFY(!dialogAsked);
        QVERIFY(!QFile::exists(fx.dir.filePath(QStringLiteral("copy.bf2"))));
        QVERIFY(peer.storedMessages().isEmpty());
        QVERIFY(fx.form->close());
        // The stale file keeps its contents through the failed write and the close: the run
        // neither truncated nor deleted another player's file.
        QCOMPARE(ReadAll(stale), QByteArray("an earlier run's application"));
    }
#endif

    void savingCopiesTheFileWhereThePlayerChooses()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("copy.bf2"));
        std::vector<SaveDialogRequest> requests;
        SetSaveDialogHook([&](const SaveDialogRequest& request) {
            requests.push_back(request);
            return target;
        });
        // The second click copies onto the target the first one made, and still raises no box.
        fx.find<QPushButton>("SaveAsFile")->click();
        fx.find<QPushButton>("SaveAsFile")->click();
        QCOMPARE(requests.size(), std::size_t(2));
        for (const SaveDialogRequest& request : requests) {
            QCOMPARE(request.fileName, QStringLiteral("43215.bf2"));
            QCOMPARE(request.nameFilter, QStringLiteral("Файл регистрации Battlefield 2 (*.bf2)"));
            // Each request suggests the application's name and a .bf2 filter, and asks to confirm
            // overwriting.
            QVERIFY(request.confirmsOverwrite);
        }
        QVERIFY(fx.boxes.empty());
        QCOMPARE(ReadAll(target), ReadAll(fx.dir.filePath(QStringLiteral("43215.bf2"))));
    }

    void cancellingTheDialogDoesNothing()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        // An empty path from the hook stands for a cancelled dialog.
        SetSaveDialogHook([](const SaveDialogRequest&) { return QString(); });
        fx.find<QPushButton>("SaveAsFile")->click();
        QVERIFY(fx.boxes.empty());
    }

    void savingOntoTheApplicationFileItselfFailsAndKeepsIt_data()
    {
        QTest::addColumn<QString>("target");
        // Rows: the very same path, another spelling that resolves to it through sub/.., and a
        // target inside a folder that does not exist.
        QTest::newRow("same name") << QStringLiteral("43215.bf2");
        QTest::newRow("another spelling") << QStringLiteral("./sub/../43215.bf2");
        QTest::newRow("missing folder") << QStringLiteral("missing/43215.bf2");
    }

    void savingOntoTheApplicationFileItselfFailsAndKeepsIt()
    {
        QFETCH(QString, target);
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        // Creates sub so that ./sub/../43215.bf2 resolves to the application file itself.
        QDir(fx.dir.path()).mkdir(QStringLiteral("sub"));
        const QString source = fx.dir.filePath(QStringLiteral("43215.bf2"));
        const QByteArray before = ReadAll(source);
        SetSaveDialogHook([&](const SaveDialogRequest&) { return fx.dir.filePath(target); });
        fx.find<QPushButton>("SaveAsFile")->click();
        QCOMPARE(fx.boxes.size(), std::size_t(1));
        QVERIFY(fx.boxes[0].kind == MessageKind::Error);
        // Only an error with some text is required; the exact wording is not checked.
        QVERIFY(!fx.boxes[0].text.isEmpty());
        // In every row the source file stays byte for byte unchanged.
        QCOMPARE(ReadAll(source), before);
        QCOMPARE(fx.form->state().page, Page::RegFinish);
    }

    void failedSendShowsBothBoxesAndARetrySendsOneMessage()
    {
        // The peer rejects the recipient on the first try, then accepts the next try.
        SmtpPeer peer({QStringLiteral("--mode"), QStringLiteral("reject-rcpt"),
                       QStringLiteral("--fail-count"), QStringLiteral("1")});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        WindowFixture fx("WinNT", LocalMailSettings(peer.port()));
        fx.form->FormCreate();
        fx.reachFinishPage();
        auto* send = fx.find<QPushButton>("Send");
        send->click();
        // A failed send shows the error, then the advice notice, in that order.
        QCOMPARE(fx.boxes.size(), std::size_t(2));
        QVERIFY(fx.boxes[0].kind == MessageKind::Error);
        QCOMPARE(fx.boxes[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(fx.boxes[0].text, kFailed);
        QVERIFY(fx.boxes[1].kind == MessageKind::Notice);
        QCOMPARE(fx.boxes[1].caption, QStringLiteral("Уведомление"));
        QCOMPARE(fx.boxes[1].text, kAdvice);
        // After the failure, Send and the whole window are enabled again so the player can retry.
        QVERIFY(send->isEnabled());
        QVERIFY(fx.form->isEnabled());
        QVERIFY(peer.storedMessages().isEmpty());

        send->click();
        QCOMPARE(fx.boxes.size(), std::size_t(3));
        QCOMPARE(fx.boxes[2].text, QStringLiteral("Ваша заявка на регистрацию успешно отправлена"));
        QCOMPARE(peer.storedMessages().size(), 1);
        // A successful send disables Send and relabels it.
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("Заявка успешно отправлена"));

        // Leaving the finish page and returning does not re-enable Send.
        fx.click("Back5");
        fx.click("Next4");
        QVERIFY2(!send->isEnabled(), "a sent application stays sent for the run");
    }

    void refusedConnectionFails()
    {
        // The peer refuses the connection outright.
        SmtpPeer peer({QStringLiteral("--mode"), QStringLiteral("refuse")});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        WindowFixture fx("WinNT", LocalMailSettings(peer.port()));
        fx.form->FormCreate();
        fx.reachFinishPage();
        fx.find<QPushButton>("Send")->click();
        QCOMPARE(fx.boxes.size(), std::size_t(2));
        QCOMPARE(fx.boxes[0].text, kFailed);
        QCOMPARE(fx.boxes[1].text, kAdvice);
        // The busy window let the keyboard go; it comes back to try again.
        QCOMPARE(fx.form->focusWidget(), fx.find("Send"));
    }

    void windowStaysBusyUntilASilentServerTimesOut()
    {
        SmtpPeer peer({QStringLiteral("--mode"), QStringLiteral("never-greet")});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        Settings settings = LocalMailSettings(peer.port());
        // The 1.5-second timeout bounds how long click() blocks; the 300 ms timer fires well
        // inside it.
        settings.mail.connectTimeoutMs = 1500;
        WindowFixture fx("WinNT", settings);
        fx.form->FormCreate();
        fx.reachFinishPage();
        // A timer that fires during the attempt shows the event loop, and so painting, goes on.
        bool enabledDuring = true;
        bool busyDuring = false;
        // The timer fires while click() is still inside the send attempt, so it samples the window
        // in its busy state.
        QTimer::singleShot(300, fx.form.get(), [&] {
            enabledDuring = fx.form->isEnabled();
            busyDuring = QApplication::overrideCursor() != nullptr &&
                         QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        });
        fx.find<QPushButton>("Send")->click();
        // During the attempt the form was disabled under a busy cursor; afterwards both are
        // undone.
        QVERIFY(!enabledDuring);
        QVERIFY(busyDuring);
        QVERIFY(fx.form->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(fx.boxes.size(), std::size_t(2));
        QCOMPARE(fx.boxes[0].text, kFailed);
    }

    void closeRequestDuringAnAttemptWaitsForItsEnd()
    {
        SmtpPeer peer({QStringLiteral("--mode"), QStringLiteral("never-greet")});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        Settings settings = LocalMailSettings(peer.port());
        // The close request at 200 ms comes well before the 1-second timeout ends the attempt.
        settings.mail.connectTimeoutMs = 1000;
        WindowFixture fx("WinNT", settings);
        fx.form->FormCreate();
        // Shown, so that close() goes through the window's real close handling.
        fx.form->show();
        fx.reachFinishPage();
        const QString file = fx.dir.filePath(QStringLiteral("43215.bf2"));
        bool closedDuring = true;
        bool fileDuring = false;
        QTimer::singleShot(200, fx.form.get(), [&] {
            closedDuring = fx.form->close();
            fileDuring = QFile::exists(file);
        });
        fx.find<QPushButton>("Send")->click();
        // The close made during the attempt is refused.
        QVERIFY(!closedDuring);
        QVERIFY2(fileDuring, "the file stays while the mail library reads it");
        // Once the attempt ends, the deferred close goes on: the file is removed, the fade-out
        // runs, and the program end is reported once.
        QVERIFY(!QFile::exists(file));
        QVERIFY(fx.form->ABlendOutTim().enabled());
        QCOMPARE(fx.programEnds, 1);
    }

    // Each row: how the player presses Send once Exit's fade-out has begun.
    void sendDuringExitsFadeStartsNoAttempt_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("Space") << true;
    }

    void sendDuringExitsFadeStartsNoAttempt()
    {
        QFETCH(bool, byKey);
        SmtpPeer peer({});
        QVERIFY2(peer.port() != 0, qPrintable(peer.startError()));
        WindowFixture fx("WinNT", LocalMailSettings(peer.port()));
        fx.form->FormCreate();
        fx.reachFinishPage();
        auto* send = fx.find<QPushButton>("Send");
        // Focus lets the Space key press the button.
        send->setFocus();
        // Opaque enough that the fade-out takes several steps.
        for (int step = 0; step < 10; ++step) {
            // Steps the fade-in by hand instead of waiting for its timer.
            fx.form->ABlendInTimTimer();
        }
        fx.click("Exit5");
        // One fade-out step shows the fade has begun; the timer still running shows it has not
        // finished.
        fx.form->ABlendOutTimTimer();
        QVERIFY(fx.form->ABlendOutTim().enabled());

        if (byKey) {
            QTest::keyClick(send, Qt::Key_Space);
        } else {
            QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
        }

        // The press during the fade shows no box, sends nothing and leaves the window enabled.
        QCOMPARE(fx.boxes.size(), std::size_t(0));
        QVERIFY(peer.storedMessages().isEmpty());
        QVERIFY(fx.form->isEnabled());
        // Steps the fade to its end; the program ends once and still nothing was mailed.
        while (fx.form->ABlendOutTim().enabled()) {
            fx.form->ABlendOutTimTimer();
        }
        QCOMPARE(fx.programEnds, 1);
        QVERIFY(peer.storedMessages().isEmpty());
    }

    void sendTabsBeforeSave()
    {
        WindowFixture fx;
        fx.form->FormCreate();
        fx.reachFinishPage();
        QWidget* send = fx.find("Send");
        // Send has the focus when the finish page opens, and Tab moves it to SaveAsFile.
        QCOMPARE(fx.form->focusWidget(), send);
        QTest::keyClick(send, Qt::Key_Tab);
        QCOMPARE(fx.form->focusWidget(), fx.find("SaveAsFile"));
    }
};

QTEST_MAIN(FinishTest)
#include "test_finish.moc"
