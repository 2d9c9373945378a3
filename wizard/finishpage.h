#pragma once

#include "application/mailer.h"
#include "application/settings.h"
#include "wizard/wizardstate.h"

#include <QString>
#include <QStringList>
#include <functional>

class QGroupBox;
class QPushButton;
class QWidget;

namespace tarvelin {

class QuestionnairePage;

// The finish page: the summary, writing the application file, and its two deliveries.
class FinishPage
{
public:
    // The application file goes into the first of `applicationFileFolders` that takes it.
    // `afterAttempt` runs when a mail attempt has ended, before its boxes show.
    FinishPage(QWidget* panel, WizardState& state, const QuestionnairePage& questionnaire,
               const Settings& settings, QStringList applicationFileFolders,
               std::function<void()> afterAttempt);

    void ShowSummary();
    // Gathers the record and writes the enciphered application file, named by the profile ID,
    // into the first folder that takes it (made, only the player's own, when missing); reports
    // a failure in both in a box.
    void WriteApplicationFile();
    void PresetFileName();
    // The file the last writing made; empty when it failed or none was made yet. Only this
    // file is ever mailed, copied or deleted: whatever else lies there is another run's.
    const QString& WrittenFile() const { return writtenFile_; }

    void SendClick();
    void SaveAsFileClick();

    bool AttemptRunning() const { return attemptRunning_; }

private:
    void BuildTexts(QWidget* box);
    void BuildButtons(QWidget* box);
    MailOutcome MailApplicationFile();

    QWidget* panel_;
    WizardState& state_;
    const QuestionnairePage& questionnaire_;
    const Settings& settings_;
    QStringList applicationFileFolders_;
    QString writtenFile_;
    std::function<void()> afterAttempt_;
    bool attemptRunning_ = false;
    QGroupBox* infoBox_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* saveAsFile_ = nullptr;
    QString saveFileName_;
};

} // namespace tarvelin
