#pragma once

#include <QWidget>

// The window's control of that name; a test that names one the window lacks stops.
template <typename Widget> Widget* Control(const QWidget& window, const char* name)
{
    auto* control = window.findChild<Widget*>(QLatin1String(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}
