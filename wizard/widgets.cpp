#include "wizard/widgets.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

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

DragFilter* SharedDragFilter()
{
    static auto* filter = new DragFilter;
    return filter;
}

} // namespace

QFont PixelFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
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
    return label;
}

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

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

void ClickableLabel::showEvent(QShowEvent* event)
{
    if (!pictureResource_.isEmpty()) {
        setPixmap(QPixmap(pictureResource_));
        pictureResource_.clear();
    }
    QLabel::showEvent(event);
}

ClickableLabel* MakePicture(QWidget* parent, const QString& name, const QString& resource,
                            const QRect& geometry)
{
    auto* picture = new ClickableLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setPictureResource(resource);
    picture->setScaledContents(true);
    return picture;
}

void NavPair::setActive(bool active) const
{
    SetTextColour(label, active ? kActiveColour : kGreyColour);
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
    pair.setActive(true);
    return pair;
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
