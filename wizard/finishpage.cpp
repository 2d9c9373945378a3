/*
 * Runs the wizard's last page: it lays out fixed texts and two buttons in a group box, writes the
 * enciphered application file, and delivers that file either by copying it to a place the player
 * picks or by mailing it through a module resolved at run time. WriteApplicationFile has to run
 * before either button is pressed, because both act only on writtenFile_ and show the
 * write-failure box while it is empty. The file goes beside the program first, and into the
 * player's own folder only when that fails. Mailing runs on a worker thread while the window is
 * disabled, with attemptRunning_ set for the whole attempt.
 */
#include "wizard/finishpage.h"

#include "application/applicationfilewriter.h"
#include "application/filecopy.h"
#include "application/initext.h"
#include "application/mailmodule/mailmodule.h"
#include "application/mailmodule/modulesettings.h"
#include "wizard/gather.h"
#include "wizard/messagebox.h"
#include "wizard/modules.h"
#include "wizard/savedialog.h"
#include "wizard/summary.h"
#include "wizard/widgets.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace tarvelin {

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kWindowText(0, 0, 0);

// One fixed label of the page: object name, geometry in the box's pixels, pixel font size and
// weight, colour, and UTF-8 text that MakeFinishText turns into a QString.
struct FinishText
{
    const char* name;
    QRect geometry;
    int pixelSize;
    bool bold;
    QColor colour;
    const char* text;
};

// The headline and two instruction lines, stacked at y 18, 38 and 54 across the box's full
// 995-pixel width.
const FinishText kFinishTexts[] = {
    {"FinishRegHeadLine", {0, 18, 995, 20}, 16, true, kRed, "Завершение регистрации"},
    {"FRLine1",
     {0, 38, 995, 16},
     13,
     false,
     kWindowText,
     "Пожалуйста, проверьте ещё раз правильность указанных вами данных"},
    {"FRLine2",
     {0, 54, 995, 16},
     13,
     false,
     kWindowText,
     "а затем выберите один из вариантов отправки данных заявки, подходящий вам и нажмите "
     "соответствующую кнопку"},
};

// Four 240-pixel cells in one row at y 630, near the box's bottom edge.
const FinishText kCredits[] = {
    {"Credit1", {8, 630, 240, 14}, 11, false, kGreen, "Tarvelin v1.01 - VELMORA EDITION"},
    {"Credit2", {252, 630, 240, 14}, 11, false, kGreen, "Программа регистрации игроков VELMORA"},
    {"Credit3", {500, 630, 240, 14}, 11, false, kGreen, "Разработка: команда VELMORA"},
    {"Credit4", {748, 630, 240, 14}, 11, false, kGreen, "Заявку подтверждает администратор"},
};

const QString kSentCaption = QStringLiteral("Заявка успешно отправлена");
const QString kSentNotice = QStringLiteral("Ваша заявка на регистрацию успешно отправлена");
const QString kSendFailed = QStringLiteral(
    "Невозможно отправить вашу заявку через интернет, проверьте настройки вашего фаервола");
// Ends with a colon and a space because SendClick appends the registration address from the mail
// settings.
const QString kSendAdvice = QStringLiteral(
    "При повторении ошибки, пожалуйста сохраните ваш файл заявки и отправьте его самостоятельно"
    "\r\nв электронном письме на наш электронный адрес регистрации заявок: ");
const QString kWriteFailed = QStringLiteral("Ошибка записи файла, нет доступа на запись!");
// WriteFailure fills %1 with the folder in native separators.
const QString kOthersFolder = QStringLiteral(
    "Папка %1 принадлежит другому пользователю: сохранить в ней файл заявки нельзя.");

// Goes through UTF-16 so that folder names and a PID outside ASCII reach std::filesystem unchanged
// on both platforms.
std::filesystem::path ToPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString FromPath(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// Owner read, write and search only, so group and others get no access (mode 0700).
constexpr QFile::Permissions kPlayerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Ready may be written into. Unusable means the folder is missing and cannot be made, is not a
// folder, or its permissions cannot be set. Others means it belongs to another user.
enum class OwnFolder { Ready, Unusable, Others };

bool IsPlayersOwn(const QFileInfo& info)
{
#if defined(Q_OS_UNIX)
    // Compares the folder's owner with the effective user, so a folder created under another
    // account counts as Others.
    return info.ownerId() == ::geteuid();
#else
    // Windows keeps the folder private by the access list it inherits from the player's profile.
    Q_UNUSED(info);
    return true;
#endif
}

// The application file carries the player's personal data and machine identification: the
// player's own folder is made readable by the player alone when it is made and again whenever
// it is used, since an older one may be open to all. One of another user is left alone.
OwnFolder PrepareOwnFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists()) {
        const QDir parent = info.dir();
        // mkpath(".") makes every missing parent. The last folder is made separately so that it is
        // created with kPlayerOnly rather than the default mode.
        return parent.mkpath(QStringLiteral(".")) && parent.mkdir(info.fileName(), kPlayerOnly)
                   ? OwnFolder::Ready
                   : OwnFolder::Unusable;
    }
    // A file with that name blocks the folder, and it is not removed.
    if (!info.isDir()) {
        return OwnFolder::Unusable;
    }
    // A folder owned by another user is reported, and its permissions are never changed.
    if (!IsPlayersOwn(info)) {
        return OwnFolder::Others;
    }
    // An existing folder is narrowed each time it is used. If that fails, the folder counts as
    // Unusable, so nothing is written into a folder that may still be open to others.
    return QFile::setPermissions(folder, kPlayerOnly) ? OwnFolder::Ready : OwnFolder::Unusable;
}

QString WriteFailure(OwnFolder own, const QString& folder)
{
    // Only a folder owned by another user adds the explanation that names it. Every other case
    // gives the plain message.
    if (own != OwnFolder::Others) {
        return kWriteFailed;
    }
    return kWriteFailed + QStringLiteral("\n\n") +
           kOthersFolder.arg(QDir::toNativeSeparators(folder));
}

QLabel* MakeFinishText(QWidget* box, const FinishText& text, Qt::Alignment alignment)
{
    return MakeLabel(box, text.name, QString::fromUtf8(text.text), text.geometry,
                     PixelFont(QStringLiteral("Tahoma"), text.pixelSize, text.bold), text.colour,
                     alignment);
}

// Keeps the window painting and every control out of reach while `work` runs on its own thread.
template <typename Work> void RunWhileBusy(QWidget* window, Work work)
{
    // The keyboard leaves the disabled window; it comes back where it stood.
    const QPointer<QWidget> focus = window->focusWidget();
    window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The nested loop keeps the disabled window repainting. finished reaches it queued in this
    // thread, so a thread that ends before exec starts still ends the loop.
    QEventLoop loop;
    QThread* thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // wait() ensures the thread has fully returned before it is deleted, since finished can arrive
    // just before the thread's own exit.
    thread->wait();
    delete thread;
    QApplication::restoreOverrideCursor();
    window->setEnabled(true);
    // The QPointer becomes null if the focused widget was destroyed during the work.
    if (focus != nullptr) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

// The whole page is built at once into panel. The referenced state, questionnaire and settings
// must outlive the page.
FinishPage::FinishPage(QWidget* panel, WizardState& state, const QuestionnairePage& questionnaire,
                       const Settings& settings, ApplicationFileFolders folders,
                       std::function<void()> afterAttempt)
    : panel_(panel), state_(state), questionnaire_(questionnaire), settings_(settings),
      folders_(std::move(folders)), afterAttempt_(std::move(afterAttempt))
{
    auto* box = new QGroupBox(panel);
    box->setObjectName(QStringLiteral("FinishReg"));
    box->setGeometry(6, 40, 995, 648);
    MakeDragSurface(box);
    BuildTexts(box);
    infoBox_ = BuildInfoBox(box);
    BuildButtons(box);
}

void FinishPage::BuildTexts(QWidget* box)
{
    for (const FinishText& text : kFinishTexts) {
        MakeDragSurface(MakeFinishText(box, text, Qt::AlignHCenter | Qt::AlignTop));
    }
    for (const FinishText& text : kCredits) {
        MakeDragSurface(MakeFinishText(box, text, Qt::AlignHCenter | Qt::AlignTop));
    }
}

void FinishPage::BuildButtons(QWidget* box)
{
    saveAsFile_ = new QPushButton(QStringLiteral("Сохранить как файл.."), box);
    saveAsFile_->setObjectName(QStringLiteral("SaveAsFile"));
    saveAsFile_->setGeometry(8, 590, 481, 33);
    send_ = new QPushButton(QStringLiteral("Отправить через Internet"), box);
    send_->setObjectName(QStringLiteral("Send"));
    send_->setGeometry(506, 590, 481, 33);
    for (QPushButton* button : {saveAsFile_, send_}) {
        button->setFont(PixelFont(QStringLiteral("Tahoma"), 12));
        PressOnReturn(button);
    }
    // The button is the connection's context, so the lambda is dropped when the button is
    // destroyed.
    QObject::connect(send_, &QPushButton::clicked, send_, [this] { SendClick(); });
    QObject::connect(saveAsFile_, &QPushButton::clicked, saveAsFile_,
                     [this] { SaveAsFileClick(); });
}

// Send comes first and so takes the focus, though it sits to the right of Save.
QList<QWidget*> FinishPage::TabStops() const
{
    return {send_, saveAsFile_};
}

void FinishPage::ShowSummary()
{
    ShowApplicationSummary(infoBox_, state_.record);
}

void FinishPage::WriteApplicationFile()
{
    // Gathering first means the file holds the machine data and answers as they stand at this
    // moment.
    GatherApplicationRecord(state_, questionnaire_);
    const std::string text =
        EncodeApplicationText(state_.record, state_.testScore, settings_.fileKey);
    writtenFile_ = WriteInto(folders_.program, text);
    if (!writtenFile_.isEmpty()) {
        return;
    }
    // An empty own-folder setting counts as Unusable, which gives the plain write-failure message.
    const OwnFolder own =
        folders_.own.isEmpty() ? OwnFolder::Unusable : PrepareOwnFolder(folders_.own);
    if (own == OwnFolder::Ready) {
        writtenFile_ = WriteInto(folders_.own, text);
    }
    // This runs when the program folder failed and the own folder was either unusable or refused
    // the write.
    if (writtenFile_.isEmpty()) {
        ShowError(panel_->window(), WriteFailure(own, folders_.own));
    }
}

QString FinishPage::WriteInto(const QString& folder, const std::string& text) const
{
    // An empty program folder falls straight through to the player's own folder.
    if (folder.isEmpty()) {
        return {};
    }
    // The file is named after the PID inside the folder. EncipheredPath of that base gives the
    // name the writer produced, and that name becomes writtenFile_.
    const std::filesystem::path base =
        ToPath(QDir(folder).filePath(QString::fromStdU16String(state_.record.PID)));
    return tarvelin::WriteApplicationFile(base, text, settings_.fileKey)
               ? FromPath(EncipheredPath(base))
               : QString();
}

void FinishPage::PresetFileName()
{
    // The dialog is offered the enciphered name alone, without any folder.
    saveFileName_ = FromPath(EncipheredPath(std::filesystem::path(state_.record.PID)));
}

void FinishPage::SaveAsFileClick()
{
    if (writtenFile_.isEmpty()) {
        ShowError(panel_->window(), kWriteFailed);
        return;
    }
    const QString target = AskSaveFileName(panel_->window(), saveFileName_);
    if (target.isEmpty()) {
        return;
    }
    try {
        // The already written file is copied rather than written again, so the saved copy matches
        // what would be mailed. Copy failures arrive as FileCopyError, whose message is shown.
        CopyApplicationFile(ToPath(writtenFile_), ToPath(target));
    } catch (const FileCopyError& error) {
        ShowError(panel_->window(), QString::fromUtf8(error.what()));
    }
}

MailOutcome FinishPage::MailApplicationFile()
{
    // Both symbols are resolved on every attempt.
    const auto init = reinterpret_cast<TarvelinMailInitFunction>(
        ResolveModuleFunction(kMailModuleName, kMailInitSymbol));
    const auto send = reinterpret_cast<TarvelinSendMailFunction>(
        ResolveModuleFunction(kMailModuleName, kSendMailSymbol));
    // With either symbol missing, neither init, the thread nor afterAttempt_ runs, and the failure
    // names the module.
    if (init == nullptr || send == nullptr) {
        return {false, std::string(kMailModuleName) + " is missing or cannot be loaded"};
    }
    init();
    // Copies for the attempt's thread: the texts the module reads stay alive until it ends.
    const MailSettings mail = settings_.mail;
    const std::u16string pid = state_.record.PID;
    const QByteArray file = writtenFile_.toUtf8();
    const TarvelinMailSettings moduleSettings = ToModuleSettings(mail);
    TarvelinMailOutcome outcome{};
    // This is true only while RunWhileBusy's nested loop runs, so code reached from that loop can
    // tell that an attempt is under way.
    attemptRunning_ = true;
    // The lambda captures by reference. Those locals stay alive because RunWhileBusy returns only
    // after the thread has been waited for.
    RunWhileBusy(panel_->window(), [&] {
        outcome = send(&moduleSettings, pid.data(), pid.size(), file.constData());
    });
    attemptRunning_ = false;
    afterAttempt_();
    return FromModuleOutcome(outcome);
}

void FinishPage::SendClick()
{
    if (writtenFile_.isEmpty()) {
        ShowError(panel_->window(), kWriteFailed);
        return;
    }
    const MailOutcome outcome = MailApplicationFile();
    if (outcome.sent) {
        // The button is disabled and relabelled after a successful send, so the same application
        // cannot be mailed again from this page.
        send_->setEnabled(false);
        send_->setText(kSentCaption);
        // The keyboard moves on from the button it can no longer press.
        saveAsFile_->setFocus(Qt::OtherFocusReason);
        ShowNotice(panel_->window(), kSentNotice);
        return;
    }
    // On failure two boxes follow: the error with the module's detail, then the advice to mail the
    // file by hand.
    ShowError(panel_->window(), kSendFailed, QString::fromStdString(outcome.error));
    ShowNotice(panel_->window(),
               kSendAdvice + QString::fromStdString(settings_.mail.registrationAddress));
}

} // namespace tarvelin
