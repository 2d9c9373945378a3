/*
 * Drives the wizard's window with real pointer and keyboard input, every position given relative
 * to the window's `origin_` and moved onto the screen before it reaches XDesktop. click() and
 * paste() just wait a fixed 300 ms after their input. turn() instead compares the page area before
 * and after the click and waits until the change has been drawn and holds still. reachFinish()
 * chains the steps: Next, the questionnaire, Next, the test, Next. It stops at the first step that
 * fails. RunToEnd runs a helper program to its end with extra environment entries.
 */
#include "walk.h"

#include "xdesktop.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace tarvelin {

namespace {

// The recruit test's right answers, question by question.
const QString kAnswerKey = QStringLiteral("BCCDAABCABCBBADDACCC");
// Indexed by an answer letter minus 'A', so the key may hold only A to D. For example, 'C' gives
// index 2, the point (716, 480).
constexpr QPoint kAnswers[] = {{292, 480}, {292, 584}, {716, 480}, {716, 584}};
constexpr QPoint kNick(330, 130);
constexpr QPoint kPid(330, 186);
constexpr QPoint kName(748, 130);
constexpr QPoint kCity(748, 210);
constexpr QPoint kBirthYear(590, 170);
// The page itself, above the bottom row and its clocks: what turning a page or a question of the
// test changes.
constexpr QRect kPageArea(36, 50, 940, 620);
// Wine on a busy machine can take seconds to act on a click and draw its result.
constexpr int kStepTimeoutMs = 30000;
constexpr int kDrawnStillMs = 300;

} // namespace

bool RunToEnd(const QString& program, const QStringList& arguments, const QStringList& environment,
              QString* output)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment) {
        // Each entry is split at its first '=': "DISPLAY=" sets DISPLAY to an empty value, and
        // "A=b=c" sets A to "b=c".
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    process.setProcessEnvironment(variables);
    // Merged channels let readAll() return stdout and stderr together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(180000);
    const QString text = QString::fromUtf8(process.readAll());
    if (output != nullptr) {
        *output = text;
    }
    const bool succeeded =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A caller that asked for the output gets no warning and judges the text itself.
    if (!succeeded && output == nullptr) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 qPrintable(text));
    }
    return succeeded;
}

WindowWalk::WindowWalk(XDesktop& desktop, QPoint origin, QString shotPrefix)
    : desktop_(desktop), origin_(origin), shotPrefix_(std::move(shotPrefix))
{}

bool WindowWalk::click(QPoint point)
{
    if (!XDesktop::click(origin_ + point)) {
        return false;
    }
    QTest::qWait(300);
    return true;
}

bool WindowWalk::turn(QPoint point)
{
    // Moved onto the screen: with origin (100, 50), the area grabbed is (136, 100) to (1075, 719).
    const QRect page = kPageArea.translated(origin_);
    const QImage before = desktop_.grab(page);
    if (!XDesktop::click(origin_ + point)) {
        return false;
    }
    // Fails when nothing in the page area changes within 30 s, or when the drawing never holds
    // still for 300 ms.
    if (!desktop_.waitForChangeDrawn(page, before, kStepTimeoutMs, kDrawnStillMs)) {
        qWarning("WindowWalk: the click at (%d, %d) did not turn the page", point.x(), point.y());
        keepScreenshot(QStringLiteral("not-turned"));
        return false;
    }
    return true;
}

bool WindowWalk::type(QPoint field, const QString& text)
{
    // Nothing is typed when the click fails.
    return click(field) && XDesktop::type(text);
}

bool WindowWalk::paste(QPoint field, const QString& text)
{
    if (!click(field) || !XDesktop::paste(text)) {
        return false;
    }
    QTest::qWait(300);
    return true;
}

bool WindowWalk::fillQuestionnaire(const Player& player, Entry names)
{
    if (!type(kNick, player.nick) || !type(kPid, player.pid)) {
        return false;
    }
    // The nick and pid are always typed; only the name and city follow `names`.
    for (const auto& [field, text] : {std::pair{kName, player.name}, {kCity, player.city}}) {
        if (!(names == Entry::Pasted ? paste(field, text) : type(field, text))) {
            return false;
        }
    }
    if (!click(kBirthYear)) {
        return false;
    }
    // Twenty Down presses in the birth-year field opened by the click above.
    for (int year = 0; year < 20; ++year) {
        if (!XDesktop::pressKey("Down")) {
            return false;
        }
    }
    return true;
}

bool WindowWalk::passTest()
{
    if (!turn(road::kBeginTest)) {
        return false;
    }
    for (const QChar answer : kAnswerKey) {
        if (!turn(kAnswers[answer.unicode() - u'A'])) {
            return false;
        }
    }
    return true;
}

bool WindowWalk::reachFinish(const Player& player, Entry names)
{
    // Each step starts only after the one before it has succeeded, so the screenshots show the
    // pages that were actually reached.
    if (!turn(road::kNext) || !fillQuestionnaire(player, names)) {
        return false;
    }
    keepScreenshot(QStringLiteral("3-questionnaire"));
    if (!turn(road::kNext) || !passTest()) {
        return false;
    }
    keepScreenshot(QStringLiteral("4-test"));
    return turn(road::kNext);
}

void WindowWalk::keepScreenshot(const QString& name)
{
    desktop_.keepScreenshot(QRect(origin_, road::kWindowSize), shotPrefix_ + name);
}

} // namespace tarvelin
