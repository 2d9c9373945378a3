// The wizard's start with a settings file it cannot use: the error box names the file, the line
// and the setting, and shows the value of an ordinary setting but never that of a secret one.
#include "app/startsettings.h"
#include "wizard/messagebox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

using namespace tarvelin;

class SettingsBoxTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the settings file, and the box's text after its lead and the file's name.
    void boxNamesTheProblem_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("text");
        QTest::newRow("password after its closing quote")
            << QByteArray("[Mail]\nPassword=\"s3cret\" s3cret\n")
            << QStringLiteral(", строка 2: настройка [Mail] Password задана неверно: ожидается "
                              "после закрывающей кавычки только комментарий.");
        QTest::newRow("key of two words")
            << QByteArray("[ApplicationFile]\nKey=1 2\n")
            << QStringLiteral(", строка 2: настройка [ApplicationFile] Key задана неверно: "
                              "ожидается восемь 32-битных целых чисел.");
        QTest::newRow("port out of range")
            << QByteArray("[Mail]\nPort=0\n")
            << QStringLiteral(", строка 2: настройка [Mail] Port задана неверно: ожидается "
                              "целое число от 1 до 65535, указано «0».");
    }

    void boxNamesTheProblem()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tarvelin.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        qputenv("TARVELIN_CONFIG", QFile::encodeName(path));
        std::vector<MessageBoxRequest> boxes;
        SetMessageBoxHook([&](const MessageBoxRequest& box) { boxes.push_back(box); });

        const std::optional<Settings> settings =
            LoadStartSettings(std::filesystem::path(dir.path().toStdU16String()));

        SetMessageBoxHook({});
        qunsetenv("TARVELIN_CONFIG");
        QVERIFY(!settings);
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY(boxes[0].kind == MessageKind::Error);
        QCOMPARE(boxes[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(boxes[0].text,
                 QStringLiteral("Программа не может быть запущена: в её настройках ошибка. "
                                "Сообщите о ней администратору.\n\nФайл настроек ") +
                     path + text);
        QVERIFY(!boxes[0].text.contains(QStringLiteral("s3cret")));
        QCOMPARE(boxes[0].detail, QString());
    }
};

QTEST_MAIN(SettingsBoxTest)
#include "test_settingsbox.moc"
