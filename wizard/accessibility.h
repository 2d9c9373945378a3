#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace tarvelin {

// Makes the wizard's own controls known to screen readers (AT-SPI, UI Automation): picture
// controls as buttons and links, readouts of time as one text each, and widgets given a role
// with SetAccessibleRole. Installed once, before the window is built.
void InstallAccessibleInterfaces();

// Gives a widget the role it plays for assistive technology where its class says another; set
// before the widget is shown.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

// Makes a panel of the window a page named `name` for assistive technology. A hidden page has no
// contents there, so that the browser warmed behind another page is out of a screen reader's
// reach; a caption drawn over a picture control is read as the control's name, not again beside
// it.
void MakeAccessiblePage(QWidget* panel, const QString& name);

// A caption as a screen reader reads it: without the "*" that marks a required field.
QString WithoutRequiredMark(const QString& caption);

// How a reading of the countdown or the test clock is spoken: minutes, a colon and two digits of
// seconds, as "2:58".
QString SpokenClock(std::int64_t seconds);

// A screen reader is told of a readout's change at most this often, in seconds of its clock.
inline constexpr std::int64_t kAnnouncementSeconds = 30;

// Whether the reading at `seconds` is one a screen reader is told of.
bool IsAnnouncedReading(std::int64_t seconds);

// Labels that read as one sentence, such as a caption and the digits of a clock. They are its
// children and are drawn as they are; assistive technology meets one text, not the pieces.
class Readout : public QWidget
{
    Q_OBJECT
public:
    Readout(QWidget* parent, const QString& name, const QRect& geometry);

    const QString& spokenText() const { return spokenText_; }
    // The text is current whenever it is read; a change is announced only when `announce`.
    void setSpokenText(const QString& text, bool announce);

signals:
    // Assistive technology has been told of the text.
    void announced(const QString& text);

private:
    QString spokenText_;
};

} // namespace tarvelin
