/*
 * Adds Wine's Tahoma and MS Sans Serif files to the application's fonts when the system has no
 * Tahoma. It then maps each layout family still missing to look-alikes, tried in list order. The
 * family list is read again after the files are added, so families those files supply count as
 * present and get no substitute.
 */
#include "app/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tarvelin {

namespace {

// Debian's fonts-wine keeps its fonts outside the fontconfig path.
const char* const kWineFontDir = "/usr/share/wine/fonts";
const char* const kWineFonts[] = {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"};

struct Substitute
{
    const char* family;
    QStringList lookAlikes;
};

} // namespace

void InstallFonts()
{
    const QStringList installed = QFontDatabase::families();
    // Only Tahoma is checked: if it exists, none of the three files is added, MS Sans Serif
    // included.
    if (!installed.contains(QStringLiteral("Tahoma"))) {
        for (const char* file : kWineFonts) {
            // A missing file is only reported by a return value, which is ignored here.
            QFontDatabase::addApplicationFont(
                QDir(QString::fromLatin1(kWineFontDir)).filePath(QString::fromLatin1(file)));
        }
    }
    const Substitute substitutes[] = {
        {"Tahoma", {QStringLiteral("DejaVu Sans")}},
        {"MS Sans Serif", {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}},
        // What Windows draws for MS Sans Serif; Wine lacks it. Tahoma runs too wide there for the
        // agreement's lines.
        {"Microsoft Sans Serif",
         {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Tahoma")}},
        {"Verdana", {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {"Calibri", {QStringLiteral("Carlito"), QStringLiteral("Liberation Sans")}},
        {"Arial", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
    };
    // Read again so that Tahoma, just added, is not substituted.
    const QStringList available = QFontDatabase::families();
    for (const Substitute& substitute : substitutes) {
        const QString family = QString::fromLatin1(substitute.family);
        if (!available.contains(family)) {
            QFont::insertSubstitutions(family, substitute.lookAlikes);
        }
    }
}

} // namespace tarvelin
