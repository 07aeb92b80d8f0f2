#pragma once
// Small helpers of the hub: reading device file names for the list, the tree
// and the grid, the tool bar choice and the folder helpers used by the
// conversions and the import.

#include <QString>
#include <cstdint>

namespace ManagerNG {

// "KVL #255" for AL00FF01.DEV: family prefix by the device letter, then the
// serial (characters 3-5 for "M", else 3-6) from hexadecimal in decimal;
// an unknown letter gives no prefix, a serial that is not hexadecimal 0.
QString DeviceTextOfFileName(const QString &aFileName);
// The record counter part (characters 6-8 for "M", else 7-8) as a number;
// 0 when it is not hexadecimal.
int32_t RecNumberOfFileName(const QString &aFileName);
// Type id, serial and record counter of a 12-character device file name
// (folder and case ignored); other lengths give zeros. "U" gives 56 and "M"
// gives 58, the first type of each family.
void DevFileNameToIds(const QString &aFileName, uint8_t &aTypeID, uint16_t &aSerial, uint16_t &aRecCounter);

bool UtilDirectoryExists(const QString &aFolder);
bool UtilForceDirectories(const QString &aFolder);

// Which of the nine tool bars is shown: index 0..8 (size row 24/32/48 times
// colour orange/blue/green), -1 for none; aHeight gets 30, 38, 54 or 0.
int ChooseToolBar(int32_t aToolBarSize, int32_t aColorGroup, int &aHeight);

} // namespace ManagerNG
