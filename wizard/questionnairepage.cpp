/*
 * Builds the player questionnaire page onto an existing panel from fixed layout tables and hands
 * its values to the wizard. The constructor lays out frames, headings, captioned inputs and the
 * agreement text, then wires the birth-date and profile-ID handlers. Inputs are created with the
 * object names in kInputs and found again by those names, so each inputName must match a lookup in
 * BuildInputs and, for drop-downs, an entry of DropDowns. Next3Click gathers the page into the
 * shared state's record and lets JudgeQuestionnaire choose between the test page, an error box, or
 * an error followed by the window fading out.
 */
#include "wizard/questionnairepage.h"

#include "application/initext.h"
#include "wizard/accessibility.h"
#include "wizard/agerule.h"
#include "wizard/commentmemo.h"
#include "wizard/gather.h"
#include "wizard/messagebox.h"
#include "wizard/pageflow.h"
#include "wizard/pidfilter.h"
#include "wizard/widgets.h"
#include "wizard/wizardstate.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <vector>

namespace tarvelin {

namespace {

const QString kRequiredFieldsMessage =
    QStringLiteral("Пожалуйста, правильно заполните все обязательные поля");
const QString kAgeRefusedMessage =
    QStringLiteral("Регистрация недоступна вам из-за возрастных ограничений");
// What a screen reader adds to the name of a field the player must fill.
const QString kRequiredDescription = QStringLiteral("Обязательное поле");

const QString kImplausibleBirthDateMessage = QStringLiteral(
    "Мы не считаем, что вы малолетний ребёнок, правильно заполняйте дату рождения ;)");

// Pixel heights of single-line inputs and of the comment memo; a caption sits kCaptionAbove pixels
// over its input's top edge.
constexpr int kInputHeight = 21;
constexpr int kMemoHeight = 97;
constexpr int kCaptionAbove = 18;
// As a maxLength, kNoLimit leaves an edit without a length cap, because MakeInput then skips
// setMaxLength.
constexpr int kNoLimit = 0;

enum class InputKind { Edit, Memo, DatePicker, DropDown };

// One captioned input: the caption label's object name, text and font pixel size, then the input's
// object name, kind, geometry, length cap and rank in the focus order, lower first.
struct InputSpec
{
    const char* captionName;
    const char* captionText; // a leading "*" marks a required input
    int captionPixels;
    const char* inputName;
    InputKind kind;
    int left;
    int top;
    int width;
    int maxLength;
    int tabOrder;
};

// Table order is layout order, not focus order: tabOrder runs from 0 to 15 with no repeats, and
// BuildInputs sorts by it, so NameEd (0) comes first in the focus chain, then gNickEd (1) and
// PIDEd (2).
const InputSpec kInputs[] = {
    {"PrefixL", "Префикс:", 17, "PrefixEd", InputKind::Edit, 48, 120, 137, 6, 12},
    {"gNickL", "*Ваш игровой Nick:", 16, "gNickEd", InputKind::Edit, 192, 120, 281, 40, 1},
    {"ClanL", "Клан:", 17, "ClanEd", InputKind::Edit, 48, 176, 137, 25, 13},
    {"PIDL", "*Уникальный номер Profile ID:", 16, "PIDEd", InputKind::Edit, 192, 176, 281, 40, 2},
    {"fNickL", "Ваш ник на форуме:", 17, "fNickEd", InputKind::Edit, 48, 232, 425, 40, 3},
    {"AliasL", "Позывной (ваше \"второе имя\" в игре):", 17, "AliasEd", InputKind::Edit, 48, 288,
     425, 40, 14},
    {"CommentL", "Немного о себе / Ваш комментарий:", 17, "Comment", InputKind::Memo, 48, 365, 425,
     255, 11},
    {"NameL", "*Ваше имя:", 16, "NameEd", InputKind::Edit, 536, 120, 425, kNoLimit, 0},
    {"AgeL", "*Дата рождения:", 16, "AgeP", InputKind::DatePicker, 536, 160, 425, kNoLimit, 6},
    {"CityL", "Город:", 17, "CityEd", InputKind::Edit, 536, 200, 425, 40, 15},
    {"EmailL", "Адрес e-mail:", 16, "EmailEd", InputKind::Edit, 536, 240, 425, 40, 7},
    {"ICQL", "ICQ:", 16, "ICQEd", InputKind::Edit, 536, 280, 425, 40, 8},
    {"OnceDateL", "Ваш стаж в игре:", 16, "OnceDateP", InputKind::DatePicker, 536, 320, 425,
     kNoLimit, 4},
    {"GamerLevelL", "Ваш уровень игры:", 16, "GamerLevel", InputKind::DropDown, 536, 360, 425, 40,
     5},
    {"OSL", "Операционная система:", 16, "OSEd", InputKind::DropDown, 536, 400, 425, 40, 9},
    {"OSVerL", "Версия / Service Pack:", 16, "OSVerEd", InputKind::DropDown, 536, 440, 425, 40, 10},
};

struct DropDownSpec
{
    const char* name;
    std::vector<const char*> items;
    const char* initial;
};

const std::vector<DropDownSpec>& DropDowns()
{
    // Every DropDown input of kInputs needs an entry here with the same name, because MakeDropDown
    // relies on finding one.
    static const std::vector<DropDownSpec> dropDowns = {
        {"GamerLevel", {"Начинающий", "Новичок", "Любитель", "Ветеран", "Профессионал"}, "Новичок"},
        {"OSVerEd",
         {"Beta", "RC", "RC0", "RC1", "Release", "Final", "Service Pack 1", "Service Pack 2",
          "Service Pack 3", "Service Pack 4"},
         "Service Pack 3"},
        {"OSEd",
         {"Microsoft Windows 2000 Professional (x86)",
          "Microsoft Windows XP Professional (x86)",
          "Microsoft Windows XP Home Edition (x86)",
          "Microsoft Windows Vista Home Basic (x86)",
          "Microsoft Windows Vista Home Premium (x86)",
          "Microsoft Windows Vista Business (x86)",
          "Microsoft Windows Vista Enterprise (x86)",
          "Microsoft Windows Vista Ultimate (x86)",
          "Microsoft Windows 7 Home Basic (x86)",
          "Microsoft Windows 7 Home Premium (x86)",
          "Microsoft Windows 7 Professional (x86)",
          "Microsoft Windows 7 Enterprise (x86)",
          "Microsoft Windows 7 Ultimate (x86)",
          "Microsoft Windows XP 64-bit Edition (x64)",
          "Microsoft Windows Vista Home Basic (x64)",
          "Microsoft Windows Vista Home Premium (x64)",
          "Microsoft Windows Vista Business (x64)",
          "Microsoft Windows Vista Enterprise (x64)",
          "Microsoft Windows Vista Ultimate (x64)",
          "Microsoft Windows 7 Home Basic (x64)",
          "Microsoft Windows 7 Home Premium (x64)",
          "Microsoft Windows 7 Professional (x64)",
          "Microsoft Windows 7 Enterprise (x64)",
          "Microsoft Windows 7 Ultimate (x64)",
          "Linux/Unix (wine)",
          "Mac OS X (wine)",
          "Solaris (wine)",
          "..другая.."},
         "Microsoft Windows XP Professional (x86)"},
    };
    return dropDowns;
}

// A fixed heading or note: object name, text, top-left corner, font family, pixel size, weight,
// colour, and whether pressing it drags the window.
struct StaticTextSpec
{
    const char* name;
    const char* text;
    int left;
    int top;
    const char* family;
    int pixels;
    bool bold;
    QColor colour;
    bool dragSurface;
};

const StaticTextSpec kStaticTexts[] = {
    {"Anketa", "Личная анкета игрока", 408, 32, "Tahoma", 19, false, Qt::black, true},
    {"GameInfo", "Игровые данные:", 184, 64, "Arial", 17, true, Qt::black, false},
    {"PersonalInfo", "Персональная информация:", 624, 64, "Arial", 17, true, Qt::black, false},
    {"PS01", "Поля \"Префикс\" и \"*Ваш игровой Nick\" заполняются латиницей.", 48, 140,
     "MS Sans Serif", 11, false, kGreyColour, true},
    {"PS03", "Поле *Profile ID (PID) можно заполнять только цифрами.", 48, 196, "MS Sans Serif", 11,
     false, kGreyColour, true},
    {"PS02", "Поля, выделенные красным цветом и отметкой \"*\" - обязательны для заполнения.", 16,
     488, "MS Sans Serif", 11, false, kMaroon, true},
};

struct FrameSpec
{
    const char* name;
    QRect geometry;
};

// Two sunken halves of the page; the left one holds the game-data box (br04) above the comment box
// (br03), and br05 is the personal-data box on the right.
const FrameSpec kFrames[] = {
    {"br01", {16, 56, 489, 425}},  {"br02", {504, 56, 489, 425}}, {"br04", {24, 88, 473, 241}},
    {"br03", {24, 335, 473, 138}}, {"br05", {512, 89, 473, 384}},
};

struct AgreementSpec
{
    const char* name;
    int left;
    int top;
    int width;
    const char* text;
};

// After the title, the lines stand 16 pixels apart while each is kAgreementHeight (17) high, so
// neighbours overlap by one pixel; every width is set so the text centres in it.
const AgreementSpec kAgreement[] = {
    {"L1", 464, 512, 81, "СОГЛАШЕНИЕ"},
    {"L2", 16, 536, 985,
     "Нажимая кнопку \"Далее\" вы автоматически соглашаетесь с условиями данной программы и "
     "регистрации на сервере, пожалуйста ВНИМАТЕЛЬНО прочитайте условия данного соглашения."},
    {"L3", 16, 552, 985,
     "Вы подтверждаете, что вам есть полных 15 лет, вы не страдаете психическими расстройствами и "
     "не можете представлять опасность для остальных участников регистрационной программы."},
    {"L4", 16, 568, 985,
     "Вся предоставленная здесь информация рассматривается администрацией как анонимная, и не "
     "может быть передана или продана третьим лицам, а также использована в личных целях."},
    {"L5", 16, 584, 985,
     "За все возможные последствия передачи вами личной информации администрация "
     "ответственности не несёт, а также не отвечает за её хранение, распространение и "
     "использование."},
    {"L6", 16, 600, 985,
     "Вы обязуетесь чётко выполнять постановленные правила сервера и соблюдать кодекс, вежливо "
     "относиться ко всем участникам игры на сервере, а также администрации сервера."},
    {"L7", 16, 616, 985,
     "За невыполнение установленых правил, а также нарушения, (не)предусмотренные правилами "
     "следует наказание, установленное в правилах, вплоть до полного удаления вашего аккаунта."},
    {"L8", 16, 632, 985,
     "Если вы СОГЛАСНЫ с условиями данного соглашения - нажмите \"Далее\", если НЕ СОГЛАСНЫ - "
     "закройте кнопкой \"x\" или \"Выход\", и удалите программу с вашего носителя."},
    {"L9", 184, 656, 633,
     "Помните, что за использование данного ПО и сохранность вашей информации администрация "
     "ответственности не несёт!"},
    {"L10", 336, 672, 337, "Спасибо за регистрацию и вступление в наши боевые ряды!"},
};

constexpr int kAgreementHeight = 17;

// Passes a key press to a handler that may swallow it.
class KeyPressFilter : public QObject
{
public:
    // Parented to the object it is given, so it is destroyed with it. A true return from swallow
    // stops the key press from reaching the widget; all other events go to the base filter, which
    // lets them through.
    KeyPressFilter(QObject* parent, std::function<bool(const QKeyEvent&)> swallow)
        : QObject(parent), swallow_(std::move(swallow))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            return swallow_(*static_cast<QKeyEvent*>(event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QKeyEvent&)> swallow_;
};

// Turns every control character into a blank as it is typed or pasted, as a Windows single-line
// edit does: a line break must not reach the application file.
class SingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Never refuses input: the text is rewritten in place and accepted whatever it held, and the
    // cursor position is left as it was.
    State validate(QString& input, int&) const override
    {
        input = QString::fromStdU16String(SingleLineValue(input.toStdU16String()));
        return Acceptable;
    }
};

// Editable, so the player may type a value that is not in the list, while NoInsert keeps typed
// text out of the items; the length cap and the single-line rule apply to the combo's own line
// edit.
QWidget* MakeDropDown(QWidget* panel, const InputSpec& input)
{
    const auto& specs = DropDowns();
    const auto layout = std::find_if(specs.begin(), specs.end(), [&input](const DropDownSpec& s) {
        return qstrcmp(s.name, input.inputName) == 0;
    });
    auto* combo = new QComboBox(panel);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(input.maxLength);
    combo->setValidator(new SingleLineValidator(combo));
    for (const char* item : layout->items) {
        combo->addItem(QString::fromUtf8(item));
    }
    // findText gives -1 when the initial text is not one of the items, which leaves the combo with
    // no selection.
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(layout->initial)));
    return combo;
}

// A date picker that is one stop of the tab order, as a Windows date picker is: Tab and Shift+Tab
// leave it instead of stepping through its day, month and year, and Left and Right move between
// those.
class DatePicker : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    // Bypasses the date edit's own override, which moves between sections, and uses the plain
    // widget focus chain.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    void keyPressEvent(QKeyEvent* event) override
    {
        // step is +1 for Right, -1 for Left and 0 otherwise; any other key, or an arrow held with
        // a modifier, goes to the base class unchanged.
        const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
        if (step == 0 || event->modifiers() != Qt::NoModifier) {
            QDateEdit::keyPressEvent(event);
            return;
        }
        // Clamped, not wrapped: Left on the first section stays there (0 - 1 clamps to 0), and
        // Right on the last does the same; the whole new section is then selected so typed digits
        // replace it.
        setCurrentSectionIndex(std::clamp(currentSectionIndex() + step, 0, sectionCount() - 1));
        setSelectedSection(currentSection());
        event->accept();
    }
};

QWidget* MakeDatePicker(QWidget* panel)
{
    auto* picker = new DatePicker(panel);
    picker->setCalendarPopup(true);
    // The calendar names its months and days in Russian, whatever the system's locale.
    picker->calendarWidget()->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    // The display format follows the system's short date format with years widened to four digits;
    // only the popup calendar is forced to Russian.
    picker->setDisplayFormat(FourDigitYearFormat(QLocale().dateFormat(QLocale::ShortFormat)));
    return picker;
}

bool IsRequired(const InputSpec& layout)
{
    return QString::fromUtf8(layout.captionText).startsWith(QLatin1Char('*'));
}

// The caption as a screen reader names the field: without the mark of a required field and the
// colon that leads the eye to it.
QString AccessibleFieldName(const InputSpec& layout)
{
    QString name = WithoutRequiredMark(QString::fromUtf8(layout.captionText));
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name;
}

// The kind picks the widget. Every kind then gets the spec's object name, by which BuildInputs
// finds it again, and the spec's geometry, 97 pixels high for the memo and 21 for the rest. Edits
// get a length cap only when maxLength is not kNoLimit.
QWidget* MakeInput(QWidget* panel, const InputSpec& layout)
{
    QWidget* input = nullptr;
    switch (layout.kind) {
    case InputKind::Edit: {
        auto* edit = new QLineEdit(panel);
        edit->setValidator(new SingleLineValidator(edit));
        if (layout.maxLength != kNoLimit) {
            edit->setMaxLength(layout.maxLength);
        }
        input = edit;
        break;
    }
    case InputKind::Memo:
        input = new CommentMemo(panel, layout.maxLength);
        break;
    case InputKind::DatePicker:
        input = MakeDatePicker(panel);
        break;
    case InputKind::DropDown:
        input = MakeDropDown(panel, layout);
        break;
    }
    input->setObjectName(QString::fromUtf8(layout.inputName));
    input->setAccessibleName(AccessibleFieldName(layout));
    if (IsRequired(layout)) {
        input->setAccessibleDescription(kRequiredDescription);
    }
    const int height = layout.kind == InputKind::Memo ? kMemoHeight : kInputHeight;
    input->setGeometry(layout.left, layout.top, layout.width, height);
    return input;
}

// Required captions are maroon and the rest navy, placed kCaptionAbove above the input: for
// gNickEd at top 120 the caption's top is 102.
QLabel* MakeCaption(QWidget* panel, const InputSpec& layout)
{
    const QString text = QString::fromUtf8(layout.captionText);
    const QColor colour = IsRequired(layout) ? kMaroon : kNavy;
    return MakeLabel(panel, QString::fromUtf8(layout.captionName), text,
                     QRect(layout.left, layout.top - kCaptionAbove, 0, 0),
                     PixelFont(QStringLiteral("Tahoma"), layout.captionPixels), colour);
}

// Searches only the panel's direct children, where MakeInput put them; a wrong name or type gives
// null.
template <typename T> T* Child(QWidget* panel, const char* name)
{
    return panel->findChild<T*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

} // namespace

// Order matters: BuildInputs must fill the input members before WireHandlers connects to ageP_ and
// pidEd_, and the frames come first so that later siblings are drawn above them.
QuestionnairePage::QuestionnairePage(QWidget* panel, WizardState& state, PageFlow& flow)
    : panel_(panel), state_(state), flow_(flow)
{
    BuildFrames();
    BuildStaticTexts();
    BuildInputs();
    BuildAgreement();
    WireHandlers();
}

void QuestionnairePage::BuildFrames()
{
    for (const FrameSpec& layout : kFrames) {
        auto* frame = new QFrame(panel_);
        frame->setObjectName(QString::fromUtf8(layout.name));
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setGeometry(layout.geometry);
        // Only drawn: presses go to the page beneath, which drags the window.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void QuestionnairePage::BuildStaticTexts()
{
    for (const StaticTextSpec& layout : kStaticTexts) {
        QLabel* label =
            MakeLabel(panel_, QString::fromUtf8(layout.name), QString::fromUtf8(layout.text),
                      QRect(layout.left, layout.top, 0, 0),
                      PixelFont(QString::fromUtf8(layout.family), layout.pixels, layout.bold),
                      layout.colour, Qt::AlignHCenter | Qt::AlignTop);
        if (layout.dragSurface) {
            MakeDragSurface(label);
        }
    }
}

void QuestionnairePage::BuildInputs()
{
    // The pairs sort by tab order first; since the tabOrder values are unique, the widget pointer
    // never decides the order.
    std::vector<std::pair<int, QWidget*>> byTabOrder;
    for (const InputSpec& layout : kInputs) {
        QLabel* caption = MakeCaption(panel_, layout);
        QWidget* input = MakeInput(panel_, layout);
        // The caption labels the field for a screen reader too; on Linux a drop-down list's
        // name is its value, and its caption reaches the reader only this way.
        caption->setBuddy(input);
        byTabOrder.emplace_back(layout.tabOrder, input);
    }
    std::sort(byTabOrder.begin(), byTabOrder.end());
    for (const auto& entry : byTabOrder) {
        tabStops_.append(entry.second);
    }

    // Looked up by the names in kInputs, so renaming an inputName there means renaming it here;
    // each type must match the kind, and the DatePicker subclass answers to QDateEdit.
    prefixEd_ = Child<QLineEdit>(panel_, "PrefixEd");
    gNickEd_ = Child<QLineEdit>(panel_, "gNickEd");
    clanEd_ = Child<QLineEdit>(panel_, "ClanEd");
    pidEd_ = Child<QLineEdit>(panel_, "PIDEd");
    fNickEd_ = Child<QLineEdit>(panel_, "fNickEd");
    aliasEd_ = Child<QLineEdit>(panel_, "AliasEd");
    comment_ = Child<CommentMemo>(panel_, "Comment");
    nameEd_ = Child<QLineEdit>(panel_, "NameEd");
    ageP_ = Child<QDateEdit>(panel_, "AgeP");
    cityEd_ = Child<QLineEdit>(panel_, "CityEd");
    emailEd_ = Child<QLineEdit>(panel_, "EmailEd");
    icqEd_ = Child<QLineEdit>(panel_, "ICQEd");
    onceDateP_ = Child<QDateEdit>(panel_, "OnceDateP");
    gamerLevel_ = Child<QComboBox>(panel_, "GamerLevel");
    osEd_ = Child<QComboBox>(panel_, "OSEd");
    osVerEd_ = Child<QComboBox>(panel_, "OSVerEd");
}

// Word wrap is on but the height stays kAgreementHeight, so only what fits in 17 pixels shows;
// each line is also a drag surface for the window.
void QuestionnairePage::BuildAgreement()
{
    for (const AgreementSpec& layout : kAgreement) {
        auto* label = new QLabel(QString::fromUtf8(layout.text), panel_);
        label->setObjectName(QString::fromUtf8(layout.name));
        label->setGeometry(layout.left, layout.top, layout.width, kAgreementHeight);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TranslucentBackground);
        MakeDragSurface(label);
    }
}

void QuestionnairePage::WireHandlers()
{
    QObject::connect(ageP_, &QDateEdit::dateChanged, panel_, [this] { AgePChange(); });
    QObject::connect(pidEd_, &QLineEdit::textChanged, panel_, [this] { PIDEdChange(); });
    // The filter is a child of pidEd_. Each typed character passes through PIDEdKeyPress, and the
    // press is swallowed at the first character that comes back null: '7' passes, while 'a' or a
    // control character such as Backspace's is dropped. Empty text, as for Delete or Tab, swallows
    // nothing.
    pidEd_->installEventFilter(new KeyPressFilter(pidEd_, [this](const QKeyEvent& event) {
        const QString typed = TypedCharacters(event);
        return std::any_of(typed.begin(), typed.end(), [this](QChar c) {
            PIDEdKeyPress(c);
            return c.isNull();
        });
    }));
}

// Takes each control's current text or date as it stands; a drop-down gives its editable text,
// which need not be one of its items.
QuestionnaireValues QuestionnairePage::Values() const
{
    QuestionnaireValues values;
    values.prefix = prefixEd_->text();
    values.nick = gNickEd_->text();
    values.clan = clanEd_->text();
    values.pid = pidEd_->text();
    values.forumNick = fNickEd_->text();
    values.alias = aliasEd_->text();
    values.commentLines = comment_->lines();
    values.name = nameEd_->text();
    values.birthDate = ageP_->date();
    values.city = cityEd_->text();
    values.email = emailEd_->text();
    values.icq = icqEd_->text();
    values.osName = osEd_->currentText();
    values.osVer = osVerEd_->currentText();
    values.playingSince = onceDateP_->date();
    values.gamerLevel = gamerLevel_->currentText();
    return values;
}

// The flag is cleared after both dates are set, because setDate on AgeP can fire dateChanged, and
// AgePChange would then mark the birth date as given.
void QuestionnairePage::ResetQuestionnaireDates()
{
    ageP_->setDate(QDate::currentDate());
    onceDateP_->setDate(QDate::currentDate());
    state_.birthDateChanged = false;
}

// Any change of the birth date, by the player or by code, marks it as given until
// ResetQuestionnaireDates clears it.
void QuestionnairePage::AgePChange()
{
    state_.birthDateChanged = true;
}

void QuestionnairePage::PIDEdKeyPress(QChar& ch)
{
    ch = FilterProfileIdKey(ch);
}

// Catches text that the key filter never sees, such as a paste: "12a3" becomes "123". setText runs
// only when something changed, because it emits textChanged and re-enters here, where the second
// pass finds nothing to strip.
void QuestionnairePage::PIDEdChange()
{
    const QString text = pidEd_->text();
    if (text.isEmpty()) {
        return;
    }
    const QString stripped = StripProfileIdText(text);
    if (stripped != text) {
        pidEd_->setText(stripped);
    }
}

// Only the nick, the profile ID and the name are checked here; the birth date is judged through
// its changed flag.
bool QuestionnairePage::RequiredTextsGiven() const
{
    return !gNickEd_->text().isEmpty() && !pidEd_->text().isEmpty() && !nameEd_->text().isEmpty();
}

// The record is gathered and marked as agreed before judging, so it holds the page's values
// whatever the outcome; toInt gives 0 when AgeYears is empty or not a number.
void QuestionnairePage::Next3Click()
{
    GatherApplicationRecord(state_, *this);
    state_.record.License = u"I Agree";
    const int ageYears = QString::fromStdU16String(state_.record.AgeYears).toInt();

    QWidget* owner = panel_->window();
    // Only Proceed moves on. The age refusal starts the fade-out only after its box is dismissed,
    // since ShowError waits; the other two outcomes leave the page open for correction.
    switch (JudgeQuestionnaire(ageYears, state_.birthDateChanged, RequiredTextsGiven())) {
    case AcceptOutcome::Proceed:
        flow_.ShowRegTest();
        break;
    case AcceptOutcome::RequiredFieldsMissing:
        ShowError(owner, kRequiredFieldsMessage);
        break;
    case AcceptOutcome::AgeRefused:
        ShowError(owner, kAgeRefusedMessage);
        flow_.StartFadeOut();
        break;
    case AcceptOutcome::ImplausibleBirthDate:
        ShowError(owner, kImplausibleBirthDateMessage);
        break;
    }
}

// Widens only a standalone two-letter year: the lookarounds leave a longer run of y alone, so
// "dd.MM.yy" becomes "dd.MM.yyyy" while "dd.MM.yyyy" and a lone "y" stay as they are.
QString FourDigitYearFormat(const QString& shortDateFormat)
{
    QString format = shortDateFormat;
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

} // namespace tarvelin
