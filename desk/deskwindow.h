#pragma once

#include "desk/deskreading.h"
#include "desk/dialogs.h"
#include "reader/sources/imap/keychain.h"
#include "desk/source.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSettings;
class QStackedWidget;
class QThread;

namespace tarvelin {

// How a reading on the worker thread ended: its result, or what it threw.
struct DeskOutcome
{
    std::optional<DeskResult> result;
    std::exception_ptr failure;
};

// The window's title, and the name of its Start-menu entry on Windows (packaging/windows.cmake
// reads it here).
constexpr char kDeskTitle[] = "Заявки VELMORA";

// «Заявки VELMORA»: a source and a ban list, «Прочитать» on a worker thread with its progress and
// «Отмена», then the counts, the report in the browser and the CSV. `settings` keeps the last
// source; the program's own settings (key, [Inbox]) are found from `programDir`.
class DeskWindow : public QMainWindow
{
    Q_OBJECT

public:
    DeskWindow(QSettings& settings, std::filesystem::path programDir, QWidget* parent = nullptr);
    ~DeskWindow() override;

    DeskSource source() const;
    bool isReading() const { return reading_ != nullptr; }
    QString reportFile() const;

    // What the buttons do.
    void Read();
    void Cancel();
    void OpenReport();
    void SaveCsv();
    // The progress timer's handler.
    void ShowProgress();
    // Takes `files` as the source, as a drop does.
    void TakeFiles(const QStringList& files);

Q_SIGNALS:
    // A reading has ended, whole, failed or cancelled, and the window shows it.
    void readingEnded();
    // The keychain has answered: the password asked for at the start, kept or forgotten after a
    // reading.
    void keychainAnswered();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildSource();
    QWidget* BuildServerPage();
    QWidget* BuildPathPage(QLineEdit*& field, const QString& caption, FileChoice choice);
    QWidget* BuildFilesPage();
    QWidget* BuildRun();
    QWidget* BuildResult();
    void Show(const DeskSource& source);
    void Choose(QLineEdit* field, FileChoice choice, const QString& caption, const QString& filter);
    void SetReading(bool reading);
    void Finish(const DeskOutcome& outcome);
    void ShowResult(const DeskResult& result);
    void KeepPassword(const DeskSource& source);
    void LoadPassword();
    void SayKeychainUnavailable();

    QSettings& settings_;
    std::filesystem::path programDir_;
    QTemporaryDir reports_;
    std::shared_ptr<DeskProgress> progress_;
    // The reading's thread, from «Прочитать» until the window has shown how it ended.
    std::unique_ptr<QThread> reading_;
    QTimer progressTimer_;
    std::optional<DeskResult> result_;

    QComboBox* kind_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QLabel* keychainNote_ = nullptr;
    QLineEdit* maildir_ = nullptr;
    QLineEdit* mbox_ = nullptr;
    QListWidget* files_ = nullptr;
    QLineEdit* banList_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QGroupBox* resultBox_ = nullptr;
    QLabel* applications_ = nullptr;
    QLabel* withFindings_ = nullptr;
    QLabel* groups_ = nullptr;
    QLabel* bansHit_ = nullptr;
};

} // namespace tarvelin
