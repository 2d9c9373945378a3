#pragma once

#include "application/mailer.h"
#include "application/settings.h"
#include "wizard/wizardstate.h"

#include <QList>
#include <QString>
#include <functional>

class QGroupBox;
class QPushButton;
class QWidget;

namespace tarvelin {

class QuestionnairePage;

// Where the application file may go: beside the program when the player may write there, else
// into the player's own folder, which is made when missing and kept to the player alone.
struct ApplicationFileFolders
{
    QString program;
    QString own; // none when empty
};

// The finish page: the summary, writing the application file, and its two deliveries.
class FinishPage
{
public:
    // The application file goes into the first of `folders` that takes it.
    // `afterAttempt` runs when a mail attempt has ended, before its boxes show.
    FinishPage(QWidget* panel, WizardState& state, const QuestionnairePage& questionnaire,
               const Settings& settings, ApplicationFileFolders folders,
               std::function<void()> afterAttempt);

    void ShowSummary();
    // Gathers the record and writes the enciphered application file, named by the profile ID,
    // into the first folder that takes it; reports a failure in both in a box.
    void WriteApplicationFile();
    void PresetFileName();
    // The file the last writing made; empty when it failed or none was made yet. Only this
    // file is ever mailed, copied or deleted: whatever else lies there is another run's.
    const QString& WrittenFile() const { return writtenFile_; }

    void SendClick();
    void SaveAsFileClick();

    bool AttemptRunning() const { return attemptRunning_; }

    // The page's two buttons in the order Tab visits them; the first takes the focus.
    QList<QWidget*> TabStops() const;

private:
    void BuildTexts(QWidget* box);
    void BuildButtons(QWidget* box);
    MailOutcome MailApplicationFile();
    // The file written into `folder`; empty when it could not be.
    QString WriteInto(const QString& folder, const std::string& text) const;

    QWidget* panel_;
    WizardState& state_;
    const QuestionnairePage& questionnaire_;
    const Settings& settings_;
    ApplicationFileFolders folders_;
    QString writtenFile_;
    std::function<void()> afterAttempt_;
    bool attemptRunning_ = false;
    QGroupBox* infoBox_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* saveAsFile_ = nullptr;
    QString saveFileName_;
};

} // namespace tarvelin
