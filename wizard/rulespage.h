#pragma once

#include "wizard/widgets.h"
#include "wizard/wizardstate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvelin {

class PageFlow;
class Readout;

// The address handed to the browser for a document name: a name starting with "http://" as it
// is, any other name made absolute against the first of `roots` that holds the file, or against
// the last when none does, with '\' as a separator on every platform.
QString DocumentAddress(const QString& name, const QStringList& roots);

inline const QString kRulesDocument = QStringLiteral("html\\rules.mht");
inline const QString kGameFaqDocument = QStringLiteral("html\\faq_bf2.mht");
inline const QString kAntiCheatFaqDocument = QStringLiteral("html\\faq_pb.mht");

// The rules page: the documents in an embedded browser and the reading countdown that keeps
// Next2 closed for 180 seconds.
class RulesPage : public QObject
{
    Q_OBJECT
public:
    RulesPage(QWidget* panel, WizardState& state, PageFlow& flow, const NavPair& next2);

    // Steps of ShowRules after the panel switch.
    void EnterPage();

    // Starts the browser behind the welcome page and loads the rules document into it, so that
    // the first visit shows it at once; the browser's libraries are linked on a worker thread
    // first. `warmed` runs when the browser stands. Nothing is done once the browser exists.
    void WarmBrowser(std::function<void()> warmed);

    void LinkRulesClick();
    void LinkBF2Click();
    void LinkPBClick();
    void CountdownTick();

    // What a screen reader reads of the countdown at `seconds` left.
    static QString CountdownSentence(std::int64_t seconds);
    // What the closed Next2, where the keyboard stands, says of the time left after its name;
    // nothing once the gate is open, when its change to available is what a reader speaks.
    static QString GateSentence(std::int64_t seconds);

    // Created when warming or on the first navigation, so that start-up does not pay for it.
    QWidget* browser() const { return browser_; }

    // The controls of the page between the window's own, in the order Tab visits them.
    QList<QWidget*> TabStops() const;

private:
    void Navigate(const QString& documentName);
    void ShowCountdownDigits(std::int64_t seconds);
    void ShowStatus(const QString& text);

    QWidget* panel_;
    WizardState& state_;
    PageFlow& flow_;
    NavPair next2_;
    QWidget* browser_ = nullptr;
    QList<QWidget*> linkPictures_;
    bool rulesPreloaded_ = false;
    Readout* countdown_;
    QLabel* timeStatus_;
    QLabel* timerMin_;
    QLabel* divider_;
    QLabel* timerSec_;
};

} // namespace tarvelin
