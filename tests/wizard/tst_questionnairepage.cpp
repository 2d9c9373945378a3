/*
 * Qt Test suite for a questionnaire page that the page's constructor builds as named child widgets
 * on a bare QWidget panel, sharing a WizardState and a FakeFlow. The tests check layout, fonts,
 * colours, tab order and input limits, and how key presses and clipboard pastes are filtered in
 * the edits, combos and comment memo. They also press the next-step handler and compare the record
 * left in the state and the entries logged by the flow. Each test gets a fresh panel, state, flow
 * and page from init, and cleanup destroys them in reverse order. Widgets are always looked up by
 * object name, so renaming one on the page breaks the matching rows here.
 */
#include "fakeflow.h"
#include "wizard/commentmemo.h"
#include "wizard/questionnairepage.h"
#include "wizard/widgets.h"
#include "wizard/wizardstate.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <memory>

using namespace tarvelin;

namespace {

// Expected flow log entries for the three error boxes Next3Click can show: required fields left
// empty, refused by age, and a birth date too recent to believe. The texts must match the page's
// wording character for character.
const QString kRequiredBox =
    QStringLiteral("box Ошибка: Пожалуйста, правильно заполните все обязательные поля");
const QString kAgeBox =
    QStringLiteral("box Ошибка: Регистрация недоступна вам из-за возрастных ограничений");
const QString kImplausibleBox = QStringLiteral("box Ошибка: Мы не считаем, что вы малолетний "
                                               "ребёнок, правильно заполняйте дату рождения ;)");

// Presses one key on a widget with the text X11 gives it.
void PressKey(QWidget* widget, QChar key)
{
    // The test tables write special keys as control characters, so each one is mapped to its Qt
    // key code; every other character goes to the default branch.
    switch (key.unicode()) {
    case '\b':
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Backspace, QStringLiteral("\b"),
                            Qt::NoModifier);
        return;
    case 0x7f:
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Delete, QStringLiteral("\u007f"),
                            Qt::NoModifier);
        return;
    // Return carries "\r" as its text, so a key filter that looks at the text sees it just as it
    // would see a typed character.
    case '\r':
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Return, QStringLiteral("\r"),
                            Qt::NoModifier);
        return;
    case 0x01: // Home, which types nothing
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Home, QString(), Qt::NoModifier);
        return;
    default:
        // Key_unknown with the character as text makes the widget insert that text, so Latin
        // letters, Cyrillic letters, digits and blanks all take the same path as real typing.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
}

// Sends the characters of keys one click at a time, in order; for example "\x01\x7f" presses Home
// and then Delete.
void Type(QWidget* widget, const QString& keys)
{
    for (const QChar key : keys) {
        PressKey(widget, key);
    }
}

// Where a label's line of text starts in its parent. The label itself may reach further out, to
// hold the ink of letters that overhang their line, which depends on the system's fonts.
QPoint LineStart(const QLabel* label)
{
    // The text's own width and height come from the label's font, and aligning that box inside
    // contentsRect gives where the first line of text begins. For a left-aligned label this is the
    // contents rect's top-left corner. Measuring the text this way means label geometry that
    // reaches past the text cannot move the result.
    const QFontMetrics metrics(label->font());
    const QRect line = QStyle::alignedRect(
        Qt::LeftToRight, label->alignment(),
        QSize(metrics.horizontalAdvance(label->text()), metrics.height()), label->contentsRect());
    return label->mapToParent(line.topLeft());
}

// The family a label of the layout's family is drawn in.
QString DrawnFamily(const QString& family)
{
#if defined(Q_OS_WIN)
    // Windows' MS Sans Serif is a bitmap font; the program draws its TrueType successor.
    if (family == QLatin1String("MS Sans Serif")) {
        return QStringLiteral("Microsoft Sans Serif");
    }
#endif
    return family;
}

} // namespace

// QTest runs each private slot as one test; a slot ending in _data fills the table of rows that
// the slot of the same name then reads with QFETCH.
class TestQuestionnairePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inputs_data();
    void inputs();
    void dropDowns_data();
    void dropDowns();
    void datePickersShowTheShortDate();
    void twoDigitYearsWidenToFour_data();
    void twoDigitYearsWidenToFour();
    void birthYearShowsAllFourDigitsInAnyLocale();
    void tabOrder();
    void staticTexts_data();
    void staticTexts();
    void agreement_data();
    void agreement();
    void framesAreSunkenPanels();

    void typedProfileId_data();
    void typedProfileId();
    void pastedProfileId_data();
    void pastedProfileId();
    void keyPressHandlerClearsNonDigits();
    void singleLineInputsBlankControlCharacters_data();
    void singleLineInputsBlankControlCharacters();
    void pastedLineBreaksCannotForgeTheRecord();

    void memoKeepsItsLimitWhenTyping();
    void memoKeepsItsLimitWhenPasting_data();
    void memoKeepsItsLimitWhenPasting();
    void memoLines_data();
    void memoLines();
    void wrappedParagraphGivesSeveralLines();

    void resetDatesClearsTheChangeFlag();
    void everyChangeOfTheBirthDateCounts();

    void next3_data();
    void next3();
    void next3GathersOnEveryPress();

private:
    // A missing control ends the whole run through qFatal rather than failing one check, because
    // every caller would dereference the pointer straight away.
    template <typename T> T* Find(const char* name) const
    {
        T* widget = panel->findChild<T*>(QString::fromUtf8(name));
        if (!widget) {
            qFatal("no control %s", name);
        }
        return widget;
    }
    // Sets the three fields that Next3Click treats as required: game nick, profile ID and name.
    void FillRequired(const QString& nick, const QString& pid, const QString& name);

    // Rebuilt by init for every test; page is given the panel as its parent and references to
    // state and flow, so it must not outlive any of them.
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<WizardState> state;
    std::unique_ptr<FakeFlow> flow;
    std::unique_ptr<QuestionnairePage> page;
};

// Built in dependency order because the page's constructor needs the panel, state and flow. The
// panel is given the size the layout expects, 1010 by 743.
void TestQuestionnairePage::init()
{
    panel = std::make_unique<QWidget>();
    panel->setObjectName(QStringLiteral("RegInfo"));
    panel->resize(1010, 743);
    state = std::make_unique<WizardState>();
    flow = std::make_unique<FakeFlow>();
    page = std::make_unique<QuestionnairePage>(panel.get(), *state, *flow);
    // Sets both date pickers to today and clears birthDateChanged, so each test starts with a
    // birth date the user has not touched.
    page->ResetQuestionnaireDates();
}

// Torn down in reverse order: the page goes first while the state, flow and panel it refers to
// still exist.
void TestQuestionnairePage::cleanup()
{
    page.reset();
    flow.reset();
    state.reset();
    panel.reset();
}

void TestQuestionnairePage::inputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    // A QLineEdit reports 32767 when no limit was set; inputs maps that value to 0 before
    // comparing.
    QTest::addColumn<int>("maxLength"); // 0: none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("captionText");
    QTest::addColumn<int>("captionPixels");

    const QString edit = QStringLiteral("QLineEdit");
    const QString date = QStringLiteral("QDateEdit");
    const QString combo = QStringLiteral("QComboBox");
    // Columns in order: object name, exact class name, geometry on the panel, length limit,
    // caption label name, caption text, caption pixel size.
    QTest::newRow("PrefixEd") << "PrefixEd" << edit << QRect(48, 120, 137, 21) << 6 << "PrefixL"
                              << QStringLiteral("Префикс:") << 17;
    QTest::newRow("gNickEd") << "gNickEd" << edit << QRect(192, 120, 281, 21) << 40 << "gNickL"
                             << QStringLiteral("*Ваш игровой Nick:") << 16;
    QTest::newRow("ClanEd") << "ClanEd" << edit << QRect(48, 176, 137, 21) << 25 << "ClanL"
                            << QStringLiteral("Клан:") << 17;
    QTest::newRow("PIDEd") << "PIDEd" << edit << QRect(192, 176, 281, 21) << 40 << "PIDL"
                           << QStringLiteral("*Уникальный номер Profile ID:") << 16;
    QTest::newRow("fNickEd") << "fNickEd" << edit << QRect(48, 232, 425, 21) << 40 << "fNickL"
                             << QStringLiteral("Ваш ник на форуме:") << 17;
    QTest::newRow("AliasEd") << "AliasEd" << edit << QRect(48, 288, 425, 21) << 40 << "AliasL"
                             << QStringLiteral("Позывной (ваше \"второе имя\" в игре):") << 17;
    // The class name is compared as QMetaObject reports it, with its namespace, so the memo must
    // be the CommentMemo class itself.
    QTest::newRow("Comment") << "Comment"
                             << "tarvelin::CommentMemo" << QRect(48, 365, 425, 97) << 255
                             << "CommentL" << QStringLiteral("Немного о себе / Ваш комментарий:")
                             << 17;
    QTest::newRow("NameEd") << "NameEd" << edit << QRect(536, 120, 425, 21) << 0 << "NameL"
                            << QStringLiteral("*Ваше имя:") << 16;
    QTest::newRow("AgeP") << "AgeP" << date << QRect(536, 160, 425, 21) << 0 << "AgeL"
                          << QStringLiteral("*Дата рождения:") << 16;
    QTest::newRow("CityEd") << "CityEd" << edit << QRect(536, 200, 425, 21) << 40 << "CityL"
                            << QStringLiteral("Город:") << 17;
    QTest::newRow("EmailEd") << "EmailEd" << edit << QRect(536, 240, 425, 21) << 40 << "EmailL"
                             << QStringLiteral("Адрес e-mail:") << 16;
    QTest::newRow("ICQEd") << "ICQEd" << edit << QRect(536, 280, 425, 21) << 40 << "ICQL"
                           << QStringLiteral("ICQ:") << 16;
    QTest::newRow("OnceDateP") << "OnceDateP" << date << QRect(536, 320, 425, 21) << 0
                               << "OnceDateL" << QStringLiteral("Ваш стаж в игре:") << 16;
    QTest::newRow("GamerLevel") << "GamerLevel" << combo << QRect(536, 360, 425, 21) << 40
                                << "GamerLevelL" << QStringLiteral("Ваш уровень игры:") << 16;
    QTest::newRow("OSEd") << "OSEd" << combo << QRect(536, 400, 425, 21) << 40 << "OSL"
                          << QStringLiteral("Операционная система:") << 16;
    QTest::newRow("OSVerEd") << "OSVerEd" << combo << QRect(536, 440, 425, 21) << 40 << "OSVerL"
                             << QStringLiteral("Версия / Service Pack:") << 16;
}

void TestQuestionnairePage::inputs()
{
    QFETCH(QString, input);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(int, maxLength);
    QFETCH(QString, caption);
    QFETCH(QString, captionText);
    QFETCH(int, captionPixels);

    auto* widget = panel->findChild<QWidget*>(input);
    QVERIFY(widget);
    // An exact class-name match, so a subclass of QLineEdit or QComboBox placed here would fail
    // this row.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(!IsDragSurface(widget));

    int limit = 0;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        limit = edit->maxLength() == 32767 ? 0 : edit->maxLength();
        QCOMPARE(edit->text(), QString());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable combo holds its limit on its internal line edit; dropDowns checks that both
        // combos are editable, so the lineEdit pointer exists here.
        limit = combo->lineEdit()->maxLength();
    } else if (auto* memo = dynamic_cast<CommentMemo*>(widget)) {
        limit = memo->maxLength();
        QCOMPARE(memo->toPlainText(), QString());
    }
    // Date pickers fall through every branch above and keep a limit of 0, matching their rows.
    QCOMPARE(limit, maxLength);

    auto* label = panel->findChild<QLabel*>(caption);
    QVERIFY(label);
    QCOMPARE(label->text(), captionText);
    // The caption's text must start at the input's left edge and its top must sit 17 to 20 pixels
    // above the input. For PrefixEd at y 120, the caption line must start between y 100 and 103;
    // the range leaves room for different fonts.
    const QPoint line = LineStart(label);
    QCOMPARE(line.x(), geometry.x());
    const int above = geometry.y() - line.y();
    QVERIFY2(above >= 17 && above <= 20, qPrintable(QString::number(above)));
    QCOMPARE(label->font().pixelSize(), captionPixels);
    QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
    QVERIFY(!label->font().bold());
    // Required fields are marked by a leading asterisk in the caption, and only those captions are
    // drawn in kMaroon; all other captions use kNavy.
    const QColor colour = captionText.startsWith(QLatin1Char('*')) ? kMaroon : kNavy;
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QVERIFY(!IsDragSurface(label));
}

void TestQuestionnairePage::dropDowns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("initial");

    // Each row lists the items in the order they must appear, plus the item shown when the page
    // opens.
    QTest::newRow("GamerLevel") << "GamerLevel"
                                << QStringList{"Начинающий", "Новичок", "Любитель", "Ветеран",
                                               "Профессионал"}
                                << QStringLiteral("Новичок");
    QTest::newRow("OSVerEd") << "OSVerEd"
                             << QStringList{"Beta",
                                            "RC",
                                            "RC0",
                                            "RC1",
                                            "Release",
                                            "Final",
                                            "Service Pack 1",
                                            "Service Pack 2",
                                            "Service Pack 3",
                                            "Service Pack 4"}
                             << QStringLiteral("Service Pack 3");
    // The OSEd list is assembled from parts: three older systems, five Vista and five Windows 7
    // editions for x86, the XP 64-bit edition, the same Vista and 7 editions for x64, three wine
    // entries and a final catch-all, 28 items in total.
    QStringList systems;
    for (const char* edition :
         {"Home Basic", "Home Premium", "Business", "Enterprise", "Ultimate"}) {
        systems << QStringLiteral("Microsoft Windows Vista %1 (x86)").arg(QLatin1String(edition));
    }
    QStringList sevens;
    for (const char* edition :
         {"Home Basic", "Home Premium", "Professional", "Enterprise", "Ultimate"}) {
        sevens << QStringLiteral("Microsoft Windows 7 %1 (x86)").arg(QLatin1String(edition));
    }
    QStringList all{"Microsoft Windows 2000 Professional (x86)",
                    "Microsoft Windows XP Professional (x86)",
                    "Microsoft Windows XP Home Edition (x86)"};
    all << systems << sevens << QStringLiteral("Microsoft Windows XP 64-bit Edition (x64)");
    // replaceInStrings changes the list it is called on, so it is applied to copies to keep
    // systems and sevens unchanged.
    all << QStringList(systems).replaceInStrings(QStringLiteral("(x86)"), QStringLiteral("(x64)"));
    all << QStringList(sevens).replaceInStrings(QStringLiteral("(x86)"), QStringLiteral("(x64)"));
    all << "Linux/Unix (wine)"
        << "Mac OS X (wine)"
        << "Solaris (wine)"
        << "..другая..";
    QTest::newRow("OSEd") << "OSEd" << all
                          << QStringLiteral("Microsoft Windows XP Professional (x86)");
}

void TestQuestionnairePage::dropDowns()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(QString, initial);

    auto* combo = panel->findChild<QComboBox*>(name);
    // NoInsert keeps typed text out of the item list, so the count check below still holds after
    // the user types.
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown << combo->itemText(i);
    }
    QCOMPARE(shown, items);
    QCOMPARE(combo->currentText(), initial);

    // Any typed text up to the limit is taken as it is.
    combo->setEditText(QString(50, QLatin1Char('x')));
    // The 50 characters are cut to 40 by the line edit's length limit, with no other change.
    QCOMPARE(combo->currentText(), QString(40, QLatin1Char('x')));
}

void TestQuestionnairePage::datePickersShowTheShortDate()
{
    for (const char* name : {"AgeP", "OnceDateP"}) {
        auto* picker = Find<QDateEdit>(name);
        // Both pickers share the same setup: a popup calendar, the locale's short date format with
        // its year widened, and today's date set by init.
        QVERIFY(picker->calendarPopup());
        QCOMPARE(picker->displayFormat(),
                 FourDigitYearFormat(QLocale().dateFormat(QLocale::ShortFormat)));
        QCOMPARE(picker->date(), QDate::currentDate());
    }
}

// Rows for the format helper alone: a two-digit yy becomes yyyy wherever it stands, while formats
// that already show four digits or a month name pass through unchanged.
void TestQuestionnairePage::twoDigitYearsWidenToFour_data()
{
    QTest::addColumn<QString>("shortFormat");
    QTest::addColumn<QString>("pickerFormat");
    QTest::newRow("US") << "M/d/yy"
                        << "M/d/yyyy";
    QTest::newRow("German") << "dd.MM.yy"
                            << "dd.MM.yyyy";
    QTest::newRow("year first") << "yy-MM-dd"
                                << "yyyy-MM-dd";
    QTest::newRow("Russian, already four") << "dd.MM.yyyy"
                                           << "dd.MM.yyyy";
    QTest::newRow("month name") << "d MMM yyyy"
                                << "d MMM yyyy";
}

void TestQuestionnairePage::twoDigitYearsWidenToFour()
{
    QFETCH(QString, shortFormat);
    QFETCH(QString, pickerFormat);
    QCOMPARE(FourDigitYearFormat(shortFormat), pickerFormat);
}

void TestQuestionnairePage::birthYearShowsAllFourDigitsInAnyLocale()
{
    // A two-digit year typed as 90 would be taken for 2090 and refused as a child's birth date.
    const QLocale previous;
    // The page reads the default locale when it is built, so the US locale must be set before
    // construction. It is restored before any check, because a failing QVERIFY returns at once and
    // would otherwise leave the locale changed for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget usPanel;
    // A second page on its own panel; it shares the test's state and flow, which outlive it.
    const QuestionnairePage usPage(&usPanel, *state, *flow);
    auto* picker = usPanel.findChild<QDateEdit*>(QStringLiteral("AgeP"));
    QLocale::setDefault(previous);
    QVERIFY(picker != nullptr);
    picker->setDate(QDate(1990, 1, 2));
    // The US short format M/d/yy widens to M/d/yyyy, so 2 January 1990 shows as 1/2/1990 rather
    // than a two-digit year.
    QCOMPARE(picker->text(), QStringLiteral("1/2/1990"));
}

void TestQuestionnairePage::tabOrder()
{
    // All sixteen inputs from inputs_data, in the order that Tab must visit them.
    const QStringList order{"NameEd",   "gNickEd", "PIDEd",   "fNickEd", "OnceDateP", "GamerLevel",
                            "AgeP",     "EmailEd", "ICQEd",   "OSEd",    "OSVerEd",   "Comment",
                            "PrefixEd", "ClanEd",  "AliasEd", "CityEd"};
    // The page's list of stops, which the window's Tab follows.
    QStringList stops;
    for (const QWidget* stop : page->TabStops()) {
        stops << stop->objectName();
    }
    QCOMPARE(stops, order);
}

void TestQuestionnairePage::staticTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");
    // Columns: label name, text, where its line of text starts on the panel, font family as the
    // layout names it, pixel size, bold, text colour, and whether the label is a drag surface.
    QTest::addColumn<bool>("dragSurface");

    QTest::newRow("Anketa") << "Anketa" << QStringLiteral("Личная анкета игрока") << QPoint(408, 32)
                            << "Tahoma" << 19 << false << QColor(Qt::black) << true;
    QTest::newRow("GameInfo") << "GameInfo" << QStringLiteral("Игровые данные:") << QPoint(184, 64)
                              << "Arial" << 17 << true << QColor(Qt::black) << false;
    QTest::newRow("PersonalInfo") << "PersonalInfo" << QStringLiteral("Персональная информация:")
                                  << QPoint(624, 64) << "Arial" << 17 << true << QColor(Qt::black)
                                  << false;
    // MS Sans Serif is compared through DrawnFamily, so on Windows these rows expect Microsoft
    // Sans Serif.
    QTest::newRow("PS01") << "PS01"
                          << QStringLiteral(
                                 "Поля \"Префикс\" и \"*Ваш игровой Nick\" заполняются латиницей.")
                          << QPoint(48, 140) << "MS Sans Serif" << 11 << false << kGreyColour
                          << true;
    QTest::newRow("PS03") << "PS03"
                          << QStringLiteral(
                                 "Поле *Profile ID (PID) можно заполнять только цифрами.")
                          << QPoint(48, 196) << "MS Sans Serif" << 11 << false << kGreyColour
                          << true;
    QTest::newRow("PS02") << "PS02"
                          << QStringLiteral("Поля, выделенные красным цветом и отметкой \"*\" - "
                                            "обязательны для заполнения.")
                          << QPoint(16, 488) << "MS Sans Serif" << 11 << false << kMaroon << true;
}

void TestQuestionnairePage::staticTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    QFETCH(bool, dragSurface);

    auto* label = panel->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // Compared through LineStart rather than geometry, so the label's box may be larger than its
    // text without failing the row.
    QCOMPARE(LineStart(label), position);
    QCOMPARE(label->font().family(), DrawnFamily(family));
    QCOMPARE(label->font().pixelSize(), pixels);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(IsDragSurface(label), dragSurface);
}

void TestQuestionnairePage::agreement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // The agreement labels are checked by exact geometry, unlike the captions and static texts,
    // which are checked by where their text starts.
    QTest::newRow("L1") << "L1" << QRect(464, 512, 81, 17) << QStringLiteral("СОГЛАШЕНИЕ");
    QTest::newRow("L2") << "L2" << QRect(16, 536, 985, 17)
                        << QStringLiteral(
                               "Нажимая кнопку \"Далее\" вы автоматически соглашаетесь с условиями "
                               "данной программы и регистрации на сервере, пожалуйста ВНИМАТЕЛЬНО "
                               "прочитайте условия данного соглашения.");
    QTest::newRow("L3") << "L3" << QRect(16, 552, 985, 17)
                        << QStringLiteral("Вы подтверждаете, что вам есть полных 15 лет, вы не "
                                          "страдаете психическими расстройствами и не можете "
                                          "представлять опасность для остальных участников "
                                          "регистрационной программы.");
    QTest::newRow("L4") << "L4" << QRect(16, 568, 985, 17)
                        << QStringLiteral("Вся предоставленная здесь информация рассматривается "
                                          "администрацией как анонимная, и не может быть передана "
                                          "или продана третьим лицам, а также использована в "
                                          "личных целях.");
    QTest::newRow("L5") << "L5" << QRect(16, 584, 985, 17)
                        << QStringLiteral("За все возможные последствия передачи вами личной "
                                          "информации администрация ответственности не несёт, а "
                                          "также не отвечает за её хранение, распространение и "
                                          "использование.");
    QTest::newRow("L6") << "L6" << QRect(16, 600, 985, 17)
                        << QStringLiteral("Вы обязуетесь чётко выполнять постановленные правила "
                                          "сервера и соблюдать кодекс, вежливо относиться ко всем "
                                          "участникам игры на сервере, а также администрации "
                                          "сервера.");
    QTest::newRow("L7") << "L7" << QRect(16, 616, 985, 17)
                        << QStringLiteral("За невыполнение установленых правил, а также нарушения, "
                                          "(не)предусмотренные правилами следует наказание, "
                                          "установленное в правилах, вплоть до полного удаления "
                                          "вашего аккаунта.");
    QTest::newRow("L8") << "L8" << QRect(16, 632, 985, 17)
                        << QStringLiteral("Если вы СОГЛАСНЫ с условиями данного соглашения - "
                                          "нажмите \"Далее\", если НЕ СОГЛАСНЫ - закройте кнопкой "
                                          "\"x\" или \"Выход\", и удалите программу с вашего "
                                          "носителя.");
    QTest::newRow("L9") << "L9" << QRect(184, 656, 633, 17)
                        << QStringLiteral("Помните, что за использование данного ПО и сохранность "
                                          "вашей информации администрация ответственности не "
                                          "несёт!");
    QTest::newRow("L10") << "L10" << QRect(336, 672, 337, 17)
                         << QStringLiteral(
                                "Спасибо за регистрацию и вступление в наши боевые ряды!");
}

void TestQuestionnairePage::agreement()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    auto* label = panel->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->geometry(), geometry);
    // Every agreement line must word-wrap, be centred horizontally and act as a drag surface.
    QVERIFY(label->wordWrap());
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QVERIFY(IsDragSurface(label));
}

void TestQuestionnairePage::framesAreSunkenPanels()
{
    // Five frames with their exact geometry; every one must be a sunken panel.
    const QList<std::pair<const char*, QRect>> frames{{"br01", {16, 56, 489, 425}},
                                                      {"br02", {504, 56, 489, 425}},
                                                      {"br03", {24, 335, 473, 138}},
                                                      {"br04", {24, 88, 473, 241}},
                                                      {"br05", {512, 89, 473, 384}}};
    for (const auto& [name, geometry] : frames) {
        auto* frame = Find<QFrame>(name);
        QCOMPARE(frame->geometry(), geometry);
        QCOMPARE(frame->frameShape(), QFrame::Panel);
        QCOMPARE(frame->frameShadow(), QFrame::Sunken);
    }
}

void TestQuestionnairePage::typedProfileId_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys"); // \b Backspace, \x7f Delete, \r Enter, \x01 Home
    QTest::addColumn<QString>("after");

    // Typing checks on the profile ID: only digits get in, and the field keeps a 40-character
    // limit.
    QTest::newRow("digits-and-a-letter") << QString() << "12a3"
                                         << "123";
    // Backspace is discarded as well, so typing it leaves the text unchanged.
    QTest::newRow("backspace-does-nothing") << "123"
                                            << "\b\b"
                                            << "123";
    // Home moves the cursor to the start and Delete then removes the character after it: "123"
    // becomes "23".
    QTest::newRow("delete-still-deletes") << "123"
                                          << "\x01\x7f"
                                          << "23";
    // Return and the blank are dropped and only the 6 is added after the 5.
    QTest::newRow("enter-and-blank") << "5"
                                     << "\r 6"
                                     << "56";
    QTest::newRow("cyrillic-typed") << "7" << QStringLiteral("жЖ8") << "78";
    QTest::newRow("punctuation") << QString() << "-+.,:/9"
                                 << "9";
    // With 39 characters already in the field, only the 2 fits; the 3 and 4 are refused by the
    // 40-character limit.
    QTest::newRow("at-most-40") << QString(39, QLatin1Char('1')) << "234"
                                << QString(39, QLatin1Char('1')) + "2";
}

void TestQuestionnairePage::typedProfileId()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);

    auto* pid = Find<QLineEdit>("PIDEd");
    pid->setText(before);
    Type(pid, keys);
    QCOMPARE(pid->text(), after);
}

void TestQuestionnairePage::pastedProfileId_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");

    // Pasting is filtered differently from typing: Latin letters, the colon, blanks, tabs and line
    // breaks are removed, but Cyrillic letters remain, as the next row shows.
    QTest::newRow("letters-colon-blank") << QString() << "ab: 1234"
                                         << "1234";
    QTest::newRow("cyrillic-stays") << "1" << QStringLiteral("жЖ2") << QStringLiteral("1жЖ2");
    QTest::newRow("nothing-left") << "12"
                                  << "x y"
                                  << "12";
    QTest::newRow("tab-and-newline") << QString() << "4\t5\n6"
                                     << "456";
    // 45 nines followed by a letter leave exactly 40 nines.
    QTest::newRow("cut-to-40-first")
        << QString() << QString(45, QLatin1Char('9')) + "a" << QString(40, QLatin1Char('9'));
}

void TestQuestionnairePage::pastedProfileId()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);

    auto* pid = Find<QLineEdit>("PIDEd");
    pid->setText(before);
    // The paste goes through the application clipboard, so this test replaces whatever the
    // clipboard held.
    QApplication::clipboard()->setText(pasted);
    pid->paste();
    QCOMPARE(pid->text(), after);
}

void TestQuestionnairePage::keyPressHandlerClearsNonDigits()
{
    // PIDEdKeyPress takes its character by reference and sets it to zero for anything but a digit.
    // Here that is a letter, Backspace, Return, a blank and a Cyrillic letter, each checked on its
    // own.
    for (const QChar typed : QStringLiteral("a\b\r ж")) {
        QChar key = typed;
        page->PIDEdKeyPress(key);
        QCOMPARE(key, QChar(0));
    }
    // A digit is left as it was.
    QChar digit(QLatin1Char('7'));
    page->PIDEdKeyPress(digit);
    QCOMPARE(digit, QChar(QLatin1Char('7')));
}

void TestQuestionnairePage::singleLineInputsBlankControlCharacters_data()
{
    QTest::addColumn<QString>("input");
    // The nine single-line edits plus the line edits inside the three combos; PIDEd is left out
    // because it has its own filter.
    for (const char* name : {"PrefixEd", "gNickEd", "ClanEd", "fNickEd", "AliasEd", "NameEd",
                             "CityEd", "EmailEd", "ICQEd", "GamerLevel", "OSEd", "OSVerEd"}) {
        QTest::newRow(name) << QString::fromUtf8(name);
    }
}

void TestQuestionnairePage::singleLineInputsBlankControlCharacters()
{
    QFETCH(QString, input);
    auto* edit = panel->findChild<QLineEdit*>(input);
    // For a combo the name belongs to the combo itself, so its internal line edit is the one
    // tested.
    if (auto* combo = panel->findChild<QComboBox*>(input)) {
        edit = combo->lineEdit();
    }
    QVERIFY(edit != nullptr);
    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("1\r\n2\t3"));
    edit->paste();
    // Each control character becomes one blank, so the CR LF pair gives two: "1\r\n2\t3" becomes
    // "1  2 3".
    QCOMPARE(edit->text(), QStringLiteral("1  2 3"));
    edit->clear();
    // The same rule holds for inserted text, ESC and the U+0085 line break included.
    edit->insert(QStringLiteral("a\x1b"
                                "b\u0085"));
    QCOMPARE(edit->text(), QStringLiteral("a b "));
}

void TestQuestionnairePage::pastedLineBreaksCannotForgeTheRecord()
{
    // The required fields are filled in so Next3Click reaches the point where it stores the ICQ
    // value.
    FillRequired(QStringLiteral("Sniper"), QStringLiteral("43215"), QStringLiteral("Иван"));
    auto* icq = Find<QLineEdit>("ICQEd");
    QApplication::clipboard()->setText(
        QStringLiteral("555\r\n[Examine]\r\nUserScore=200\r\nTestTime="));
    icq->paste();
    page->Next3Click();
    // Each CR LF in the paste became two blanks, so the stored ICQ value stays one line and cannot
    // start new lines in the record.
    QCOMPARE(QString::fromStdU16String(state->record.ICQ),
             QStringLiteral("555  [Examine]  UserScore=200  TestTime="));
}

void TestQuestionnairePage::memoKeepsItsLimitWhenTyping()
{
    auto* memo = Find<CommentMemo>("Comment");
    // 253 characters leave room for two more under the memo's 255 limit.
    memo->setPlainText(QString(253, QLatin1Char('a')));
    memo->moveCursor(QTextCursor::End);
    Type(memo, QStringLiteral("bcd"));
    // Of "bcd", only b and c fit; the d is dropped.
    QCOMPARE(memo->toPlainText(), QString(253, QLatin1Char('a')) + "bc");
    Type(memo, QStringLiteral("\r"));
    // With the memo full, Return adds no line break.
    QCOMPARE(memo->toPlainText().size(), 255);

    // Typing over a selection replaces it, so there is room again.
    memo->selectAll();
    Type(memo, QStringLiteral("x\ry"));
    // Return typed into the memo is stored as a newline.
    QCOMPARE(memo->toPlainText(), QStringLiteral("x\ny"));
}

void TestQuestionnairePage::memoKeepsItsLimitWhenPasting_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<int>("pasted");
    QTest::addColumn<QString>("after");
    // Builds the expected memo text: a run of 'a' followed by a run of 'b'.
    const auto text = [](int as, int bs) {
        return QString(as, QLatin1Char('a')) + QString(bs, QLatin1Char('b'));
    };
    QTest::newRow("fits") << 100 << false << 155 << text(100, 155);
    // 250 characters plus a 10-character paste keep only 5 of the pasted characters, for 255 in
    // all.
    QTest::newRow("cut") << 250 << false << 10 << text(250, 5);
    QTest::newRow("full") << 255 << false << 3 << text(255, 0);
    // A paste over a full selection replaces it, and the pasted text is then cut to 255 characters
    // on its own.
    QTest::newRow("over-a-selection") << 255 << true << 300 << text(0, 255);
    QTest::newRow("small-over-a-selection") << 255 << true << 7 << text(0, 7);
}

void TestQuestionnairePage::memoKeepsItsLimitWhenPasting()
{
    QFETCH(int, before);
    QFETCH(bool, selectAll);
    QFETCH(int, pasted);
    QFETCH(QString, after);

    auto* memo = Find<CommentMemo>("Comment");
    memo->setPlainText(QString(before, QLatin1Char('a')));
    memo->moveCursor(QTextCursor::End);
    if (selectAll) {
        memo->selectAll();
    }
    QApplication::clipboard()->setText(QString(pasted, QLatin1Char('b')));
    memo->paste();
    QCOMPARE(memo->toPlainText(), after);
}

void TestQuestionnairePage::memoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // lines() returns no lines for empty text, and a single break at the end does not add an empty
    // last line. A second break at the end does add one, and a lone break gives one empty line.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one") << "hello" << QStringList{"hello"};
    QTest::newRow("middle-empty") << "one\n\nthree" << QStringList{"one", "", "three"};
    QTest::newRow("break-at-end") << "abc\n" << QStringList{"abc"};
    QTest::newRow("two-breaks-at-end") << "abc\n\n" << QStringList{"abc", ""};
    QTest::newRow("only-a-break") << "\n" << QStringList{""};
}

void TestQuestionnairePage::memoLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    auto* memo = Find<CommentMemo>("Comment");
    memo->setPlainText(text);
    QCOMPARE(memo->lines(), lines);
}

void TestQuestionnairePage::wrappedParagraphGivesSeveralLines()
{
    auto* memo = Find<CommentMemo>("Comment");
    QString paragraph;
    // Repeats the phrase until the text has at least 200 characters, which takes 19 copies, or 209
    // characters. With the break and "last" added, the total stays within the memo's 255 limit.
    while (paragraph.size() < 200) {
        paragraph += QStringLiteral("слово word ");
    }
    memo->setPlainText(paragraph + "\nlast");
    const QStringList lines = memo->lines();
    // lines() splits a paragraph where the memo wraps it, so the one long paragraph must give at
    // least two lines before "last".
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QStringLiteral("last"));
    // Joined with no separator, the wrapped lines rebuild the paragraph exactly, so no character
    // is dropped or added at the wrap points.
    QCOMPARE(QStringList(lines.mid(0, lines.size() - 1)).join(QString()), paragraph);
    const int width = memo->contentsRect().width();
    for (const QString& line : lines) {
        // Each line, without its leading and trailing blanks, must fit the memo's inner width.
        QVERIFY(memo->fontMetrics().horizontalAdvance(line.trimmed()) <= width);
    }
}

void TestQuestionnairePage::resetDatesClearsTheChangeFlag()
{
    // A change to the birth date sets birthDateChanged in the shared state.
    Find<QDateEdit>("AgeP")->setDate(QDate(1990, 5, 5));
    Find<QDateEdit>("OnceDateP")->setDate(QDate(2005, 5, 5));
    QVERIFY(state->birthDateChanged);
    // Reset puts both pickers back to today and clears the flag again.
    page->ResetQuestionnaireDates();
    QCOMPARE(Find<QDateEdit>("AgeP")->date(), QDate::currentDate());
    QCOMPARE(Find<QDateEdit>("OnceDateP")->date(), QDate::currentDate());
    QVERIFY(!state->birthDateChanged);
}

void TestQuestionnairePage::everyChangeOfTheBirthDateCounts()
{
    auto* age = Find<QDateEdit>("AgeP");
    // A change to OnceDateP alone does not set the flag.
    Find<QDateEdit>("OnceDateP")->setDate(QDate(2005, 5, 5));
    QVERIFY(!state->birthDateChanged);
    age->setDate(QDate::currentDate().addDays(-1));
    QVERIFY(state->birthDateChanged);
    // Even a change back to today counts, so the flag, once set, stays set.
    age->setDate(QDate::currentDate());
    QVERIFY(state->birthDateChanged);
}

void TestQuestionnairePage::FillRequired(const QString& nick, const QString& pid,
                                         const QString& name)
{
    Find<QLineEdit>("gNickEd")->setText(nick);
    Find<QLineEdit>("PIDEd")->setText(pid);
    Find<QLineEdit>("NameEd")->setText(name);
}

void TestQuestionnairePage::next3_data()
{
    // INT_MIN leaves the picker as init set it. The expected years in each row equal the day count
    // divided by 365 with the fraction dropped: 5474 days give 14, 9000 give 24, and 400 days
    // ahead give -1.
    QTest::addColumn<int>("daysBeforeToday"); // the birth date; INT_MIN: never touched
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("years");
    QTest::addColumn<QStringList>("log");

    const int untouched = INT_MIN;
    const QStringList onward{"ShowRegTest"};
    const QStringList required{kRequiredBox};
    const QStringList refused{kAgeBox, "StartFadeOut"};
    const QStringList implausible{kImplausibleBox};

    // An untouched birth date shows the required-fields box, while a date changed back to today
    // shows the implausible-date box.
    QTest::newRow("untouched-today") << untouched << "Nick"
                                     << "Name"
                                     << "1"
                                     << "0" << required;
    QTest::newRow("changed-back-to-today") << 0 << "Nick"
                                           << "Name"
                                           << "1"
                                           << "0" << implausible;
    // 5475 days, which is 15 times 365, is the first count that passes the age check; one day less
    // is refused with the age box and a fade-out.
    QTest::newRow("5475-days") << 5475 << "Nick"
                               << "Name"
                               << "1"
                               << "15" << onward;
    QTest::newRow("5474-days") << 5474 << "Nick"
                               << "Name"
                               << "1"
                               << "14" << refused;
    // Six years is still refused only for age, while 2189 days, counted as 5 years, shows the
    // implausible-date box instead.
    QTest::newRow("2190-days") << 2190 << "Nick"
                               << "Name"
                               << "1"
                               << "6" << refused;
    QTest::newRow("2189-days") << 2189 << "Nick"
                               << "Name"
                               << "1"
                               << "5" << implausible;
    QTest::newRow("tomorrow") << -1 << "Nick"
                              << "Name"
                              << "1"
                              << "0" << implausible;
    QTest::newRow("400-days-ahead") << -400 << "Nick"
                                    << "Name"
                                    << "1"
                                    << "-1" << implausible;
    // Blank-only nick and name count as filled in.
    QTest::newRow("blanks-are-text") << 9000 << " "
                                     << "   "
                                     << "7"
                                     << "24" << onward;
    QTest::newRow("no-name") << 9000 << "Nick"
                             << ""
                             << "1"
                             << "24" << required;
    QTest::newRow("no-nick") << 9000 << ""
                             << "Name"
                             << "1"
                             << "24" << required;
    QTest::newRow("no-pid") << 9000 << "Nick"
                            << "Name"
                            << ""
                            << "24" << required;
    // All fields are empty here, yet the age box comes first, so the age check runs before the
    // required-fields check.
    QTest::newRow("age-before-fields") << 4000 << ""
                                       << ""
                                       << ""
                                       << "10" << refused;
}

void TestQuestionnairePage::next3()
{
    QFETCH(int, daysBeforeToday);
    QFETCH(QString, nick);
    QFETCH(QString, name);
    QFETCH(QString, pid);
    QFETCH(QString, years);
    QFETCH(QStringList, log);

    auto* age = Find<QDateEdit>("AgeP");
    if (daysBeforeToday != INT_MIN) {
        // The picker starts at today, and setting the same date again would register no change.
        // Going through 1980 first makes sure the final date always counts as a change, even for
        // the 0-day row.
        age->setDate(QDate(1980, 1, 1));
        age->setDate(QDate::currentDate().addDays(-daysBeforeToday));
    }
    FillRequired(nick, pid, name);

    page->Next3Click();

    QCOMPARE(flow->log, log);
    // Every box shown must be an error box.
    QVERIFY(!flow->boxIsError.contains(false));
    QCOMPARE(QString::fromStdU16String(state->record.AgeYears), years);
    // License is set to "I Agree" in every row, whether or not the page moves on.
    QCOMPARE(QString::fromStdU16String(state->record.License), QStringLiteral("I Agree"));
    QCOMPARE(QString::fromStdU16String(state->record.Name), name);
    QCOMPARE(QString::fromStdU16String(state->record.Nick), nick);
}

void TestQuestionnairePage::next3GathersOnEveryPress()
{
    // The empty name makes the first press fail the required check, but the profile ID is stored
    // anyway.
    FillRequired(QStringLiteral("Nick"), QStringLiteral("42"), QString());
    page->Next3Click();
    QCOMPARE(QString::fromStdU16String(state->record.PID), QStringLiteral("42"));

    // Clearing License shows that the second press sets it again rather than keeping the earlier
    // value.
    state->record.License.clear();
    Find<QLineEdit>("PIDEd")->setText(QStringLiteral("4321"));
    Find<QLineEdit>("CityEd")->setText(QStringLiteral(" Москва "));
    page->Next3Click();
    QCOMPARE(QString::fromStdU16String(state->record.PID), QStringLiteral("4321"));
    // The city is stored as typed, with its leading and trailing blanks kept.
    QCOMPARE(QString::fromStdU16String(state->record.City), QStringLiteral(" Москва "));
    QCOMPARE(QString::fromStdU16String(state->record.License), QStringLiteral("I Agree"));
    // Both presses show the required-fields box, since the name is still empty.
    QCOMPARE(flow->log, QStringList(2, kRequiredBox));
}

QTEST_MAIN(TestQuestionnairePage)
#include "tst_questionnairepage.moc"
