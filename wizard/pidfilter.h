#pragma once

#include <QChar>
#include <QString>

class QKeyEvent;

namespace tarvelin {

// The key filter of the profile-ID field: a digit passes, every other character (control
// characters such as Backspace and Enter included) becomes QChar(0), which discards the key.
QChar FilterProfileIdKey(QChar typed);

// The change filter: removes every character of codes 1 to 255 other than the digits; characters
// above 255 stay.
QString StripProfileIdText(const QString& text);

// The characters a key press types, as the keyboard filter sees them. Delete and the focus keys
// type nothing there (X11 reports DEL and TAB characters for them, Windows does not).
QString TypedCharacters(const QKeyEvent& event);

} // namespace tarvelin
