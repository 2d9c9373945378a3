/*
 * Checks the INI settings reader through its public entry points: ParseSettings for text,
 * LoadSettings for one path, SettingsPath and LoadProgramSettings for the search across a file
 * named by the environment, one beside the program and one system-wide, and ParseFileKey for a key
 * given outside a file. Each failing case catches SettingsError and checks its English what()
 * text, and often its Russian text, built from problem() through DescribeInRussian. Tests that set
 * the config variable unset it before any comparison, because a failing QCOMPARE returns at once
 * and would leave the variable set for the tests that follow.
 */
#include "application/settings.h"

#include <QTemporaryDir>
#include <QTest>
#include <fstream>

using namespace tarvelin;

namespace {

// Gives the temporary directory as a filesystem path, so tests can join file names to it with
// operator/.
std::filesystem::path DirPath(const QTemporaryDir& dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty text sets nothing, so every field keeps its built-in value, and the file key equals
    // Settings::DefaultFileKey().
    void emptyTextKeepsTheBuiltInValues()
    {
        const Settings settings = ParseSettings("");
        QCOMPARE(settings.mail.port, 25);
        QCOMPARE(settings.mail.password, std::string("vudolzam"));
        QCOMPARE(settings.mail.connectTimeoutMs, 10000L);
        QVERIFY(settings.mail.startTls == StartTlsMode::Try);
        QVERIFY(settings.fileKey == Settings::DefaultFileKey());
    }

    // Covers a comment line, blanks around '=', a trailing ';' comment after an unquoted value,
    // and a quoted value whose ';' and trailing blank are kept as data. It also covers a blank
    // line between sections and a second section.
    void readsEveryKey()
    {
        const Settings settings = ParseSettings("; comment line\n"
                                                "[Mail]\n"
                                                "Host = 127.0.0.1\n"
                                                "Port=2525\n"
                                                "User=sender@velmora.example   ; the mailbox\n"
                                                "Password=\"se;cret \"\n"
                                                "RegistrationAddress=reg@velmora.example\n"
                                                "ReplyToAddress=noreply@velmora.example\n"
                                                "ConnectTimeoutMs=1500\n"
                                                "StartTls=require\n"
                                                "\n"
                                                "[ApplicationFile]\n"
                                                "Key=1 -1 2 4294967295 0 0 0 -2147483648\n");
        QCOMPARE(settings.mail.host, std::string("127.0.0.1"));
        QCOMPARE(settings.mail.port, 2525);
        QCOMPARE(settings.mail.user, std::string("sender@velmora.example"));
        QCOMPARE(settings.mail.password, std::string("se;cret "));
        QCOMPARE(settings.mail.registrationAddress, std::string("reg@velmora.example"));
        QCOMPARE(settings.mail.connectTimeoutMs, 1500L);
        QVERIFY(settings.mail.startTls == StartTlsMode::Require);
        // Each key word is stored modulo 2^32. So -1 becomes 0xFFFFFFFF and -2147483648 becomes
        // 0x80000000, while 4294967295 is kept as given.
        const FileKey expected{1, 0xFFFFFFFFu, 2, 0xFFFFFFFFu, 0, 0, 0, 0x80000000u};
        QVERIFY(settings.fileKey == expected);
    }

    // Each row gives the text, the line number the message must begin with as "Line N: ", and a
    // piece the message must contain, mostly the section and the setting name as the file spells
    // it.
    void wrongLineNamesTheLineAndTheSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("named");
        // Ports outside 1 to 65535 are rejected, so 0 here and 65536 in the next row both fail.
        QTest::newRow("port zero") << QByteArray("[Mail]\nPort=0\n") << 2 << "[Mail] Port";
        QTest::newRow("port too large") << QByteArray("[Mail]\nPort=65536\n") << 2 << "[Mail] Port";
        QTest::newRow("port not a number")
            << QByteArray("[Mail]\nPort=25a\n") << 2 << "[Mail] Port";
        QTest::newRow("port with two signs")
            << QByteArray("[Mail]\nPort=+-1\n") << 2 << "[Mail] Port";
        QTest::newRow("seven key words")
            << QByteArray("[ApplicationFile]\nKey=1 2 3 4 5 6 7\n") << 2 << "[ApplicationFile] Key";
        QTest::newRow("nine key words") << QByteArray("[ApplicationFile]\nKey=1 2 3 4 5 6 7 8 9\n")
                                        << 2 << "[ApplicationFile] Key";
        // Key words must lie from -2147483648 to 4294967295. The rows probe one past each end.
        QTest::newRow("key word above 32 bits")
            << QByteArray("[ApplicationFile]\nKey=4294967296 0 0 0 0 0 0 0\n") << 2
            << "[ApplicationFile] Key";
        QTest::newRow("key word below 32 bits")
            << QByteArray("[ApplicationFile]\nKey=-2147483649 0 0 0 0 0 0 0\n") << 2
            << "[ApplicationFile] Key";
        QTest::newRow("key word with two signs")
            << QByteArray("[ApplicationFile]\nKey=+-1 0 0 0 0 0 0 0\n") << 2
            << "[ApplicationFile] Key";
        QTest::newRow("key word not a number")
            << QByteArray("[ApplicationFile]\nKey=1 2 3 4 5 6 7 x\n") << 2
            << "[ApplicationFile] Key";
        QTest::newRow("key line without equals sign")
            << QByteArray("[ApplicationFile]\n; the key\nKey 1 2 3 4 5 6 7 8\n") << 3
            << "[ApplicationFile] Key has no";
        QTest::newRow("unknown tls mode")
            << QByteArray("[Mail]\nStartTls=maybe\n") << 2 << "[Mail] StartTls";
        // Text that would add a second address to a mail header is rejected in an address setting,
        // as is a ';' in the next row.
        QTest::newRow("address with a header break")
            << QByteArray("[Mail]\nUser=a@b.example>, <c@d.example\n") << 2 << "[Mail] User";
        QTest::newRow("address with a semicolon")
            << QByteArray("[Mail]\nUser=a;b@c\n") << 2 << "[Mail] User";
        QTest::newRow("address without domain")
            << QByteArray("[Mail]\nRegistrationAddress=x@\n") << 2 << "[Mail] RegistrationAddress";
        QTest::newRow("empty host") << QByteArray("[Mail]\nHost=\n") << 2 << "[Mail] Host";
        // Host must be a bare name or address. A bracketed IPv6 form and a host with ":port" both
        // fail.
        QTest::newRow("host in brackets")
            << QByteArray("[Mail]\nHost=[::1]\n") << 2 << "[Mail] Host";
        QTest::newRow("host with port")
            << QByteArray("[Mail]\nHost=h:2525\n") << 2 << "[Mail] Host";
        QTest::newRow("zero timeout")
            << QByteArray("[Mail]\nConnectTimeoutMs=0\n") << 2 << "[Mail] ConnectTimeoutMs";
        QTest::newRow("misspelt key")
            << QByteArray("[Mail]\nPasswrod=x\n") << 2 << "[Mail] Passwrod";
        QTest::newRow("key given twice")
            << QByteArray("[Mail]\nPort=25\n\nport = 26\n") << 4 << "[Mail] port";
        // Leading blanks do not hide a repeated section header.
        QTest::newRow("section given twice")
            << QByteArray("[Mail]\nPort=25\n[ApplicationFile]\n [Mail]\n") << 4 << "[Mail]";
        QTest::newRow("section header not closed")
            << QByteArray("[Mail]\nPort=25\r\n[ApplicationFile\r\n") << 3 << "[ApplicationFile";
        QTest::newRow("quote not closed")
            << QByteArray("[Mail]\nPort=25\nPassword = \"s3cret\n") << 3 << "[Mail] Password";
    }

    // A row passes only if ParseSettings throws SettingsError. When nothing is thrown, QFAIL ends
    // the test.
    void wrongLineNamesTheLineAndTheSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, line);
        QFETCH(QString, named);
        try {
            ParseSettings(ini.toStdString());
            QFAIL("no error");
        } catch (const SettingsError& error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(message.startsWith(QStringLiteral("Line %1: ").arg(line)), error.what());
            QVERIFY2(message.contains(named), error.what());
        }
    }

    // The value ends at the first closing quote. A ';' inside the quotes is data, a ';' after the
    // quote starts a comment even without a blank, and blanks inside are kept while blanks after
    // are dropped.
    void quotedValueEndsAtItsClosingQuote_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("password");
        QTest::newRow("comment after the quote")
            << QByteArray("Password=\"a;b\" ; note") << QStringLiteral("a;b");
        QTest::newRow("comment right after the quote")
            << QByteArray("Password=\"a;b\";note") << QStringLiteral("a;b");
        QTest::newRow("blanks kept inside")
            << QByteArray("Password=\" a b \"  ") << QStringLiteral(" a b ");
    }

    void quotedValueEndsAtItsClosingQuote()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, password);
        // The row's line is wrapped in a [Mail] section so that Password is a known setting there.
        const Settings settings = ParseSettings("[Mail]\n" + line.toStdString() + "\n");
        QCOMPARE(QString::fromStdString(settings.mail.password), password);
    }

    // Each row: the setting's line and the message. A secret's value is never shown, in any
    // letter case of its name; another setting's is.
    void textAfterTheClosingQuoteIsAnError_data()
    {
        // Only the Host row gets a ", found" part with the raw text after '='. The Password rows,
        // in either letter case, and the Key row end at the expected text.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        const QString expected =
            QStringLiteral("is invalid: expected nothing but a comment after the closing quote");
        QTest::newRow("password") << QByteArray("[Mail]\nPassword=\"s3cret\" extra\n")
                                  << "Line 2: The setting [Mail] Password " + expected + ".";
        QTest::newRow("password in small letters")
            << QByteArray("[Mail]\npassword = \"s3cret\"x\n")
            << "Line 2: The setting [Mail] password " + expected + ".";
        QTest::newRow("key") << QByteArray("[ApplicationFile]\nKey=\"1 2 3 4 5 6 7 8\" 9\n")
                             << "Line 2: The setting [ApplicationFile] Key " + expected + ".";
        QTest::newRow("host") << QByteArray("[Mail]\nHost=\"mx.example\" extra\n")
                              << "Line 2: The setting [Mail] Host " + expected +
                                     ", found \"\"mx.example\" extra\".";
    }

    void textAfterTheClosingQuoteIsAnError()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        try {
            // Each row's text carries its own section header and is parsed as it stands.
            ParseSettings(line.toStdString());
            QFAIL("no error");
        } catch (const SettingsError& error) {
            QCOMPARE(QString::fromStdString(error.what()), message);
            // The Russian text is built separately from what(), so it is checked on its own for
            // the secret.
            QCOMPARE(QString::fromStdString(DescribeInRussian(error.problem()))
                         .contains(QStringLiteral("s3cret")),
                     false);
        }
    }

    // The key given elsewhere than in the file, as the reader's --key, is kept as secret.
    void keyOutsideTheFileIsNotShown()
    {
        try {
            // The last word is one above 32 bits. The message names only the given label and says
            // what is expected, with no line prefix and no found value.
            ParseFileKey("1 2 3 4 5 6 7 4294967296", "--key");
            QFAIL("no error");
        } catch (const SettingsError& error) {
            QCOMPARE(QString::fromStdString(error.what()),
                     QStringLiteral("The setting --key is invalid: expected eight 32-bit whole "
                                    "numbers."));
        }
    }

    // English rows begin "F:" and Russian rows begin "Файл настроек F,". The test puts the real
    // path in place of F, so each row also fixes how the file is named in both languages.
    void problemsAreDescribedInBothLanguages_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::newRow("port out of range")
            << QByteArray("[Mail]\nPort=0\n")
            << "F: Line 2: The setting [Mail] Port is invalid: expected a whole number from 1 to "
               "65535, found \"0\"."
            << "Файл настроек F, строка 2: настройка [Mail] Port задана неверно: ожидается целое "
               "число от 1 до 65535, указано «0».";
        QTest::newRow("unknown setting")
            << QByteArray("[Mail]\nPrt=25\n") << "F: Line 2: The setting [Mail] Prt is unknown."
            << "Файл настроек F, строка 2: настройка [Mail] Prt неизвестна.";
        QTest::newRow("setting twice")
            << QByteArray("[Mail]\nPort=25\nPort=26\n")
            << "F: Line 3: The setting [Mail] Port is given twice."
            << "Файл настроек F, строка 3: настройка [Mail] Port задана дважды.";
        // Without '=', the whole line after the indent is shown as the setting's name, here "Port
        // 25". The secret rows below show only the name.
        QTest::newRow("no equals sign")
            << QByteArray("[Mail]\nPort 25\n")
            << "F: Line 2: The setting [Mail] Port 25 has no \"=\": expected name=value."
            << "Файл настроек F, строка 2: в строке нет знака «=», ожидается имя=значение "
               "(настройка [Mail] Port 25).";
        // What follows a secret's name may be its value.
        QTest::newRow("password without equals sign")
            << QByteArray("[Mail]\nPassword: s3cret\n")
            << "F: Line 2: The setting [Mail] Password has no \"=\": expected name=value."
            << "Файл настроек F, строка 2: в строке нет знака «=», ожидается имя=значение "
               "(настройка [Mail] Password).";
        QTest::newRow("key without equals sign")
            << QByteArray("[ApplicationFile]\nkey 1 2 3 4 5 6 7 8\n")
            << "F: Line 2: The setting [ApplicationFile] key has no \"=\": expected name=value."
            << "Файл настроек F, строка 2: в строке нет знака «=», ожидается имя=значение "
               "(настройка [ApplicationFile] key).";
        QTest::newRow("section twice")
            << QByteArray("[Mail]\n[Mail]\n") << "F: Line 2: The section [Mail] is given twice."
            << "Файл настроек F, строка 2: раздел [Mail] задан дважды.";
        // The header is shown as written, up to the line end, without the missing ']'.
        QTest::newRow("section not closed")
            << QByteArray("[Mail\n")
            << "F: Line 1: The section header [Mail does not end with \"]\"."
            << "Файл настроек F, строка 1: заголовок раздела [Mail не заканчивается знаком «]».";
        // The value is not shown: it may be the password.
        QTest::newRow("quote not closed")
            << QByteArray("[Mail]\nPassword = \"s3cret\n")
            << "F: Line 2: The setting [Mail] Password has no closing quote."
            << "Файл настроек F, строка 2: в значении настройки [Mail] Password нет закрывающей "
               "кавычки.";
        // The key and the password are secrets: what is wrong, never what was found.
        QTest::newRow("key")
            << QByteArray("[ApplicationFile]\nKey=1 2\n")
            << "F: Line 2: The setting [ApplicationFile] Key is invalid: expected eight 32-bit "
               "whole numbers."
            << "Файл настроек F, строка 2: настройка [ApplicationFile] Key задана неверно: "
               "ожидается восемь 32-битных целых чисел.";
        QTest::newRow("password after its closing quote")
            << QByteArray("[Mail]\nPassword=\"s3cret\" s3cret\n")
            << "F: Line 2: The setting [Mail] Password is invalid: expected nothing but a "
               "comment after the closing quote."
            << "Файл настроек F, строка 2: настройка [Mail] Password задана неверно: ожидается "
               "после закрывающей кавычки только комментарий.";
    }

    void problemsAreDescribedInBothLanguages()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        QTemporaryDir dir;
        // A Cyrillic file name checks that the path reaches both messages unchanged.
        const auto path = DirPath(dir) / "Настройки.ini";
        // Written in binary, so the row's bytes and line endings reach the file as given.
        std::ofstream(path, std::ios::binary) << ini.toStdString();
        // Built from u16string rather than the narrow string, so the Cyrillic name compares equal
        // with the QString from the UTF-8 message.
        const QString file = QString::fromStdU16String(path.u16string());
        try {
            LoadSettings(path);
            QFAIL("no error");
        } catch (const SettingsError& error) {
            // what() is read as UTF-8 because it carries the Cyrillic path.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString(english).replace(QStringLiteral("F:"), file + u':'));
            QCOMPARE(QString::fromStdString(DescribeInRussian(error.problem())),
                     QString(russian).replace(QStringLiteral("F,"), file + u','));
        }
    }

    // Covers two file-level errors: the environment naming a missing file, and a directory passed
    // where the settings file should be.
    void fileProblemsAreDescribedInBothLanguages()
    {
        QTemporaryDir dir;
        const auto named = DirPath(dir) / "missing.ini";
        qputenv("TARVELIN_CONFIG", QByteArray::fromStdString(named.string()));
        std::string russian;
        try {
            // No QFAIL here. If nothing is thrown, russian stays empty and the comparison below
            // fails instead.
            LoadProgramSettings(DirPath(dir));
        } catch (const SettingsError& error) {
            russian = DescribeInRussian(error.problem());
        }
        // Unset before the QCOMPARE, so a failed comparison cannot leave the variable set.
        qunsetenv("TARVELIN_CONFIG");
        QCOMPARE(QString::fromStdString(russian),
                 QString::fromStdString("Файл настроек " + named.string() +
                                        ", указанный в TARVELIN_CONFIG, не существует."));
        try {
            LoadSettings(DirPath(dir));
            QFAIL("no error");
        } catch (const SettingsError& error) {
            QCOMPARE(QString::fromStdString(DescribeInRussian(error.problem())),
                     QString::fromStdString("Файл настроек " + DirPath(dir).string() +
                                            " не удаётся прочитать."));
        }
    }

    // Covers a UTF-8 byte-order mark before the first header, CRLF endings, leading blanks and
    // tabs, a '+' on a number, and bare IPv6 and IPv4 hosts. Section and setting names also match
    // in lower case ("[mail]", "host").
    void acceptsByteOrderMarkIndentationAndPlainHosts_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Mail]\r\nHost=mx.example\r\n") << "mx.example" << 25;
        QTest::newRow("indented lines")
            << QByteArray("  [Mail]\n\tHost = mx.example\n    Port=+2525\n") << "mx.example"
            << 2525;
        QTest::newRow("bare IPv6 address") << QByteArray("[Mail]\nHost=::1\n") << "::1" << 25;
        QTest::newRow("IPv4 address")
            << QByteArray("[mail]\nhost=192.0.2.7\n") << "192.0.2.7" << 25;
    }

    void acceptsByteOrderMarkIndentationAndPlainHosts()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, host);
        QFETCH(int, port);
        const Settings settings = ParseSettings(ini.toStdString());
        QCOMPARE(QString::fromStdString(settings.mail.host), host);
        QCOMPARE(settings.mail.port, port);
    }

    void emptyFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        const auto path = DirPath(dir) / "tarvelin.ini";
        // The temporary stream creates an empty file and closes it at once. An existing empty file
        // gives the built-in host, just as no file does.
        std::ofstream{path};
        QCOMPARE(LoadSettings(path).mail.host, std::string("smtp.velmora.example"));
    }

    void directoryInPlaceOfTheFileCannotBeRead()
    {
        QTemporaryDir dir;
        // An existing path that is a directory is an error, not a missing file, unlike the next
        // test.
        QVERIFY_THROWS_EXCEPTION(SettingsError, LoadSettings(DirPath(dir)));
    }

    void missingFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        // A path that does not exist is not an error, and the built-in values are used.
        const Settings settings = LoadSettings(DirPath(dir) / "tarvelin.ini");
        QCOMPARE(settings.mail.host, std::string("smtp.velmora.example"));
    }

    // Rows switch the three candidate files on in turn. Each file carries its own port, so the
    // loaded port shows which file was read. With none present, SettingsPath gives an empty path
    // and the port stays 25.
    void firstSettingsFileFoundWins_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("systemWide");
        QTest::addColumn<QString>("winner");
        QTest::addColumn<int>("port");
        QTest::newRow("named over both") << true << true << true << "named.ini" << 587;
        QTest::newRow("beside over system-wide")
            << false << true << true << "bin/tarvelin.ini" << 2525;
        QTest::newRow("system-wide when none beside")
            << false << false << true << "etc/tarvelin.ini" << 465;
        QTest::newRow("built-in values when none") << false << false << false << "" << 25;
    }

    void firstSettingsFileFoundWins()
    {
        QFETCH(bool, named);
        QFETCH(bool, beside);
        QFETCH(bool, systemWide);
        QFETCH(QString, winner);
        QFETCH(int, port);
        QTemporaryDir dir;
        const auto root = DirPath(dir);
        std::filesystem::create_directories(root / "bin");
        std::filesystem::create_directories(root / "etc");
        // Writes a one-setting file only when its row asks for it, so absent candidates really are
        // absent.
        const auto write = [&](bool present, const char* name, int filePort) {
            if (present) {
                std::ofstream(root / name) << "[Mail]\nPort=" << filePort << "\n";
            }
        };
        write(named, "named.ini", 587);
        write(beside, "bin/tarvelin.ini", 2525);
        write(systemWide, "etc/tarvelin.ini", 465);
        if (named) {
            // Set only when the named file exists. Pointing the variable at a missing file is an
            // error, as a later test shows.
            qputenv("TARVELIN_CONFIG", QByteArray::fromStdString((root / "named.ini").string()));
        }
        // "bin" stands as the program's directory, and the second argument as the system-wide
        // file. SettingsPath and LoadProgramSettings are called with the same pair, so the chosen
        // path and the loaded port can be checked against each other.
        const auto path = SettingsPath(root / "bin", root / "etc/tarvelin.ini");
        const int loadedPort =
            LoadProgramSettings(root / "bin", root / "etc/tarvelin.ini").mail.port;
        // Unset before the comparisons, because either one failing would return before any later
        // cleanup.
        qunsetenv("TARVELIN_CONFIG");
        QCOMPARE(path, winner.isEmpty() ? std::filesystem::path() : root / winner.toStdString());
        QCOMPARE(loadedPort, port);
    }

    // The English message names the missing path. The final check shows that, with the variable
    // unset, the same call no longer fails.
    void environmentNamingAMissingFileIsAnError()
    {
        QTemporaryDir dir;
        const auto named = DirPath(dir) / "missing.ini";
        qputenv("TARVELIN_CONFIG", QByteArray::fromStdString(named.string()));
        try {
            LoadProgramSettings(DirPath(dir));
            // Unset before QFAIL, which returns from the test at once.
            qunsetenv("TARVELIN_CONFIG");
            QFAIL("no error");
        } catch (const SettingsError& error) {
            qunsetenv("TARVELIN_CONFIG");
            QCOMPARE(QString::fromStdString(error.what()),
                     QString::fromStdString("The settings file " + named.string() +
                                            " that TARVELIN_CONFIG names does not exist."));
        }
        // Without it, and with no file beside the program or system-wide, the built-in values.
        QCOMPARE(LoadProgramSettings(DirPath(dir), DirPath(dir) / "no-system.ini").mail.port, 25);
    }
};

// Runs the tests without creating a Qt application object; none of them needs an event loop.
QTEST_APPLESS_MAIN(SettingsTest)
#include "test_settings.moc"
