#include "wizard/widgets.h"

#include "wizard/jpegpicture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleOptionGroupBox>
#include <QWindow>
#include <algorithm>

namespace tarvelin {

namespace {

constexpr const char* kDragSurfaceProperty = "tarvelinDragSurface";

std::function<void(QWidget*)>& WindowMoveHook()
{
    static std::function<void(QWidget*)> hook;
    return hook;
}

void StartWindowMove(QWidget* window)
{
    if (WindowMoveHook()) {
        WindowMoveHook()(window);
        return;
    }
    if (QWindow* handle = window->windowHandle()) {
        handle->startSystemMove();
    }
}

class DragFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        auto* press = static_cast<QMouseEvent*>(event);
        QWidget* window = widget->window();
        QWidget* under = window->childAt(window->mapFromGlobal(press->globalPosition().toPoint()));
        if (under != widget) {
            return false;
        }
        StartWindowMove(window);
        return true;
    }
};

// Return, keypad Enter or Space without a modifier: the keys that press a button.
bool IsPressKey(const QKeyEvent& key)
{
    const bool pressKey =
        key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
    return pressKey && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Presses a push button on Return and Enter, and notes each key that presses it.
class PressKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!IsPressKey(*key)) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        NoteKeyboardUse(button);
        // Space is the button's own.
        if (key->key() == Qt::Key_Space) {
            return false;
        }
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

DragFilter* SharedDragFilter()
{
    static auto* filter = new DragFilter;
    return filter;
}

// The family the system draws for one the layout names: the same but for Windows' bitmap fonts.
QString DrawableFamily(const QString& family)
{
#if defined(Q_OS_WIN)
    // Windows' "MS Sans Serif" is a bitmap font, which Qt does not draw: its TrueType successor,
    // made to the same metrics and on every Windows since 2000, stands in for it.
    if (family == QLatin1String("MS Sans Serif")) {
        return QStringLiteral("Microsoft Sans Serif");
    }
#endif
    return family;
}

} // namespace

QFont PixelFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(DrawableFamily(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString ClockDigits(std::int64_t value)
{
    const QString digits = QString::number(value);
    return digits.size() < 2 ? QStringLiteral("0") + digits : digits;
}

void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

namespace {

// Where the ink of the label's text falls when it is drawn into `area`.
QRect TextInk(const QLabel* label, const QRect& area)
{
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        return metrics.boundingRect(area, int(label->alignment()) | Qt::TextWordWrap,
                                    label->text());
    }
    const QRect line = QStyle::alignedRect(
        Qt::LeftToRight, label->alignment(),
        QSize(metrics.horizontalAdvance(label->text()), metrics.height()), area);
    return metrics.tightBoundingRect(label->text())
        .translated(line.left(), line.top() + metrics.ascent());
}

constexpr const char* kDesignedGeometry = "tarvelinDesignedGeometry";

// How far the ink of a group box title rises above the place the style gives the title, in
// which it centres the title's line.
int TitleOverhang(const QStyleOptionGroupBox& option, const QRect& title)
{
    const QFontMetrics& metrics = option.fontMetrics;
    const int lineTop = title.top() + (title.height() - metrics.height()) / 2;
    const int inkTop = lineTop + metrics.ascent() + metrics.tightBoundingRect(option.text).top();
    return std::max(0, title.top() - inkTop);
}

class TitleRoomStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || box == nullptr || box->text.isEmpty()) {
            return rect;
        }
        const int overhang = TitleOverhang(
            *box, QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget));
        // The title's place grows downwards by twice the overhang, so that the centred line
        // moves down by the overhang and its ink starts where the place does.
        if (subControl == SC_GroupBoxLabel || subControl == SC_GroupBoxCheckBox) {
            rect.setHeight(rect.height() + 2 * overhang);
        } else if (subControl == SC_GroupBoxFrame) {
            rect.setTop(rect.top() + overhang);
        }
        return rect;
    }
};

// The designed rectangle grown, as its alignment grows it, to hold a line of the text: the
// text is clipped to the rectangle it is laid out in.
QRect WithRoomForLine(const QLabel* label, QRect designed)
{
    if (label->wordWrap()) {
        return designed;
    }
    const QFontMetrics metrics(label->font());
    const int wider = std::max(0, metrics.horizontalAdvance(label->text()) - designed.width());
    const int taller = std::max(0, metrics.height() - designed.height());
    const Qt::Alignment alignment = label->alignment();
    if (alignment & Qt::AlignRight) {
        designed.setLeft(designed.left() - wider);
    } else if (alignment & Qt::AlignHCenter) {
        designed.adjust(-wider / 2, 0, wider - wider / 2, 0);
    } else {
        designed.setRight(designed.right() + wider);
    }
    if (alignment & Qt::AlignBottom) {
        designed.setTop(designed.top() - taller);
    } else if (alignment & Qt::AlignVCenter) {
        designed.adjust(0, -taller / 2, 0, taller - taller / 2);
    } else {
        designed.setBottom(designed.bottom() + taller);
    }
    return designed;
}

} // namespace

QRect DesignedGeometry(const QLabel* label)
{
    const QVariant designed = label->property(kDesignedGeometry);
    return designed.isValid() ? designed.toRect() : label->geometry();
}

void FitToText(QLabel* label)
{
    FitToText(label, DesignedGeometry(label));
}

void FitToText(QLabel* label, const QRect& designed)
{
    label->setProperty(kDesignedGeometry, designed);
    const QRect laidOut = label->text().isEmpty() ? designed : WithRoomForLine(label, designed);
    const QRect area(QPoint(0, 0), laidOut.size());
    const QRect ink = label->text().isEmpty() ? area : TextInk(label, area);
    // Accents and overhangs reach past the line: the widget holds them, the text stays put.
    const QMargins room(std::max(0, area.left() - ink.left()), std::max(0, area.top() - ink.top()),
                        std::max(0, ink.right() - area.right()),
                        std::max(0, ink.bottom() - area.bottom()));
    label->setContentsMargins(room);
    label->setGeometry(laidOut + room);
}

void FitFontToWidth(QLabel* label, const QFont& designedFont, int width)
{
    QFont font = designedFont;
    while (font.pixelSize() > 1 && QFontMetrics(font).horizontalAdvance(label->text()) > width) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
    FitToText(label);
}

void SetFittedText(QLabel* label, const QString& text)
{
    label->setText(text);
    FitToText(label);
}

void AutoSize(QLabel* label)
{
    const QFontMetrics metrics(label->font());
    QRect designed = DesignedGeometry(label);
    designed.setSize(
        {metrics.horizontalAdvance(label->text()), std::max(designed.height(), metrics.height())});
    FitToText(label, designed);
}

void GiveTitleRoom(QWidget* groupBox)
{
    static TitleRoomStyle* const style = [] {
        auto* shared = new TitleRoomStyle;
        shared->setParent(QCoreApplication::instance());
        return shared;
    }();
    groupBox->setStyle(style);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                  const QFont& font, const QColor& colour, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(label, colour);
    // An empty rectangle lays the label out as an auto-sized one at its corner.
    if (geometry.isEmpty()) {
        AutoSize(label);
    } else {
        FitToText(label);
    }
    return label;
}

void NoteKeyboardUse(QWidget* widget)
{
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
        return;
    }
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    // The control the keyboard stands on draws its mark now, not at its next focus change.
    if (QWidget* focus = window->focusWidget()) {
        focus->update();
    }
}

bool KeyboardCuesShown(const QWidget* widget)
{
#if defined(Q_OS_WIN)
    return widget->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, widget) != 0;
#else
    // Other styles underline shortcuts whatever the setting, and draw focus frames by keyboard
    // use alone.
    Q_UNUSED(widget);
    return false;
#endif
}

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

ClickableLabel::~ClickableLabel() = default;

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void ClickableLabel::makePressable(QAccessible::Role role, const QString& name)
{
    pressRole_ = role;
    setAccessibleName(name);
    // Only the keyboard moves the focus here: a click presses without leaving the mark behind.
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::setAvailable(bool available)
{
    if (available_ == available) {
        return;
    }
    available_ = available;
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ClickableLabel::setDescription(const QString& text, bool announce)
{
    description_ = text;
    if (announce) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    if (!isPressable() || !IsPressKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    NoteKeyboardUse(this);
    // A held key presses once, as a held mouse button does.
    event->accept();
    if (!event->isAutoRepeat()) {
        emit clicked();
    }
}

void ClickableLabel::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    update();
}

void ClickableLabel::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    update();
}

void ClickableLabel::showEvent(QShowEvent* event)
{
    if (!pictureResource_.isEmpty() && !jpeg_ && picture_.isNull()) {
        // A photograph is drawn from its compressed bytes; a small drawing is decoded once.
        if (pictureResource_.endsWith(QLatin1String(".jpg"))) {
            jpeg_ = std::make_unique<JpegPicture>(pictureResource_);
        } else {
            picture_.load(pictureResource_);
        }
    }
    QLabel::showEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent* event)
{
    if (pictureResource_.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (jpeg_) {
        jpeg_->draw(painter, rect(), event->rect());
    } else {
        // Stretched as it is drawn, rather than through a scaled copy.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture_);
    }
    if (showsFocusMark()) {
        paintFocusMark(painter);
    }
}

bool ClickableLabel::showsFocusMark() const
{
    // The styles' rule for their focus frames: the focus, once the keyboard has been used or
    // where the window shows keyboard cues.
    QStyleOption option;
    option.initFrom(this);
    return (option.state & QStyle::State_HasFocus) &&
           ((option.state & QStyle::State_KeyboardFocusChange) || KeyboardCuesShown(this));
}

void ClickableLabel::paintFocusMark(QPainter& painter) const
{
    // A rounded frame inside the plate's own rim, in the digits' green.
    const qreal inset = std::max(2, std::min(width(), height()) / 10);
    const qreal radius = 2 * inset;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLime, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

ClickableLabel* MakePicture(QWidget* parent, const QString& name, const QString& resource,
                            const QRect& geometry)
{
    auto* picture = new ClickableLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setPictureResource(resource);
    return picture;
}

void NavPair::setActive(bool active) const
{
    SetTextColour(label, active ? kActiveColour : kGreyColour);
    picture->setAvailable(active);
}

bool NavPair::isActive() const
{
    return label->palette().color(QPalette::WindowText) == kActiveColour;
}

void NavPair::onClick(const std::function<void()>& handler) const
{
    QObject::connect(label, &ClickableLabel::clicked, label, handler);
    QObject::connect(picture, &ClickableLabel::clicked, picture, handler);
}

NavPair MakeNavPair(QWidget* parent, const NavSpec& layout)
{
    NavPair pair;
    pair.picture = MakePicture(parent, layout.pictureName, QStringLiteral(":/images/button.png"),
                               layout.pictureGeometry);
    pair.label = new ClickableLabel(parent);
    pair.label->setObjectName(layout.labelName);
    pair.label->setText(QString::fromUtf8(layout.text));
    pair.label->setGeometry(layout.labelGeometry);
    pair.label->setFont(PixelFont(QStringLiteral("Tahoma"), 35));
    FitToText(pair.label);
    pair.label->setBuddy(pair.picture);
    pair.picture->makePressable(QAccessible::Button, pair.label->text());
    pair.setActive(true);
    return pair;
}

void PressOnReturn(QAbstractButton* button)
{
    static auto* filter = new PressKeyFilter;
    button->installEventFilter(filter);
}

void MakeDragSurface(QWidget* widget)
{
    widget->setProperty(kDragSurfaceProperty, true);
    widget->installEventFilter(SharedDragFilter());
}

bool IsDragSurface(const QWidget* widget)
{
    return widget->property(kDragSurfaceProperty).toBool();
}

void SetWindowMoveHook(std::function<void(QWidget*)> hook)
{
    WindowMoveHook() = std::move(hook);
}

} // namespace tarvelin
