// The Windows packages signed with a code-signing certificate of the test's own: a CA and a
// certificate under it made with openssl, the installer made with them by CPack from the Windows
// build (scripts/build-windows.sh), and every program and DLL it installs under Wine, the
// uninstaller it writes among them, verified against that CA with osslsigncode. Without the
// Windows build the test says it is skipped.
#include "walk.h"
#include "wineprefix.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

// Builds a throwaway code-signing chain with openssl, has CPack's NSIS generator sign the
// installer with it, and checks the signatures with osslsigncode. initTestCase() sets up
// everything the test slots share: the CA path, the PKCS#12 bundle, the password file, the
// captured CPack output and the installer path. The later slots only read that state, so they rely
// on initTestCase() having passed. verify() is the single check they all use, and it keeps the
// tool's output in verifyOutput_ for failure messages.
bool WriteFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

class WineSigningTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString build = qEnvironmentVariable("TARVELIN_WINDOWS_BUILD_DIR");
        // When the variable is unset, build is empty and the path checked becomes
        // "/CPackConfig.cmake", so the test is skipped.
        if (!QFile::exists(build + QStringLiteral("/CPackConfig.cmake"))) {
            QSKIP(qPrintable(QStringLiteral("no Windows build at %1: scripts/build-windows.sh "
                                            "makes it")
                                 .arg(build)));
        }
        QVERIFY(scratch_.isValid());
        const QDir dir(scratch_.path());
        ca_ = dir.filePath(QStringLiteral("ca.pem"));
        const QString caKey = dir.filePath(QStringLiteral("ca.key"));
        const QString key = dir.filePath(QStringLiteral("signer.key"));
        const QString request = dir.filePath(QStringLiteral("signer.csr"));
        const QString certificate = dir.filePath(QStringLiteral("signer.pem"));
        const QString extensions = dir.filePath(QStringLiteral("signer.ext"));
        bundle_ = dir.filePath(QStringLiteral("signer.p12"));
        passwordFile_ = dir.filePath(QStringLiteral("password"));
        // The password reaches openssl and CPack only as this file's path. That is why
        // passwordNeverInTheOutput() can expect the literal never to be printed.
        QVERIFY(WriteFile(passwordFile_, kPassword));
        // These extensions make the signer a leaf certificate that is allowed only to sign code.
        QVERIFY(WriteFile(extensions, "basicConstraints=CA:FALSE\n"
                                      "keyUsage=critical,digitalSignature\n"
                                      "extendedKeyUsage=codeSigning\n"));
        const QString openssl = QStringLiteral("openssl");
        // The CA signs itself and lasts two days; -nodes leaves its key unencrypted so no prompt
        // can stall the run.
        QVERIFY(
            RunToEnd(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey,
                               "-out", ca_, "-days", "2", "-subj", "/CN=Tarvelin test CA",
                               "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                               "keyUsage=critical,keyCertSign"}));
        QVERIFY(RunToEnd(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                   request, "-subj", "/CN=VELMORA team"}));
        // The CA signs the request with the extensions above; -CAcreateserial writes a serial file
        // beside ca.pem.
        QVERIFY(RunToEnd(openssl, {"x509", "-req", "-in", request, "-CA", ca_, "-CAkey", caKey,
                                   "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out",
                                   certificate}));
        // -certfile puts the CA into the bundle too, so the signer's chain travels with it.
        QVERIFY(
            RunToEnd(openssl, {"pkcs12", "-export", "-in", certificate, "-inkey", key, "-certfile",
                               ca_, "-passout", "file:" + passwordFile_, "-out", bundle_}));

        // The installer alone: the zip holds the same folder, signed by the same step.
        const QString packages = dir.filePath(QStringLiteral("packages"));
        QString output;
        const bool packed =
            RunToEnd(QStringLiteral("cpack"),
                     {QStringLiteral("--config"), build + QStringLiteral("/CPackConfig.cmake"),
                      QStringLiteral("-G"), QStringLiteral("NSIS"), QStringLiteral("-B"), packages},
                     {QStringLiteral("TARVELIN_SIGNING_CERTIFICATE=") + bundle_,
                      QStringLiteral("TARVELIN_SIGNING_PASSWORD_FILE=") + passwordFile_},
                     &output);
        // CPack's output becomes the failure message here, and passwordNeverInTheOutput() searches
        // it afterwards.
        QVERIFY2(packed, qPrintable(output));
        packagingOutput_ = output;
        // Exactly one installer must match, so the choice below is never ambiguous.
        const QStringList installers =
            QDir(packages).entryList({QStringLiteral("Tarvelin-*-win64.exe")}, QDir::Files);
        QCOMPARE(installers.size(), 1);
        installer_ = packages + u'/' + installers.first();
    }

    void passwordNeverInTheOutput()
    {
        // An empty capture would make the next check pass without testing anything.
        QVERIFY(!packagingOutput_.isEmpty());
        QVERIFY(!packagingOutput_.contains(QString::fromLatin1(kPassword)));
    }

    void installerIsSigned() { QVERIFY2(verify(installer_), qPrintable(verifyOutput_)); }

    // The installed copy: every program and DLL, and the uninstaller the installer wrote.
    void everythingInstalledIsSigned()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("prefix")));
        QVERIFY(prefix.create());
        QCOMPARE(prefix.status({installer_, QStringLiteral("/S"), QStringLiteral("/CurrentUser")}),
                 0);
        const QString installed = prefix.profile(QStringLiteral("AppData/Local/Programs/Tarvelin"));
        QStringList binaries;
        QDirIterator it(installed, {QStringLiteral("*.exe"), QStringLiteral("*.dll")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            binaries << it.next();
        }
        // These three must be present, so the loop cannot pass over a missing or empty
        // installation.
        QVERIFY(binaries.contains(installed + QStringLiteral("/Uninstall.exe")));
        QVERIFY(binaries.contains(installed + QStringLiteral("/tarvelin.exe")));
        QVERIFY(binaries.contains(installed + QStringLiteral("/Qt6Core.dll")));
        for (const QString& binary : binaries) {
            QVERIFY2(verify(binary), qPrintable(binary + u'\n' + verifyOutput_));
        }
    }

    // The check itself refuses what another CA signed: a signature is not taken on its own word.
    void anotherCaIsRefused()
    {
        const QString other = scratch_.filePath(QStringLiteral("other-ca.pem"));
        QVERIFY(RunToEnd(QStringLiteral("openssl"),
                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                          scratch_.filePath(QStringLiteral("other-ca.key")), "-out", other, "-days",
                          "2", "-subj", "/CN=Another CA"}));
        // This CA shares nothing with the signer, so osslsigncode must fail to build a chain to
        // it.
        QVERIFY(!verify(installer_, other));
    }

private:
    static constexpr const char* kPassword = "Tarvelin-signing-7f3a";

    // With no ca given, it checks against the test's own CA. It passes only if osslsigncode exits
    // successfully and also prints the "ok" line.
    bool verify(const QString& file, const QString& ca = {})
    {
        // Clearing first stops a previous file's output from showing up in this file's failure
        // message.
        verifyOutput_.clear();
        return RunToEnd(QStringLiteral("osslsigncode"),
                        {QStringLiteral("verify"), QStringLiteral("-CAfile"),
                         ca.isEmpty() ? ca_ : ca, QStringLiteral("-in"), file},
                        {}, &verifyOutput_) &&
               verifyOutput_.contains(QStringLiteral("Signature verification: ok"));
    }

    QTemporaryDir scratch_;
    QString ca_;
    QString bundle_;
    QString passwordFile_;
    QString installer_;
    QString packagingOutput_;
    QString verifyOutput_;
};

QTEST_GUILESS_MAIN(WineSigningTest)
#include "test_winesigning.moc"
