#pragma once
// The device-type list of the device edit dialog and the conversion between
// a position in that list and a device type id.

#include <QStringList>
#include <cstdint>

inline constexpr int kDeviceTypeCount = 9;

// Clears the list and adds the nine entries (model code, two blanks, name)
// in the current language.
void FillDeviceTypeList(QStringList &Strings);
// 0->9, 1->8, 2->1, 3->3, 4->56, 5->57, 6->6, 7->58, 8->59; else 0.
uint8_t TypeListIndexToTypeID(int Index);
// The inverse; any other id (9 included) gives 0.
int TypeIDToTypeListIndex(uint8_t TypeID);
