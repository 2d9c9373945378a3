#pragma once

#include <QTimer>

namespace tarvelin {

// A timer that is switched on and off like a flag: enabling one that already runs keeps its
// period where it was (QTimer::start() would restart it), enabling a stopped one starts a full
// interval.
class GuardedTimer : public QTimer
{
public:
    GuardedTimer(const QString& name, int intervalMs, QObject* parent) : QTimer(parent)
    {
        setObjectName(name);
        setInterval(intervalMs);
    }

    void setEnabled(bool enabled)
    {
        if (!enabled) {
            stop();
        } else if (!isActive()) {
            start();
        }
    }

    bool enabled() const { return isActive(); }
};

} // namespace tarvelin
