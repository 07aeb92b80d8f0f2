#pragma once
// Small helpers of the hub: the tool bar choice and the folder helper used
// by the conversions and the import (UtilDirectoryExists lives with the
// shared file tools).

#include <QString>
#include <cstdint>

namespace ManagerNG {

bool UtilForceDirectories(const QString &aFolder);

// Which of the nine tool bars is shown: index 0..8 (size row 24/32/48 times
// colour orange/blue/green), -1 for none; aHeight gets 30, 38, 54 or 0.
int ChooseToolBar(int32_t aToolBarSize, int32_t aColorGroup, int &aHeight);

} // namespace ManagerNG
