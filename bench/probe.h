#pragma once

#include <QWidget>

// Reports, at the first paint of `watched`, the time since the process started and the resident
// memory then, as one line "<milliseconds> <kilobytes>", and ends the program.
void ReportFirstPaint(QWidget* watched);
