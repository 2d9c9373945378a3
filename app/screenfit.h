#pragma once

#include <QSize>

class QScreen;

namespace tarvelin {

// The scale to draw a window of `window` logical pixels at: the system's own, `systemScale`,
// when the window fits the screen's work area (`workArea`, in device pixels) at it, else the
// largest at which it fits, so that no part of it, its title and its buttons included, lies
// beyond the screen's edges or under a taskbar.
qreal FittingScale(QSize window, QSize workArea, qreal systemScale);

// The factor Qt's scale (QT_SCALE_FACTOR) must be multiplied by for a window of `window`
// logical pixels to fit `screen`'s work area; 1 when it fits as it is.
qreal ScaleFactorToFit(const QScreen& screen, QSize window);

} // namespace tarvelin
