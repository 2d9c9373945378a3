/*
 * Picks the largest scale, up to the system's, at which a window fits the primary work area.
 */
#include "app/screenfit.h"

#include <QScreen>
#include <algorithm>

namespace tarvelin {

qreal FittingScale(QSize window, QSize workArea, qreal systemScale)
{
    if (window.isEmpty() || workArea.isEmpty()) {
        return systemScale;
    }
    return std::min({systemScale, qreal(workArea.width()) / window.width(),
                     qreal(workArea.height()) / window.height()});
}

qreal ScaleFactorToFit(const QScreen& screen, QSize window)
{
    const qreal systemScale = screen.devicePixelRatio();
    const QSize workArea = screen.availableGeometry().size() * systemScale;
    // Example: at 1.5, a 1280×720 work area is 1920×1080 device pixels. For a 1000×800 window,
    // min(1.5, 1.92, 1.35) = 1.35, and 1.35 / 1.5 = 0.9.
    return FittingScale(window, workArea, systemScale) / systemScale;
}

} // namespace tarvelin
