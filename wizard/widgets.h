#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;

namespace tarvelin {

class JpegPicture;

inline const QColor kActiveColour(197, 24, 33);
inline const QColor kGreyColour(128, 128, 128);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kNavy(0, 0, 128);
// The green of the clocks' digits, which also marks the control the keyboard stands on.
inline const QColor kLime(0, 255, 0);

// A font of the given family at a character height in pixels, as the layout is drawn.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);

void SetTextColour(QWidget* widget, const QColor& colour);

// A reading of the countdown or the test clock: the decimal number with a "0" in front when it
// has a single digit.
QString ClockDigits(std::int64_t value);

// Grows a label's rectangle just enough to hold its text, for fonts that run wider or taller than
// the layout's: a line too long for the designed rectangle gets room as its alignment would give
// it, and the ink of accents and overhangs gets room around the text without moving it.
void FitToText(QLabel* label);
// The same, for a label laid out anew in `designed`.
void FitToText(QLabel* label, const QRect& designed);

// The rectangle the layout gives a label, before fitting gave its text room.
QRect DesignedGeometry(const QLabel* label);

// For a label drawn on a box of the artwork, which its text must not leave: the designed font,
// made smaller where the text would run wider than `width`, then fitted as above.
void FitFontToWidth(QLabel* label, const QFont& designedFont, int width);

// Sets a label's text and fits the label to it.
void SetFittedText(QLabel* label, const QString& text);

// Lays a label out as an auto-sized one: its designed rectangle keeps its top left corner and
// takes the width of its text and at least the height of a line, and the label is fitted to it.
void AutoSize(QLabel* label);

// Keeps a group box's title inside the box where a font's accents rise above its ascent.
void GiveTitleRoom(QWidget* groupBox);

// A static label on a transparent background, fitted to its text; with an empty rectangle, an
// auto-sized label at the rectangle's corner.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                  const QFont& font, const QColor& colour,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// From the first key that moves the focus or presses a control on, the window of `widget` shows
// where the keyboard stands, as Windows shows its focus cues: a player who only uses the mouse,
// and types into fields, never sees a focus mark. Qt sets the same state when Tab or an arrow
// moves the focus, and styles draw their focus frames by it; it stays until the window closes.
void NoteKeyboardUse(QWidget* widget);
// Whether the window of `widget` shows keyboard cues, as Qt's Windows styles read them into their
// shortcut underline hint: always where Windows' setting to show them always is on, else once Alt
// has been pressed in that window.
bool KeyboardCuesShown(const QWidget* widget);

// A label or picture that reports a click of the left button released over it.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent);
    ~ClickableLabel() override;

    // A picture from the resources, drawn stretched over the label in place of a text. It is
    // read on the first show, so that pictures of pages not yet visited cost nothing at start.
    void setPictureResource(const QString& resource) { pictureResource_ = resource; }

    // Makes the control a stop of the tab order that Return and Space press as a click does,
    // marked while it has the focus once the keyboard is used, and a `role` named `name` to
    // assistive technology.
    void makePressable(QAccessible::Role role, const QString& name);
    bool isPressable() const { return pressRole_ != QAccessible::NoRole; }
    QAccessible::Role pressRole() const { return pressRole_; }
    // A control whose gate is closed keeps the focus and the keys, which its handler ignores as
    // it ignores a click, and reports itself unavailable.
    void setAvailable(bool available);
    bool isAvailable() const { return available_; }
    // What a screen reader says of the control after its name, current whenever read; a change
    // is announced only when `announce`.
    void setDescription(const QString& text, bool announce);
    const QString& description() const { return description_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool showsFocusMark() const;
    void paintFocusMark(QPainter& painter) const;

    QString pictureResource_;
    std::unique_ptr<JpegPicture> jpeg_;
    QPixmap picture_;
    QAccessible::Role pressRole_ = QAccessible::NoRole;
    bool available_ = true;
    QString description_;
};

// A picture from the resources, stretched over its geometry (see ClickableLabel).
ClickableLabel* MakePicture(QWidget* parent, const QString& name, const QString& resource,
                            const QRect& geometry);

// A navigation control: a label drawn over a button picture, both bound to one handler. The
// picture is the control the keyboard presses, named by the label's text.
struct NavPair
{
    ClickableLabel* label = nullptr;
    ClickableLabel* picture = nullptr;

    // Active: drawn in the active colour and available; else grey and unavailable.
    void setActive(bool active) const;
    bool isActive() const;
    void onClick(const std::function<void()>& handler) const;
};

struct NavSpec
{
    const char* labelName;
    const char* pictureName;
    const char* text;
    QRect labelGeometry;
    QRect pictureGeometry;
};

NavPair MakeNavPair(QWidget* parent, const NavSpec& layout);

// Return and Enter press a push button that has the focus, as Space does: outside a dialog Qt
// leaves them to the dialog's default button, of which the window has none. A press by key is a
// use of the keyboard (see NoteKeyboardUse).
void PressOnReturn(QAbstractButton* button);

// A mouse press of any button on a drag surface moves the window, as if its title bar had been
// grabbed. Only the surface directly under the cursor counts, so controls placed on a surface
// do not drag.
void MakeDragSurface(QWidget* widget);
bool IsDragSurface(const QWidget* widget);

// Replaces the platform move command, for tests. An empty function restores the platform's.
void SetWindowMoveHook(std::function<void(QWidget* window)> hook);

} // namespace tarvelin
