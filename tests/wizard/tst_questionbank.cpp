/*
 * Checks the built-in questionnaire: IsCorrectAnswer against the answer key for all twenty
 * questions, and the texts QuestionBank stores. IsCorrectAnswer takes a question numbered from 1
 * and an answer from 1 for A to 4 for D. QuestionBank is indexed from 0, so question n is entry n
 * - 1 and answer k is answers.at(k - 1). Entries are read as UTF-8 byte strings and compared
 * character for character, blanks included.
 */
#include "wizard/questionbank.h"

#include <QString>
#include <QTest>

using namespace tarvelin;

namespace {

// Converting from UTF-8 makes the comparisons work on characters, which the Cyrillic texts need.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestQuestionBank : public QObject
{
    Q_OBJECT

private slots:
    void keyCoversEveryPair_data();
    void keyCoversEveryPair();
    void rejectsUnansweredAndUnknownQuestions_data();
    void rejectsUnansweredAndUnknownQuestions();
    void exactTexts_data();
    void exactTexts();
    void answersCarryTheirLetter();
    void blankRunsBeforeTheLastSentence_data();
    void blankRunsBeforeTheLastSentence();
    void medicAndGunnerShareAnswerD();
};

void TestQuestionBank::keyCoversEveryPair_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("correct");

    // The key in question order, A = 1 .. D = 4.
    const QString key = QStringLiteral("BCCDAABCABCBBADDACCC");
    // Eighty rows, one for each question and answer, so a wrong key entry fails rows of just that
    // question.
    for (int question = 1; question <= 20; ++question) {
        const int correctAnswer = key.at(question - 1).unicode() - 'A' + 1;
        for (int answer = 1; answer <= 4; ++answer) {
            QTest::addRow("q%d-a%d", question, answer)
                << question << answer << (answer == correctAnswer);
        }
    }
}

void TestQuestionBank::keyCoversEveryPair()
{
    QFETCH(int, question);
    QFETCH(int, answer);
    QFETCH(bool, correct);
    QCOMPARE(IsCorrectAnswer(question, answer), correct);
}

void TestQuestionBank::rejectsUnansweredAndUnknownQuestions_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("answer");
    for (int question = 1; question <= 20; ++question) {
        // Answer 0 stands for no answer and is never correct.
        QTest::addRow("q%d-unanswered", question) << question << 0;
    }
    // Questions 0 and 21 lie just outside 1 to 20 and are rejected with every answer, as are
    // answer 5 and question -1.
    for (int answer = 0; answer <= 4; ++answer) {
        QTest::addRow("q21-a%d", answer) << 21 << answer;
        QTest::addRow("q0-a%d", answer) << 0 << answer;
    }
    QTest::newRow("q1-a5") << 1 << 5;
    QTest::newRow("q-1-a2") << -1 << 2;
}

void TestQuestionBank::rejectsUnansweredAndUnknownQuestions()
{
    QFETCH(int, question);
    QFETCH(int, answer);
    QVERIFY(!IsCorrectAnswer(question, answer));
}

void TestQuestionBank::exactTexts_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("answer"); // 0 = the question text
    QTest::addColumn<QString>("text");

    QTest::newRow("q1") << 1 << 0
                        << QStringLiteral(
                               "Минимальное соединение войск используемое в игре Battlefield 2");
    QTest::newRow("q1-B") << 1 << 2 << QStringLiteral("B. Сквад");
    QTest::newRow("q3-A") << 3 << 1
                          << QStringLiteral("A. Обмениваться информацией \"волкам-одиночкам\"");
    QTest::newRow("q4") << 4 << 0
                        << QStringLiteral(
                               "Нажатие клавиши PageUp после вашей смерти от руки союзника и "
                               "появления на экране сообщения: \"Do you want to forgive the team "
                               "killer?\" будет означать:");
    QTest::newRow("q7-C") << 7 << 3
                          << QStringLiteral("C. Написать в чате: \"тра-та-та... вы все убиты!\"");
    QTest::newRow("q11-B") << 11 << 2 << QStringLiteral("B. О_о");
    QTest::newRow("q13-B") << 13 << 2
                           << QStringLiteral(
                                  "B. Убийства союзника и его вокрешении на точке респауна");
    QTest::newRow("q15-D") << 15 << 4
                           << QStringLiteral(
                                  "D. Уничтожение живой силы противника на больших дистанциях, "
                                  "своевременное предупреждение союзников о замеченных силах "
                                  "противника");
    QTest::newRow("q19") << 19 << 0
                         << QStringLiteral("Как называется запрещённая графическая настройка "
                                           "видеокарты, позволяющая убрать траву");
    QTest::newRow("q20-D") << 20 << 4 << QStringLiteral("D. Залезу в гугл чтобы найти свежие читы");
}

void TestQuestionBank::exactTexts()
{
    QFETCH(int, question);
    QFETCH(int, answer);
    QFETCH(QString, text);
    // Question numbers start at 1 and the bank at 0, hence the minus one; answer 0 selects the
    // question text.
    const BankQuestion& entry = QuestionBank().at(question - 1);
    QCOMPARE(Text(answer == 0 ? entry.text : entry.answers.at(answer - 1)), text);
}

void TestQuestionBank::answersCarryTheirLetter()
{
    for (const BankQuestion& entry : QuestionBank()) {
        for (int answer = 0; answer < 4; ++answer) {
            // Each entry holds four answers, and answer k must begin with its letter, a full stop
            // and a blank, from A. through D.
            const QString prefix = QString(QChar('A' + answer)) + QStringLiteral(". ");
            QVERIFY2(Text(entry.answers.at(answer)).startsWith(prefix), entry.answers.at(answer));
        }
    }
}

void TestQuestionBank::blankRunsBeforeTheLastSentence_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("ending");
    // These questions keep runs of three and four blanks before their last sentence, and the check
    // proves they are stored exactly as written.
    QTest::newRow("q7") << 7 << QStringLiteral("вместо очереди.   Ваши действия?");
    QTest::newRow("q18") << 18 << QStringLiteral("на не захватываемой точке.    Ваши действия?");
}

void TestQuestionBank::blankRunsBeforeTheLastSentence()
{
    QFETCH(int, question);
    QFETCH(QString, ending);
    QVERIFY(Text(QuestionBank().at(question - 1).text).endsWith(ending));
}

void TestQuestionBank::medicAndGunnerShareAnswerD()
{
    // Entry 13 is question 14 and entry 15 is question 16; both must carry the very same D answer
    // text.
    const QString gunnerD = Text(QuestionBank().at(13).answers.at(3));
    QCOMPARE(gunnerD, QStringLiteral("D. Восполнение здоровья союзников и реанимация убитых"));
    QCOMPARE(Text(QuestionBank().at(15).answers.at(3)), gunnerD);
    QCOMPARE(Text(QuestionBank().at(15).text),
             QStringLiteral("Основная задача медика на поле боя:"));
}

// No application object is needed to read the bank or the key.
QTEST_APPLESS_MAIN(TestQuestionBank)
#include "tst_questionbank.moc"
