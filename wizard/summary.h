#pragma once

#include <QString>
#include <array>

class QGroupBox;
class QWidget;

namespace tarvelin {

struct ApplicationRecord;

inline constexpr int kSummaryRows = 20;

// The texts of the summary's twenty value labels, in row order.
std::array<QString, kSummaryRows> SummaryValues(const ApplicationRecord& record);

// The summary box InfoBox inside the finish page's group box, hidden until it is filled.
QGroupBox* BuildInfoBox(QWidget* finishReg);

// Fills the value labels from the record and shows the box.
void ShowApplicationSummary(QGroupBox* infoBox, const ApplicationRecord& record);

} // namespace tarvelin
