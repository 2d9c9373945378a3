#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tarvelin {

class XDesktop;

// Runs a program to its end; whether it succeeded. Without `output`, a failure is reported with
// what the program printed.
bool RunToEnd(const QString& program, const QStringList& arguments,
              const QStringList& environment = {}, QString* output = nullptr);

// Where the wizard's controls stand in its window at 96 DPI, for a player's pointer.
namespace road {
constexpr QSize kWindowSize(1010, 743);
// The reading time with room for a slow start.
constexpr int kReadingTimeMs = 200000;
constexpr QPoint kBegin(930, 713);
// "Далее", on every page that has it; the greyed picture stands there while the rules are read.
constexpr QPoint kNext(938, 713);
constexpr QRect kNextPicture(872, 696, 130, 41);
constexpr QPoint kBeginTest(504, 592);
constexpr QPoint kSend(752, 646);
} // namespace road

// A player of the walks: what goes into the questionnaire's required fields.
struct Player
{
    QString nick;
    QString pid;
    QString name;
    QString city;
};

// How letters reach a field: typed keys, or pasted where the window's keyboard layout would turn
// typed Cyrillic into other letters (Wine).
enum class Entry { Typed, Pasted };

// The wizard's window walked by real pointer and keyboard input through the X server. Each step
// says whether its input reached the X server, so that a test ends at the first that failed.
class WindowWalk
{
public:
    // `origin` is where the window stands on the screen; screenshots are named `shotPrefix`
    // followed by their step's name.
    WindowWalk(XDesktop& desktop, QPoint origin, QString shotPrefix);

    [[nodiscard]] bool click(QPoint point);
    // A click that turns the page or the test's question, and what it turned to drawn; a click
    // that turns nothing is reported, with a screenshot.
    [[nodiscard]] bool turn(QPoint point);
    [[nodiscard]] bool type(QPoint field, const QString& text);
    [[nodiscard]] bool paste(QPoint field, const QString& text);
    // The questionnaire's required fields and a birth date twenty years back.
    [[nodiscard]] bool fillQuestionnaire(const Player& player, Entry names);
    // "Начать тест!" and every answer right.
    [[nodiscard]] bool passTest();
    // From the rules page, its reading time over, to the finish page: the questionnaire filled,
    // the test passed, with a screenshot of each.
    [[nodiscard]] bool reachFinish(const Player& player, Entry names);
    // A screenshot of the window for a person to look at, when TARVELIN_SCREENSHOT_DIR names a
    // folder.
    void keepScreenshot(const QString& name);

private:
    XDesktop& desktop_;
    QPoint origin_;
    QString shotPrefix_;
};

} // namespace tarvelin
