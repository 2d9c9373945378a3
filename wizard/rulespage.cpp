/*
 * Builds the rules page's three document links, the embedded document view and the reading
 * countdown, and runs that countdown from the shared WizardState. The constructor lays out each
 * link as a picture with a caption, both wired to a handler that calls Navigate, which creates the
 * view on first use. EnterPage arms the countdown while the rules are unread, closes Next2 and
 * enables the flow's second timer. Each CountdownTick then redraws digits, status and spoken texts
 * and decrements state_.readingCountdown, opening Next2 once it has reached zero. WarmBrowser can
 * create the view and load the rules early, and rulesPreloaded_ tells EnterPage the load is done.
 */
#include "wizard/rulespage.h"

#include "wizard/accessibility.h"
#include "wizard/browser/browsermodule.h"
#include "wizard/documentview.h"
#include "wizard/guardedtimer.h"
#include "wizard/modules.h"
#include "wizard/pageflow.h"
#include "wizard/programfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tarvelin {

namespace {

// EnterPage copies this into state_.readingCountdown each time it arms the countdown; the
// constructor also shows it, as 03:00.
constexpr std::int64_t kReadingSeconds = 180;
const QRect kBrowserGeometry(4, 32, 1001, 604);
const QColor kLinkBlue(0, 0, 255);

// The countdown's caption and digits stand in one readout, placed so that the coordinates
// below are those of the page.
constexpr QRect kCountdownGeometry(170, 690, 546, 50);
// Its width also caps the font that ShowStatus fits to each new status text.
constexpr QRect kStatusGeometry(176, 700, 448, 29);

QFont StatusFont()
{
    // Passed again to FitFontToWidth on every status change, so each text is fitted starting from
    // this same font.
    return PixelFont(QStringLiteral("Tahoma"), 24);
}

// Ends with a colon that CountdownSentence chops off before it appends the spoken time.
const QString kCountingText = QStringLiteral("Продолжить регистрацию можно через:");
const QString kDoneText = QStringLiteral("Вы можете продолжить процесс регистрации");
// The trailing space separates the caption from the SpokenClock text that GateSentence appends
// directly.
const QString kGateCaption = QStringLiteral("Продолжить можно через ");

struct LinkSpec
{
    const char* labelName;
    const char* pictureName;
    const char* text;
    QRect labelGeometry;
    QRect pictureGeometry;
    // Connected to the clicked signal of both the picture and its caption, so a press on either
    // navigates.
    void (RulesPage::*handler)();
};

// Geometries are in page coordinates; each picture's rectangle encloses its caption's, e.g.
// caption x 80..271 inside picture x 5..334.
const LinkSpec kLinks[] = {
    {"LinkRules",
     "LinkRulesPic",
     "ПРАВИЛА СЕРВЕРА",
     {80, 650, 191, 29},
     {5, 645, 329, 40},
     &RulesPage::LinkRulesClick},
    {"LinkBF2",
     "LinkBF2Pic",
     "FAQ по Battlefield 2",
     {408, 650, 197, 29},
     {342, 645, 329, 40},
     &RulesPage::LinkBF2Click},
    {"LinkPB",
     "LinkPBPic",
     "FAQ по PunkBuster",
     {747, 650, 189, 29},
     {680, 645, 323, 40},
     &RulesPage::LinkPBClick},
};

// Moves a page rectangle into the countdown readout's coordinates, e.g. kStatusGeometry at (176,
// 700) becomes (6, 10).
QRect InCountdown(const QRect& onPage)
{
    return onPage.translated(-kCountdownGeometry.topLeft());
}

// The digit labels start hidden; CountdownTick shows them only while time remains.
QLabel* MakeCountdownLabel(QWidget* countdown, const QString& name, const QString& text,
                           const QRect& geometry)
{
    QLabel* label = MakeLabel(countdown, name, text, InCountdown(geometry),
                              PixelFont(QStringLiteral("Verdana"), 27), kLime);
    label->hide();
    MakeDragSurface(label);
    return label;
}

} // namespace

QString DocumentAddress(const QString& name, const QStringList& roots)
{
    if (name.left(7) == QLatin1String("http://")) {
        return name;
    }
    // The document names are written with backslashes, so they are turned into '/' before being
    // joined to a root.
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString address;
    for (const QString& root : roots) {
        address = QDir::cleanPath(QDir(root).absoluteFilePath(path));
        if (QFileInfo::exists(address)) {
            break;
        }
    }
    return address;
}

// Only the pictures go into linkPictures_ and so into the tab order; each caption is attached to
// its picture as its buddy.
RulesPage::RulesPage(QWidget* panel, WizardState& state, PageFlow& flow, const NavPair& next2)
    : panel_(panel), state_(state), flow_(flow), next2_(next2)
{
    for (const LinkSpec& link : kLinks) {
        ClickableLabel* picture = MakePicture(
            panel, link.pictureName, QStringLiteral(":/images/link.png"), link.pictureGeometry);
        auto* label = new ClickableLabel(panel);
        label->setObjectName(link.labelName);
        label->setText(QString::fromUtf8(link.text));
        label->setGeometry(link.labelGeometry);
        label->setFont(PixelFont(QStringLiteral("Calibri"), 24));
        label->setAlignment(Qt::AlignCenter);
        FitToText(label);
        SetTextColour(label, kLinkBlue);
        label->setBuddy(picture);
        // The picture takes the caption's text as its accessible name, so a keyboard user on the
        // picture hears the link text.
        picture->makePressable(QAccessible::Link, label->text());
        linkPictures_.append(picture);
        for (ClickableLabel* control : {picture, label}) {
            connect(control, &ClickableLabel::clicked, this, link.handler);
        }
    }
    countdown_ = new Readout(panel, QStringLiteral("Countdown"), kCountdownGeometry);
    timeStatus_ = MakeLabel(countdown_, QStringLiteral("TimeStatus"), {},
                            InCountdown(kStatusGeometry), StatusFont(), Qt::black);
    // Needs timeStatus_ to be assigned first; ShowStatus writes to it.
    ShowStatus(kCountingText);
    MakeDragSurface(timeStatus_);
    // Digit geometries are page coordinates; MakeCountdownLabel converts them through InCountdown.
    timerMin_ = MakeCountdownLabel(countdown_, QStringLiteral("TimerMin"), {}, {632, 700, 34, 32});
    divider_ = MakeCountdownLabel(countdown_, QStringLiteral("Divider"), QStringLiteral(":"),
                                  {664, 700, 12, 32});
    timerSec_ = MakeCountdownLabel(countdown_, QStringLiteral("TimerSec"), {}, {674, 700, 34, 32});
    // The digits read 03:00 until the countdown first shows them.
    ShowCountdownDigits(kReadingSeconds);
}

// At 180 this gives the counting caption without its colon, a space, then SpokenClock(180); at
// zero it gives the done text.
QString RulesPage::CountdownSentence(std::int64_t seconds)
{
    if (seconds == 0) {
        return kDoneText;
    }
    QString caption = kCountingText;
    caption.chop(1); // the colon before the digits
    return caption + QLatin1Char(' ') + SpokenClock(seconds);
}

QString RulesPage::GateSentence(std::int64_t seconds)
{
    // Empty at zero, so the open Next2 carries no description.
    return seconds == 0 ? QString() : kGateCaption + SpokenClock(seconds);
}

// The browser comes first when it exists, then the three link pictures; captions are not tab
// stops.
QList<QWidget*> RulesPage::TabStops() const
{
    QList<QWidget*> stops;
    if (browser_ != nullptr) {
        stops.append(browser_);
    }
    return stops + linkPictures_;
}

// The rules are loaded on the first entry only, unless WarmBrowser has loaded them already; later
// entries keep whatever document the player chose. While the rules are unread, each entry restarts
// the countdown at the full 180 seconds.
void RulesPage::EnterPage()
{
    if (!state_.rulesLoaded) {
        if (!rulesPreloaded_) {
            Navigate(kRulesDocument);
        }
        state_.rulesLoaded = true;
    }
    if (!state_.rulesRead) {
        state_.readingCountdown = kReadingSeconds;
        // Current from the start, and not announced: a reader says Next2's description with its
        // name as the focus comes to it.
        countdown_->setSpokenText(CountdownSentence(kReadingSeconds), false);
        next2_.picture->setDescription(GateSentence(kReadingSeconds), false);
        flow_.SecTimer().setEnabled(true);
        next2_.setActive(false);
    } else {
        flow_.SecTimer().setEnabled(false);
    }
}

// If Navigate creates the view while the module is still loading, the callback returns early and
// `warmed` is not called.
void RulesPage::WarmBrowser(std::function<void()> warmed)
{
    if (browser_ != nullptr) {
        return;
    }
    PreloadModule(kBrowserModule, this, [this, warmed = std::move(warmed)] {
        if (browser_ != nullptr) {
            return;
        }
        Navigate(kRulesDocument);
        // Set only after Navigate succeeds in creating the view, so EnterPage skips its own load.
        rulesPreloaded_ = true;
        warmed();
    });
}

void RulesPage::LinkRulesClick()
{
    Navigate(kRulesDocument);
}

void RulesPage::LinkBF2Click()
{
    Navigate(kGameFaqDocument);
}

void RulesPage::LinkPBClick()
{
    Navigate(kAntiCheatFaqDocument);
}

void RulesPage::Navigate(const QString& documentName)
{
    if (browser_ == nullptr) {
        browser_ = CreateDocumentView(panel_);
        browser_->setObjectName(QStringLiteral("WebBrowser"));
        browser_->setGeometry(kBrowserGeometry);
        browser_->show();
    }
    const QString address =
        DocumentAddress(documentName, DocumentRoots(ProgramDir(), QDir::currentPath()));
    LoadDocument(browser_, address.startsWith(QLatin1String("http://"))
                               ? QUrl(address)
                               : QUrl::fromLocalFile(address));
}

// Example: 180 seconds gives ClockDigits(0) for the seconds and ClockDigits(3) for the minutes.
void RulesPage::ShowCountdownDigits(std::int64_t seconds)
{
    SetFittedText(timerSec_, ClockDigits(seconds % 60));
    SetFittedText(timerMin_, ClockDigits(seconds / 60));
}

void RulesPage::ShowStatus(const QString& text)
{
    // The status stands on a box of the artwork, which it must not leave.
    timeStatus_->setText(text);
    FitFontToWidth(timeStatus_, StatusFont(), kStatusGeometry.width());
}

// The value is shown before it is decremented. After EnterPage sets 180, the first tick shows 180
// and the 181st shows zero and opens Next2.
void RulesPage::CountdownTick()
{
    ShowCountdownDigits(state_.readingCountdown);
    const bool done = state_.readingCountdown == 0;
    ShowStatus(done ? kDoneText : kCountingText);
    // Told every half minute, and once when the gate opens; the later ticks keep it open.
    const bool opening = done && !state_.rulesRead;
    const bool announce = opening || (!done && IsAnnouncedReading(state_.readingCountdown));
    countdown_->setSpokenText(CountdownSentence(state_.readingCountdown), announce);
    // Readers speak a change of the control the focus stands on, not of a text beside it. The
    // description goes first, so that the gate's opening is the last thing said.
    next2_.picture->setDescription(GateSentence(state_.readingCountdown), announce);
    next2_.setActive(done);
    for (QLabel* digit : {timerSec_, timerMin_, divider_}) {
        digit->setVisible(!done);
    }
    // Once this is true, later ticks compute opening as false, so the opening is announced only
    // once.
    state_.rulesRead = done;
    // This keeps the countdown at zero. The timer is not stopped here, so later ticks repeat the
    // done state.
    if (state_.readingCountdown > 0) {
        --state_.readingCountdown;
    }
}

} // namespace tarvelin
