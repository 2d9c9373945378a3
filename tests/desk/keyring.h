#pragma once

#include <QString>

// Debian's gnome-keyring on the test's own session bus, as the desk's tests run it.

// Why this session cannot have a keyring of its own (no session bus, no gnome-keyring-daemon);
// empty when it can.
QString KeyringMissing();

// Starts the keyring's Secret Service unlocked; empty when it runs, otherwise why not.
QString StartKeyring();
