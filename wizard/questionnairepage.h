#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

namespace tarvelin {

class CommentMemo;
class PageFlow;
struct WizardState;

// What the player has put into the questionnaire, as it stands.
struct QuestionnaireValues
{
    QString prefix;
    QString nick;
    QString clan;
    QString pid;
    QString forumNick;
    QString alias;
    QStringList commentLines;
    QString name;
    QDate birthDate;
    QString city;
    QString email;
    QString icq;
    QString osName;
    QString osVer;
    QDate playingSince;
    QString gamerLevel;
};

// The pickers' format: the short date format with a two-digit year widened to four digits, so
// that a typed birth year cannot land in the wrong century.
QString FourDigitYearFormat(const QString& shortDateFormat);

// The contents of the questionnaire page (panel RegInfo) and its handlers. The window owns the
// panel, its chrome and the navigation pairs, and wires Next3 to Next3Click.
class QuestionnairePage
{
public:
    QuestionnairePage(QWidget* panel, WizardState& state, PageFlow& flow);

    QuestionnaireValues Values() const;

    // Run once when the window is first shown: both dates to today, the player's change unmarked.
    void ResetQuestionnaireDates();
    void AgePChange();
    // The key filter of PIDEd: ch becomes QChar(0) when the key is to be discarded.
    void PIDEdKeyPress(QChar& ch);
    void PIDEdChange();
    // The accept step: gather the record, mark the agreement, judge age and required fields.
    void Next3Click();

    // The fields in the order Tab visits them; the first takes the focus as the page shows.
    const QList<QWidget*>& TabStops() const { return tabStops_; }

private:
    void BuildStaticTexts();
    void BuildFrames();
    void BuildInputs();
    void BuildAgreement();
    void WireHandlers();
    bool RequiredTextsGiven() const;

    QWidget* panel_;
    WizardState& state_;
    PageFlow& flow_;
    QList<QWidget*> tabStops_;

    QLineEdit* prefixEd_ = nullptr;
    QLineEdit* gNickEd_ = nullptr;
    QLineEdit* clanEd_ = nullptr;
    QLineEdit* pidEd_ = nullptr;
    QLineEdit* fNickEd_ = nullptr;
    QLineEdit* aliasEd_ = nullptr;
    CommentMemo* comment_ = nullptr;
    QLineEdit* nameEd_ = nullptr;
    QDateEdit* ageP_ = nullptr;
    QLineEdit* cityEd_ = nullptr;
    QLineEdit* emailEd_ = nullptr;
    QLineEdit* icqEd_ = nullptr;
    QDateEdit* onceDateP_ = nullptr;
    QComboBox* gamerLevel_ = nullptr;
    QComboBox* osEd_ = nullptr;
    QComboBox* osVerEd_ = nullptr;
};

} // namespace tarvelin
