/*
 * Filters for the profile-ID field: a per-key test that admits ASCII digits only, a text pass that
 * strips Latin-1 non-digits, and a mapping from key press to typed text that feeds the key test.
 */
#include "wizard/pidfilter.h"

#include <QKeyEvent>

namespace tarvelin {

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QChar FilterProfileIdKey(QChar typed)
{
    return IsAsciiDigit(typed) ? typed : QChar(0);
}

QString StripProfileIdText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // A NUL character is kept, since the removable range starts at code 1.
        const bool removable = c.unicode() >= 1 && c.unicode() <= 255 && !IsAsciiDigit(c);
        if (!removable) {
            kept.append(c);
        }
    }
    return kept;
}

QString TypedCharacters(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    default:
        return event.text();
    }
}

} // namespace tarvelin
