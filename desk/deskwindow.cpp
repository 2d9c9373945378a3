/*
 * Builds the reading window: a source choice whose index selects one stacked page per source kind,
 * a ban list field, read and cancel buttons with a progress bar, and a result box. Read validates
 * and saves the chosen source, then runs ReadSource on a QThread with a fresh shared DeskProgress.
 * A 100 ms timer polls that progress on the window's thread, and the thread's outcome returns as a
 * queued call to Finish. Finish shows counts or the failure and emits readingEnded. Each keychain
 * answer callback emits keychainAnswered. Dropped or added .bf2 files switch the source to files.
 */
#include "desk/deskwindow.h"

#include "desk/dialogs.h"
#include "desk/failure.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace tarvelin {

namespace {

// The reading thread only updates atomics; the window polls them at this interval, so the bar
// changes at most ten times a second.
constexpr int kProgressEveryMs = 100;

// The sources in the order the choice lists them, as SourceKind counts them.
const char* const kKindTexts[] = {"Почтовый ящик на сервере", "Папка Maildir", "Файл mbox",
                                  "Файлы .bf2"};

// The caption of `field`: its letter takes the focus there, and a screen reader names the field
// by it.
QLabel* Caption(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setBuddy(field);
    // For example, "&Сервер:" becomes the accessible name "Сервер": the mnemonic ampersand is
    // removed and the trailing colon chopped.
    QString name = text;
    name.remove('&');
    if (name.endsWith(':')) {
        name.chop(1);
    }
    field->setAccessibleName(name);
    return label;
}

// A button that Return presses when it has the focus, as Space does.
QPushButton* Button(const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(true);
    return button;
}

QLineEdit* Field(const char* name)
{
    auto* field = new QLineEdit;
    field->setObjectName(QLatin1String(name));
    return field;
}

QLabel* Count(const char* name)
{
    auto* count = new QLabel;
    count->setObjectName(QLatin1String(name));
    // The counts can be selected and copied but not edited.
    count->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return count;
}

// Keeps only local files whose names end in .bf2, in any letter case; anything else in the drag is
// ignored. An empty result makes the window refuse the drag.
QStringList ApplicationFiles(const QMimeData& data)
{
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile() &&
            url.toLocalFile().endsWith(QLatin1String(".bf2"), Qt::CaseInsensitive)) {
            files << url.toLocalFile();
        }
    }
    return files;
}

// Runs on the reading thread and lets no exception escape it. The outcome holds either the result
// with a null failure, or no result with the captured exception.
DeskOutcome ReadOffThread(const ReaderCommand& command, const QString& password,
                          const std::filesystem::path& programDir,
                          const std::shared_ptr<DeskProgress>& progress, const QString& report)
{
    try {
        return {ReadSource(command, password, programDir, *progress, report), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

// Widgets must exist before Show fills them, and LoadPassword reads source(), so it must come
// after Show.
DeskWindow::DeskWindow(QSettings& settings, std::filesystem::path programDir, QWidget* parent)
    : QMainWindow(parent), settings_(settings), programDir_(std::move(programDir))
{
    setWindowTitle(QString::fromUtf8(kDeskTitle));
    setObjectName(QStringLiteral("DeskWindow"));
    setAcceptDrops(true);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildSource());
    layout->addWidget(BuildRun());
    layout->addWidget(BuildResult());
    layout->addStretch();
    setCentralWidget(central);
    progressTimer_.setInterval(kProgressEveryMs);
    connect(&progressTimer_, &QTimer::timeout, this, &DeskWindow::ShowProgress);
    Show(LoadSource(settings_));
    SetReading(false);
    LoadPassword();
}

// Cancel, then wait: the thread captures this and queues Finish to it, so it must end before the
// window does. It stops only at its next Found or Fetched check.
DeskWindow::~DeskWindow()
{
    if (progress_) {
        progress_->Cancel();
    }
    if (reading_) {
        reading_->wait();
    }
}

QWidget* DeskWindow::BuildSource()
{
    auto* box = new QGroupBox(QStringLiteral("Откуда читать"));
    auto* form = new QFormLayout(box);
    kind_ = new QComboBox;
    kind_->setObjectName(QStringLiteral("sourceKind"));
    for (const char* text : kKindTexts) {
        kind_->addItem(QString::fromUtf8(text));
    }
    form->addRow(Caption(QStringLiteral("&Источник:"), kind_), kind_);
    pages_ = new QStackedWidget;
    // Pages are added in SourceKind order, so the combo index, the page index and the SourceKind
    // cast in Show and source() all agree.
    pages_->addWidget(BuildServerPage());
    pages_->addWidget(
        BuildPathPage(maildir_, QStringLiteral("Папка &Maildir:"), FileChoice::Folder));
    pages_->addWidget(BuildPathPage(mbox_, QStringLiteral("Файл &mbox:"), FileChoice::OpenFile));
    pages_->addWidget(BuildFilesPage());
    connect(kind_, &QComboBox::currentIndexChanged, pages_, &QStackedWidget::setCurrentIndex);
    form->addRow(pages_);
    auto* banRow = new QHBoxLayout;
    banList_ = Field("banList");
    banList_->setPlaceholderText(QStringLiteral("не задан"));
    auto* chooseBans = Button(QStringLiteral("Выбрать…"), "chooseBanList");
    chooseBans->setAccessibleName(QStringLiteral("Выбрать список банов"));
    connect(chooseBans, &QPushButton::clicked, this, [this] {
        Choose(banList_, FileChoice::OpenFile, QStringLiteral("Список банов"),
               QStringLiteral("Текст (*.txt);;Все файлы (*)"));
    });
    banRow->addWidget(banList_);
    banRow->addWidget(chooseBans);
    form->addRow(Caption(QStringLiteral("Список &банов:"), banList_), banRow);
    return box;
}

QWidget* DeskWindow::BuildServerPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    server_ = Field("server");
    server_->setPlaceholderText(QStringLiteral("mail.velmora.example"));
    folder_ = Field("folder");
    user_ = Field("user");
    password_ = Field("password");
    // Hides the typed password on screen.
    password_->setEchoMode(QLineEdit::Password);
    remember_ = new QCheckBox(QStringLiteral("Запомнить пароль"));
    remember_->setObjectName(QStringLiteral("rememberPassword"));
    keychainNote_ = new QLabel(QStringLiteral(
        "Хранилище паролей в системе недоступно: пароль нужно вводить при каждом чтении."));
    keychainNote_->setObjectName(QStringLiteral("keychainNote"));
    keychainNote_->setWordWrap(true);
    // Hidden until a keychain answer reports the store unavailable.
    keychainNote_->hide();
    form->addRow(Caption(QStringLiteral("&Сервер:"), server_), server_);
    form->addRow(Caption(QStringLiteral("&Папка:"), folder_), folder_);
    form->addRow(Caption(QStringLiteral("П&ользователь:"), user_), user_);
    form->addRow(Caption(QStringLiteral("Па&роль:"), password_), password_);
    form->addRow(remember_);
    form->addRow(keychainNote_);
    // Return in any server field starts a reading, as the Read button does.
    for (QLineEdit* field : {server_, folder_, user_, password_}) {
        connect(field, &QLineEdit::returnPressed, this, &DeskWindow::Read);
    }
    return page;
}

// field is a reference to a member pointer, so the same builder fills either maildir_ or mbox_.
// The object names follow the choice.
QWidget* DeskWindow::BuildPathPage(QLineEdit*& field, const QString& caption, FileChoice choice)
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    field = Field(choice == FileChoice::Folder ? "maildir" : "mbox");
    auto* choose = Button(QStringLiteral("Выбрать…"),
                          choice == FileChoice::Folder ? "chooseMaildir" : "chooseMbox");
    QLabel* label = Caption(caption, field);
    choose->setAccessibleName(QStringLiteral("Выбрать: ") + field->accessibleName());
    QLineEdit* target = field;
    connect(choose, &QPushButton::clicked, this,
            [this, target, choice, name = field->accessibleName()] {
                Choose(target, choice, name,
                       choice == FileChoice::Folder ? QString() : QStringLiteral("mbox (*)"));
            });
    connect(field, &QLineEdit::returnPressed, this, &DeskWindow::Read);
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(choose);
    form->addRow(label, row);
    return page;
}

QWidget* DeskWindow::BuildFilesPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    files_ = new QListWidget;
    files_->setObjectName(QStringLiteral("files"));
    auto* add = Button(QStringLiteral("Добавить…"), "addFiles");
    add->setAccessibleName(QStringLiteral("Добавить файлы .bf2"));
    auto* clear = Button(QStringLiteral("Очистить"), "clearFiles");
    clear->setAccessibleName(QStringLiteral("Очистить список файлов"));
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList chosen = AskForFiles(this, {FileChoice::OpenFiles,
                                                      QStringLiteral("Файлы .bf2"),
                                                      QStringLiteral("Файлы заявок (*.bf2)"),
                                                      {}});
        if (!chosen.isEmpty()) {
            // Appends to whatever files are listed, even when another source kind is shown.
            // TakeFiles drops duplicates and switches the kind to files.
            TakeFiles(source().files + chosen);
        }
    });
    connect(clear, &QPushButton::clicked, files_, &QListWidget::clear);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(clear);
    buttons->addStretch();
    form->addRow(Caption(QStringLiteral("&Файлы .bf2 (их можно перетащить в окно):"), files_),
                 files_);
    form->addRow(buttons);
    return page;
}

QWidget* DeskWindow::BuildRun()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    read_ = Button(QStringLiteral("Прочитать"), "read");
    cancel_ = Button(QStringLiteral("Отмена"), "cancel");
    connect(read_, &QPushButton::clicked, this, &DeskWindow::Read);
    connect(cancel_, &QPushButton::clicked, this, &DeskWindow::Cancel);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setAccessibleName(QStringLiteral("Ход чтения"));
    bar_->setTextVisible(true);
    row->addWidget(read_);
    row->addWidget(cancel_);
    // Stretch factor 1 gives the bar all the spare width of the row.
    row->addWidget(bar_, 1);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    layout->addLayout(row);
    layout->addWidget(status_);
    return box;
}

QWidget* DeskWindow::BuildResult()
{
    resultBox_ = new QGroupBox(QStringLiteral("Итог"));
    resultBox_->setObjectName(QStringLiteral("result"));
    auto* layout = new QVBoxLayout(resultBox_);
    auto* form = new QFormLayout;
    applications_ = Count("applications");
    withFindings_ = Count("withFindings");
    groups_ = Count("duplicateGroups");
    bansHit_ = Count("bansHit");
    // A count is read by its number, labelled by its caption: named by the caption, it would
    // hide the number from a screen reader.
    form->addRow(QStringLiteral("Заявок:"), applications_);
    form->addRow(QStringLiteral("С замечаниями:"), withFindings_);
    form->addRow(QStringLiteral("Групп повторов:"), groups_);
    form->addRow(QStringLiteral("Совпадений со списком банов:"), bansHit_);
    auto* buttons = new QHBoxLayout;
    auto* open = Button(QStringLiteral("Открыть отчёт"), "openReport");
    auto* save = Button(QStringLiteral("Сохранить CSV…"), "saveCsv");
    connect(open, &QPushButton::clicked, this, &DeskWindow::OpenReport);
    connect(save, &QPushButton::clicked, this, &DeskWindow::SaveCsv);
    buttons->addWidget(open);
    buttons->addWidget(save);
    buttons->addStretch();
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Disabled until a reading succeeds. Read disables it again at each start.
    resultBox_->setEnabled(false);
    return resultBox_;
}

// Both the combo and the stack are set, so the page matches even when the combo index does not
// change and emits no signal. The password is not part of a source and is left alone.
void DeskWindow::Show(const DeskSource& source)
{
    kind_->setCurrentIndex(static_cast<int>(source.kind));
    pages_->setCurrentIndex(static_cast<int>(source.kind));
    server_->setText(source.server);
    folder_->setText(source.folder);
    user_->setText(source.user);
    remember_->setChecked(source.rememberPassword);
    maildir_->setText(source.maildir);
    mbox_->setText(source.mbox);
    files_->clear();
    files_->addItems(source.files);
    banList_->setText(source.banList);
}

DeskSource DeskWindow::source() const
{
    QStringList files;
    for (int row = 0; row < files_->count(); ++row) {
        files << files_->item(row)->text();
    }
    // Text fields are trimmed; the file paths are taken as listed.
    return {static_cast<SourceKind>(kind_->currentIndex()),
            server_->text().trimmed(),
            folder_->text().trimmed(),
            user_->text().trimmed(),
            maildir_->text().trimmed(),
            mbox_->text().trimmed(),
            files,
            banList_->text().trimmed(),
            remember_->isChecked()};
}

// The same path for every reading, so each report overwrites the last.
QString DeskWindow::reportFile() const
{
    return reports_.filePath(QStringLiteral("report.html"));
}

// The field's current text is the dialog's starting point. A cancelled dialog leaves the field
// unchanged, and only the first chosen path is used.
void DeskWindow::Choose(QLineEdit* field, FileChoice choice, const QString& caption,
                        const QString& filter)
{
    const QStringList chosen = AskForFiles(this, {choice, caption, filter, field->text()});
    if (!chosen.isEmpty()) {
        field->setText(chosen.front());
    }
}

// Keeps every other field as shown and only replaces the list. removeDuplicates keeps the first
// occurrence of each path.
void DeskWindow::TakeFiles(const QStringList& files)
{
    DeskSource taken = source();
    taken.kind = SourceKind::Files;
    taken.files = files;
    taken.files.removeDuplicates();
    Show(taken);
}

void DeskWindow::Read()
{
    // Guards against a second thread while one runs.
    if (isReading()) {
        return;
    }
    const DeskSource chosen = source();
    if (const std::optional<QString> problem = SourceProblem(chosen)) {
        ShowError(this, *problem);
        return;
    }
    if (!reports_.isValid()) {
        ShowError(this, QStringLiteral("Не удаётся создать временную папку для отчёта: ") +
                            reports_.errorString());
        return;
    }
    // The source is saved and synced before reading, so it is kept even if the reading fails.
    SaveSource(settings_, chosen);
    settings_.sync();
    // Each reading gets its own progress object, shared with its thread, so cancelling only ever
    // affects the current reading.
    progress_ = std::make_shared<DeskProgress>();
    result_.reset();
    resultBox_->setEnabled(false);
    SetReading(true);
    // Shows the starting figures at once rather than after the first timer tick.
    ShowProgress();
    // The outcome comes back as a queued call, which the window's thread runs; one still queued
    // when the window goes is dropped with it.
    reading_.reset(QThread::create([this, command = CommandFor(chosen),
                                    password = password_->text(), programDir = programDir_,
                                    progress = progress_, report = reportFile()] {
        // The thread works on copies made when Read ran, including the password, and never touches
        // widgets.
        DeskOutcome outcome = ReadOffThread(command, password, programDir, progress, report);
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { Finish(outcome); }, Qt::QueuedConnection);
    }));
    reading_->start();
}

// Only raises the flag; the thread throws at its next check, and Finish reports the cancel.
// Disabling the button stops repeated presses.
void DeskWindow::Cancel()
{
    if (progress_ && isReading()) {
        progress_->Cancel();
        cancel_->setEnabled(false);
        status_->setText(QStringLiteral("Чтение останавливается…"));
    }
}

// While reading, only the cancel button stays usable.
void DeskWindow::SetReading(bool reading)
{
    read_->setEnabled(!reading);
    cancel_->setEnabled(reading);
    pages_->setEnabled(!reading);
    kind_->setEnabled(!reading);
    banList_->setEnabled(!reading);
    if (reading) {
        progressTimer_.start();
        cancel_->setFocus();
    } else {
        progressTimer_.stop();
        // A 0..1 range at 0 shows an empty bar; the 0..0 range set while reading is Qt's busy
        // indicator.
        bar_->setRange(0, 1);
        bar_->setValue(0);
        bar_->setFormat(QString());
    }
}

void DeskWindow::ShowProgress()
{
    if (!progress_) {
        return;
    }
    const DeskProgress::Figures figures = progress_->figures();
    const QString text = DeskProgress::Text(figures);
    // For example, 12 fetched of 40 gives range 0..40 at 12. Once all 40 are fetched, or none are
    // known, the range is 0..0, a busy bar labelled with the applications found.
    const bool fetching = figures.toFetch > 0 && figures.fetched < figures.toFetch;
    // While applications come, their number is unknown beforehand: the bar runs without an end.
    bar_->setRange(0, fetching ? int(figures.toFetch) : 0);
    bar_->setValue(fetching ? int(figures.fetched) : 0);
    bar_->setFormat(text);
    status_->setText(text);
}

void DeskWindow::Finish(const DeskOutcome& outcome)
{
    // The queued call can arrive before the thread function has returned, so Finish waits for it
    // before dropping it.
    reading_->wait();
    reading_.reset();
    // One last poll shows the final figures before SetReading stops the timer.
    ShowProgress();
    SetReading(false);
    read_->setFocus();
    if (outcome.result) {
        ShowResult(*outcome.result);
        // The password is only stored or removed after it has read successfully.
        KeepPassword(source());
    } else {
        try {
            // Rethrows so a cancel can be told apart from a real failure; only failures open the
            // error dialog.
            std::rethrow_exception(outcome.failure);
        } catch (const ReadingCancelled&) {
            status_->setText(QStringLiteral("Чтение отменено."));
        } catch (...) {
            status_->setText(QStringLiteral("Чтение не удалось."));
            const FailureText failure = DescribeFailure(outcome.failure);
            ShowError(this, failure.text, failure.detail);
        }
    }
    // Emitted on success, cancel and failure alike.
    Q_EMIT readingEnded();
}

void DeskWindow::ShowResult(const DeskResult& result)
{
    result_ = result;
    const ReportCounts& counts = result.counts;
    applications_->setText(QString::number(counts.applications));
    withFindings_->setText(QString::number(counts.withFindings));
    groups_->setText(QString::number(counts.groups));
    // An empty ban list field shows a note instead of a count. The field was disabled during the
    // reading, so it still names the list used.
    bansHit_->setText(source().banList.isEmpty() ? QStringLiteral("список банов не задан")
                                                 : QString::number(counts.banned));
    resultBox_->setEnabled(true);
    status_->setText(QStringLiteral("Прочитано. Отчёт открыт в браузере."));
    OpenReport();
}

void DeskWindow::OpenReport()
{
    // result_ is cleared at each Read, so the buttons do nothing until a reading has finished.
    if (result_) {
        OpenInDefaultProgram(reportFile());
    }
}

void DeskWindow::SaveCsv()
{
    if (!result_) {
        return;
    }
    const QStringList chosen =
        AskForFiles(this, {FileChoice::SaveFile, QStringLiteral("Сохранить CSV"),
                           QStringLiteral("CSV (*.csv)"), QStringLiteral("заявки.csv")});
    if (chosen.isEmpty()) {
        return;
    }
    QSaveFile file(chosen.front());
    const QByteArray bytes = CsvFileBytes(result_->csv);
    // QSaveFile writes to a temporary file and only replaces the target on commit. A failed or
    // short write leaves any existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowError(this, QStringLiteral("Не удаётся сохранить CSV в «%1»: %2")
                            .arg(chosen.front(), file.errorString()));
        return;
    }
    status_->setText(QStringLiteral("CSV сохранён: ") + chosen.front());
}

void DeskWindow::KeepPassword(const DeskSource& source)
{
    // Only a server source has a password to keep.
    if (source.kind != SourceKind::Server) {
        return;
    }
    const auto answered = [this](KeychainAnswer answer) {
        if (answer == KeychainAnswer::Unavailable) {
            SayKeychainUnavailable();
        }
        Q_EMIT keychainAnswered();
    };
    if (!source.rememberPassword) {
        // An unticked box deletes any stored password. A ticked box with an empty field does
        // nothing, so no keychainAnswered is emitted in that case.
        DeletePassword(PasswordKey(source), this,
                       [this](KeychainAnswer) { Q_EMIT keychainAnswered(); });
    } else if (!password_->text().isEmpty()) {
        WritePassword(PasswordKey(source), password_->text(), this, answered);
    }
}

// Asks the keychain for the password of the source shown at start-up; the answer comes later.
void DeskWindow::LoadPassword()
{
    const DeskSource shown = source();
    ReadPassword(
        PasswordKey(shown), this,
        [this, remember = shown.rememberPassword](KeychainAnswer answer, const QString& password) {
            if (answer == KeychainAnswer::Unavailable) {
                SayKeychainUnavailable();
            } else if (answer == KeychainAnswer::Done && remember && password_->text().isEmpty()) {
                password_->setText(password);
            }
            Q_EMIT keychainAnswered();
        });
}

void DeskWindow::SayKeychainUnavailable()
{
    // With the box unticked, later successful readings take the delete path instead of trying to
    // write.
    remember_->setChecked(false);
    remember_->setEnabled(false);
    keychainNote_->show();
}

void DeskWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags are refused while reading, as drops are.
    if (!isReading() && !ApplicationFiles(*event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DeskWindow::dropEvent(QDropEvent* event)
{
    const QStringList dropped = ApplicationFiles(*event->mimeData());
    if (!isReading() && !dropped.isEmpty()) {
        // Dropped files join the list only if the source is already files; otherwise they replace
        // whatever list was kept.
        TakeFiles((source().kind == SourceKind::Files ? source().files : QStringList()) + dropped);
        event->acceptProposedAction();
    }
}

void DeskWindow::closeEvent(QCloseEvent* event)
{
    // Only asks the reading to stop; the destructor waits for the thread.
    Cancel();
    QMainWindow::closeEvent(event);
}

} // namespace tarvelin
