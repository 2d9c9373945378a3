// Every text a player can see on the five pages fits the control that draws it, with the fonts
// the program installs: nothing cut, clipped at an accent or elided.
#include "app/fonts.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

using namespace tarvelin;

namespace {

// The part of `widget` that is not clipped away by its ancestors, in its own coordinates.
QRect VisibleRect(const QWidget* widget)
{
    QRect visible = widget->rect();
    for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        visible &= QRect(ancestor->mapTo(widget->window(), QPoint(0, 0)) -
                             widget->mapTo(widget->window(), QPoint(0, 0)),
                         ancestor->size());
    }
    return visible;
}

// The box a one-line text is laid out in when drawn into `area` with `alignment`.
QRect LineBox(const QFontMetrics& metrics, const QRect& area, Qt::Alignment alignment,
              const QString& text)
{
    return QStyle::alignedRect(Qt::LeftToRight, alignment,
                               QSize(metrics.horizontalAdvance(text), metrics.height()), area);
}

// Where the ink of a one-line text lies when it is laid out in `line`.
QRect InkRect(const QFontMetrics& metrics, const QRect& line, const QString& text)
{
    // Blanks around a text carry no ink.
    const QString inked = text.trimmed();
    const int blanks = metrics.horizontalAdvance(text.left(text.indexOf(inked)));
    return metrics.tightBoundingRect(inked).translated(line.left() + blanks,
                                                       line.top() + metrics.ascent());
}

QString Describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// What is wrong when a text is drawn into `area` of `widget`: ink outside the widget's visible
// part is lost, and so is ink outside the area when the line does not fit it.
QString Misfit(const QWidget* widget, const QString& text, const QFontMetrics& metrics,
               const QRect& area, Qt::Alignment alignment)
{
    const QRect line = LineBox(metrics, area, alignment, text);
    const QRect ink = InkRect(metrics, line, text);
    // A line that does not fit its area is drawn clipped to it.
    const QRect shown = area.contains(line) ? VisibleRect(widget) : VisibleRect(widget) & area;
    if (shown.contains(ink)) {
        return {};
    }
    return QStringLiteral("%1 \"%2\": ink %3 outside %4")
        .arg(widget->objectName(), text, Describe(ink), Describe(shown));
}

QString LabelMisfit(const QLabel* label)
{
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) {
        return {};
    }
    const QFontMetrics metrics(label->font());
    const QRect area = label->contentsRect();
    if (!label->wordWrap()) {
        return Misfit(label, label->text(), metrics, area, label->alignment());
    }
    const QRect needed =
        metrics.boundingRect(area, int(label->alignment()) | Qt::TextWordWrap, label->text());
    if (area.contains(needed) && VisibleRect(label).contains(needed)) {
        return {};
    }
    return QStringLiteral("%1 \"%2\": wrapped text %3 within %4")
        .arg(label->objectName(), label->text(), Describe(needed), Describe(area));
}

QString ButtonMisfit(const QAbstractButton* button)
{
    if (button->text().isEmpty()) {
        return {};
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return Misfit(button, button->text(), QFontMetrics(button->font()), contents, Qt::AlignCenter);
}

QString GroupBoxMisfit(const QGroupBox* box)
{
    if (box->title().isEmpty()) {
        return {};
    }
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return Misfit(box, box->title(), QFontMetrics(box->font()), title, Qt::AlignCenter);
}

// Every text the form shows, with what does not fit.
QStringList Misfits(const QWidget* form)
{
    QStringList misfits;
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form)) {
            continue;
        }
        QString misfit;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            misfit = LabelMisfit(label);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            misfit = ButtonMisfit(button);
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            misfit = GroupBoxMisfit(box);
        }
        if (!misfit.isEmpty()) {
            misfits << misfit;
        }
    }
    return misfits;
}

} // namespace

class TextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallFonts(); }

    void everyVisibleTextFits_data()
    {
        QTest::addColumn<QString>("situation");
        for (const char* situation :
             {"welcome", "rules counting", "rules read", "questionnaire", "test rules",
              "test running", "test failed", "test passed", "finish"}) {
            QTest::newRow(situation) << QString::fromLatin1(situation);
        }
    }

    void everyVisibleTextFits()
    {
        QFETCH(QString, situation);
        WindowFixture fx;
        QVERIFY(fx.form->FormCreate());
        fx.form->show();
        if (situation.startsWith(QLatin1String("rules")) || situation == "questionnaire") {
            fx.click("Begin1");
            fx.form->SecTimerTimer();
            if (situation != QLatin1String("rules counting")) {
                fx.readRules();
            }
            if (situation == QLatin1String("questionnaire")) {
                fx.click("Next2");
            }
        } else if (situation != QLatin1String("welcome")) {
            fx.fillQuestionnaire(QStringLiteral("43215"));
            if (situation == QLatin1String("test running")) {
                fx.find<QPushButton>("BeginTest")->click();
            } else if (situation == QLatin1String("test failed")) {
                fx.takeTest(14);
            } else if (situation != QLatin1String("test rules")) {
                fx.takeTest(20);
            }
            if (situation == QLatin1String("finish")) {
                fx.click("Next4");
            }
        }
        const QStringList misfits = Misfits(fx.form.get());
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TextsTest)
#include "test_texts.moc"
