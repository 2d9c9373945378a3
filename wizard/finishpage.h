#pragma once

#include "application/settings.h"
#include "wizard/wizardstate.h"

#include <QString>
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
    // `afterAttempt` runs when a mail attempt has ended, before its boxes show.
    FinishPage(QWidget* panel, WizardState& state, const QuestionnairePage& questionnaire,
               const Settings& settings, std::function<QString()> applicationFilePath,
               std::function<void()> afterAttempt);

    void ShowSummary();
    // Gathers the record and writes the enciphered application file; reports a failure in a box.
    void WriteApplicationFile();
    void PresetFileName();

    void SendClick();
    void SaveAsFileClick();

    bool AttemptRunning() const { return attemptRunning_; }

private:
    void BuildTexts(QWidget* box);
    void BuildButtons(QWidget* box);
    bool MailApplicationFile();

    QWidget* panel_;
    WizardState& state_;
    const QuestionnairePage& questionnaire_;
    const Settings& settings_;
    std::function<QString()> applicationFilePath_;
    std::function<void()> afterAttempt_;
    bool attemptRunning_ = false;
    QGroupBox* infoBox_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* saveAsFile_ = nullptr;
    QString saveFileName_;
};

} // namespace tarvelin
