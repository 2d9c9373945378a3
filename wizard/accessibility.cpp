/*
 * Installs a Qt accessibility factory that gives the wizard's own widgets the interfaces screen
 * readers meet. CreateInterface chooses by exact class name and then by two dynamic properties,
 * set with MakeAccessiblePage and SetAccessibleRole. A ClickableLabel gets
 * PictureControlInterface, a Readout gets ReadoutInterface, a panel marked as a page gets
 * PageInterface, and a widget given a role gets a plain QAccessibleWidget with that role. For any
 * other object the factory returns null, so Qt's own interfaces apply; Readout::setSpokenText
 * raises NameChanged only when asked to announce.
 */
#include "wizard/accessibility.h"

#include "wizard/widgets.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace tarvelin {

namespace {

// The role is stored as an int and cast back by CreateInterface.
constexpr const char* kRoleProperty = "tarvelinAccessibleRole";
constexpr const char* kPageProperty = "tarvelinAccessiblePage";

// A picture control: a button or link where it is pressable, else the text or picture it shows.
class PictureControlInterface : public QAccessibleWidget
{
public:
    explicit PictureControlInterface(ClickableLabel* control) : QAccessibleWidget(control) {}

    QAccessible::Role role() const override
    {
        // A pressable control takes the role it asks for; otherwise an empty text means a Graphic
        // and any text a StaticText.
        if (control()->isPressable()) {
            return control()->pressRole();
        }
        return control()->text().isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
    }

    QString text(QAccessible::Text kind) const override
    {
        // The shown text serves as the name only where no accessible name was set.
        if (kind == QAccessible::Name && control()->accessibleName().isEmpty()) {
            return control()->text();
        }
        if (kind == QAccessible::Description) {
            return control()->description();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Only pressable controls report disabled; a plain picture stays enabled.
        if (control()->isPressable() && !control()->isAvailable()) {
            state.disabled = true;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (control()->isPressable()) {
            // The press action is listed before the base class's actions.
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& name) override
    {
        // Pressing works by emitting clicked, and only while the control is pressable; other names
        // go to the base class.
        if (name == pressAction() && control()->isPressable()) {
            emit control()->clicked();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    ClickableLabel* control() const { return static_cast<ClickableLabel*>(widget()); }
};

// One text in place of the labels it is drawn with.
class ReadoutInterface : public QAccessibleWidget
{
public:
    explicit ReadoutInterface(Readout* readout)
        : QAccessibleWidget(readout, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const Readout*>(widget())->spokenText();
        }
        return QAccessibleWidget::text(kind);
    }

    // Reporting no children keeps the labels inside the readout out of reach, so assistive
    // technology meets spokenText alone.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// A caption whose control carries its text as the control's name.
bool IsControlCaption(const QWidget* widget)
{
    // A label counts as a caption only when its buddy is a pressable ClickableLabel; PageInterface
    // leaves such labels out of the page.
    const auto* label = qobject_cast<const QLabel*>(widget);
    const auto* control =
        label != nullptr ? qobject_cast<ClickableLabel*>(label->buddy()) : nullptr;
    return control != nullptr && control->isPressable();
}

class PageInterface : public QAccessibleWidget
{
public:
    explicit PageInterface(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

    int childCount() const override { return static_cast<int>(contents().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> widgets = contents();
        // An index outside the list gives null.
        return index >= 0 && index < widgets.size()
                   ? QAccessible::queryAccessibleInterface(widgets.at(index))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Contents are rebuilt on every call, so indexes follow widgets as they appear, hide or
        // change.
        return child != nullptr ? static_cast<int>(contents().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> contents() const
    {
        QList<QWidget*> widgets;
        // A hidden page reports no children at all.
        if (!widget()->isVisible()) {
            return widgets;
        }
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Child windows and control captions are skipped; the rest keep the order of the
            // panel's child list.
            if (child != nullptr && !child->isWindow() && !IsControlCaption(child)) {
                widgets.append(child);
            }
        }
        return widgets;
    }
};

QAccessibleInterface* CreateInterface(const QString& className, QObject* object)
{
    // Matched by exact class name, so a subclass of ClickableLabel or Readout reaches only the
    // property checks below.
    if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
        return new PictureControlInterface(static_cast<ClickableLabel*>(object));
    }
    if (className == QLatin1String(Readout::staticMetaObject.className())) {
        return new ReadoutInterface(static_cast<Readout*>(object));
    }
    auto* widget = qobject_cast<QWidget*>(object);
    // The page property is checked before the role property, so a page marked with both is a Pane.
    if (widget != nullptr && widget->property(kPageProperty).toBool()) {
        return new PageInterface(widget);
    }
    // A widget never given a role has an invalid property value and falls to Qt's defaults.
    const QVariant role = widget != nullptr ? widget->property(kRoleProperty) : QVariant();
    if (role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    // A function-local static is initialized once, so later calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

void MakeAccessiblePage(QWidget* panel, const QString& name)
{
    panel->setProperty(kPageProperty, true);
    panel->setAccessibleName(name);
}

QString WithoutRequiredMark(const QString& caption)
{
    // Only one leading star is removed: "*Nick" gives "Nick", "**x" gives "*x".
    return caption.startsWith(QLatin1Char('*')) ? caption.mid(1) : caption;
}

QString SpokenClock(std::int64_t seconds)
{
    // 178 seconds: 178 / 60 = 2 and 178 % 60 = 58, giving "2:58".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(ClockDigits(seconds % 60));
}

bool IsAnnouncedReading(std::int64_t seconds)
{
    // With 30-second steps, 90 and 0 are announced, 75 is not.
    return seconds % kAnnouncementSeconds == 0;
}

Readout::Readout(QWidget* parent, const QString& name, const QRect& geometry) : QWidget(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    MakeDragSurface(this);
}

void Readout::setSpokenText(const QString& text, bool announce)
{
    // The text is stored on every call so it is current when read; only an announced change sends
    // NameChanged and emits announced.
    spokenText_ = text;
    if (announce) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        emit announced(text);
    }
}

} // namespace tarvelin
