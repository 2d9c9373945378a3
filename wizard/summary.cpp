/*
 * Builds and fills the twenty-row summary of an ApplicationRecord on the finish page. The kRows
 * table drives both steps. BuildInfoBox creates one accessible list item per row, placing a
 * left-aligned caption and a right-aligned value label in the same rectangle.
 * ShowApplicationSummary takes the texts from SummaryValues, finds each value label by its object
 * name, fits the text and sets the row's spoken name. Empty fields read as the not-given text.
 */
#include "wizard/summary.h"

#include "application/record.h"
#include "wizard/accessibility.h"
#include "wizard/widgets.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <optional>

namespace tarvelin {

namespace {

const QString kNotGiven = QStringLiteral("Не указано");
const QString kDetectedSeparator = QStringLiteral(";   ");
const QString kDetected = QStringLiteral("Detected: ");

// An empty field becomes kNotGiven; anything else is converted unchanged.
QString OrNotGiven(const std::u16string& value)
{
    return value.empty() ? kNotGiven : QString::fromStdU16String(value);
}

// The member pointer is a template argument, so each row gets an ordinary function pointer that
// fits SummaryRow::value.
template <std::u16string ApplicationRecord::*value> QString Plain(const ApplicationRecord& record)
{
    return OrNotGiven(record.*value);
}

// The player's entry first; a detected value is only ever appended to it.
QString OperatingSystem(const ApplicationRecord& record)
{
    // With entry "X" and detected "Y" the result is "X;   Detected: Y". An empty entry reads as
    // not given even when a value was detected.
    if (record.OSName.empty() || record.DetectOSName.empty()) {
        return OrNotGiven(record.OSName);
    }
    return QString::fromStdU16String(record.OSName) + kDetectedSeparator + kDetected +
           QString::fromStdU16String(record.DetectOSName);
}

QString OperatingSystemVersion(const ApplicationRecord& record)
{
    // The detected version is appended only when the entry, the detected version and the build are
    // all present.
    if (record.OSVer.empty() || record.DetectOSVer.empty() || record.DetectOSBuild.empty()) {
        return OrNotGiven(record.OSVer);
    }
    return QString::fromStdU16String(record.OSVer) + kDetectedSeparator + kDetected +
           QString::fromStdU16String(record.DetectOSVer) + QStringLiteral(", ") +
           QStringLiteral("Сборка: ") + QString::fromStdU16String(record.DetectOSBuild);
}

enum class RowColour { Red, Maroon, WindowText };

struct SummaryRow
{
    const char* captionName;
    const char* captionText;
    const char* valueName;
    RowColour colour;
    QString (*value)(const ApplicationRecord&);
};

using R = ApplicationRecord;

// Row order is display order, and SummaryValues and ShowApplicationSummary index by it. A table
// shorter than kSummaryRows would leave null value functions, which SummaryValues would then call.
// Red marks the program's own fields and maroon the starred required ones.
const std::array<SummaryRow, kSummaryRows> kRows{{
    {"fCAppName", "Программа регистрации:", "ioAppName", RowColour::Red, &Plain<&R::AppName>},
    {"fCAppVer", "Версия программы:", "ioAppVer", RowColour::Red, &Plain<&R::AppVer>},
    {"fCRegType", "Тип регистрации:", "ioRegType", RowColour::Red, &Plain<&R::RegType>},
    {"fCName", "*Имя:", "ioName", RowColour::Maroon, &Plain<&R::Name>},
    {"fCAge", "*Дата рождения:", "ioAge", RowColour::Maroon, &Plain<&R::AgeDate>},
    {"fCNick", "*Игровой ник:", "ioNick", RowColour::Maroon, &Plain<&R::Nick>},
    {"fCPID", "*Profile ID:", "ioPID", RowColour::Maroon, &Plain<&R::PID>},
    {"fCHWID", "*Персональный HWID:", "ioHWID", RowColour::Maroon, &Plain<&R::HWID>},
    {"fCRegDate", "*Дата регистрации:", "ioRegDate", RowColour::Maroon, &Plain<&R::RegDate>},
    {"fCFNick", "Ник на форуме:", "ioFNick", RowColour::WindowText, &Plain<&R::ForumNick>},
    {"fCCity", "Город:", "ioCity", RowColour::WindowText, &Plain<&R::City>},
    {"fCAlias", "Имя в игре:", "ioAlias", RowColour::WindowText, &Plain<&R::vAlias>},
    {"fCPrefix", "Префикс:", "ioPrefix", RowColour::WindowText, &Plain<&R::Prefix>},
    {"fCClan", "Клан:", "ioClan", RowColour::WindowText, &Plain<&R::Clan>},
    {"fCGameLevel", "Уровень игры:", "ioGamerLevel", RowColour::WindowText, &Plain<&R::GamerLevel>},
    {"fCOnceGame", "Игровой стаж:", "ioOnceGame", RowColour::WindowText, &Plain<&R::GameOnceDate>},
    {"fCEmail", "E-Mail:", "ioEmail", RowColour::WindowText, &Plain<&R::Email>},
    {"fCICQ", "ICQ:", "ioICQ", RowColour::WindowText, &Plain<&R::ICQ>},
    {"fCOSName", "Операционная система:", "ioOSName", RowColour::WindowText, &OperatingSystem},
    {"fCOSVer", "Версия / Service Pack:", "ioOSVer", RowColour::WindowText,
     &OperatingSystemVersion},
}};

// Row i starts at 24 + 24·i inside the box; the last row, i = 19, spans 480..504 of the box's 512
// pixels.
const QRect kInfoBoxGeometry(8, 70, 979, 512);
constexpr int kRowPitch = 24;
constexpr int kFirstRowTop = 24;
constexpr int kFrameLeft = 8;
constexpr int kFrameHeight = 22;
constexpr int kTextInset = 8;
constexpr int kTextTopInset = 3;
constexpr int kTextHeight = 16;

// WindowText has no fixed colour; the nullopt makes BuildRow fall back to the box palette.
std::optional<QColor> ColourOf(RowColour colour)
{
    switch (colour) {
    case RowColour::Red:
        return QColor(Qt::red);
    case RowColour::Maroon:
        return kMaroon;
    case RowColour::WindowText:
        break;
    }
    return std::nullopt;
}

// A row is an item of the list a screen reader reads: a strip of the box's width holding the
// frame, the caption and the value, with the box's coordinates inside it.
void BuildRow(QGroupBox* box, const SummaryRow& row, int top)
{
    // The strip is kRowPitch tall while the frame is 22, leaving a 2-pixel gap between rows.
    auto* item = new QWidget(box);
    item->setGeometry(0, top, box->width(), kRowPitch);
    SetAccessibleRole(item, QAccessible::ListItem);
    MakeDragSurface(item);

    // With the box 979 wide, the frame is 963 wide from x 8, and the text rectangle is 947 wide
    // from x 16.
    const int frameWidth = box->width() - 2 * kFrameLeft;
    auto* frame = new QFrame(item);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(kFrameLeft, 0, frameWidth, kFrameHeight);
    // Mouse events pass through the frame to the item beneath it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QFont font = PixelFont(QStringLiteral("Tahoma"), 13, true);
    const QRect text(kFrameLeft + kTextInset, kTextTopInset, frameWidth - 2 * kTextInset,
                     kTextHeight);
    const QColor colour = ColourOf(row.colour).value_or(box->palette().color(QPalette::WindowText));
    MakeLabel(item, QString::fromUtf8(row.captionName), QString::fromUtf8(row.captionText), text,
              font, colour, Qt::AlignLeft | Qt::AlignVCenter);
    // Starts as not given and shares the caption's rectangle; the right alignment keeps it apart
    // from the left-aligned caption.
    QLabel* value = MakeLabel(item, QString::fromUtf8(row.valueName), kNotGiven, text, font, colour,
                              Qt::AlignRight | Qt::AlignVCenter);
    MakeDragSurface(value);
}

// What a screen reader reads of a row: its caption, without the mark of a required field, and
// its value.
QString SpokenRow(const SummaryRow& row, const QString& value)
{
    // The caption keeps its colon; WithoutRequiredMark removes only the required-field mark.
    return WithoutRequiredMark(QString::fromUtf8(row.captionText)) + QLatin1Char(' ') + value;
}

} // namespace

// Each entry is computed by the row's value function, in table order.
std::array<QString, kSummaryRows> SummaryValues(const ApplicationRecord& record)
{
    std::array<QString, kSummaryRows> values;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        values[i] = kRows[i].value(record);
    }
    return values;
}

// Rows are stacked every kRowPitch pixels from kFirstRowTop; the box is returned hidden.
QGroupBox* BuildInfoBox(QWidget* finishReg)
{
    auto* box = new QGroupBox(finishReg);
    box->setObjectName(QStringLiteral("InfoBox"));
    SetAccessibleRole(box, QAccessible::List);
    box->setGeometry(kInfoBoxGeometry);
    MakeDragSurface(box);
    int top = kFirstRowTop;
    for (const SummaryRow& row : kRows) {
        BuildRow(box, row, top);
        top += kRowPitch;
    }
    box->hide();
    return box;
}

void ShowApplicationSummary(QGroupBox* infoBox, const ApplicationRecord& record)
{
    const std::array<QString, kSummaryRows> values = SummaryValues(record);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // The search is recursive because each value label sits inside its row item, one level
        // below the box. It relies on the value names being unique.
        auto* label = infoBox->findChild<QLabel*>(QString::fromUtf8(kRows[i].valueName));
        SetFittedText(label, values[i]);
        // The label's parent is the row item, so the list item is what speaks caption and value.
        label->parentWidget()->setAccessibleName(SpokenRow(kRows[i], values[i]));
    }
    infoBox->show();
}

} // namespace tarvelin
