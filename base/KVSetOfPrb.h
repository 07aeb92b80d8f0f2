#pragma once
// Unit selection lists of the option, graph and sensor dialogs: which output
// units a sensor offers, in which order, and the mapping between a list
// position and a unit id.

#include <QStringList>
#include <cstdint>

// Appends the symbols of the units selectable for the sensor; a sensor
// without a list adds nothing.
void FillUnitList(int32_t aSensorID, QStringList &aList);
// Unit id at a list position; 0 for a sensor without a list.
int32_t UnitListIndexToUnitID(int32_t aSensorID, uint8_t aIndex);
// List position of a unit id; 0 for a unit outside the sensor's list and for
// a sensor without a list.
int32_t UnitIDToUnitListIndex(int32_t aSensorID, int32_t aUnitID);

// Appends the names of seconds, minutes, hours and days.
void FillTimeUnitList(QStringList &aList);
int32_t TimeUnitListIndexToUnitID(int32_t aIndex);
// List position of a time unit id: 245..248 give 0..3; any other id gives
// 0 (seconds), so a damaged setting shows and saves as seconds.
int32_t TimeUnitToIndex(int32_t aUnitID);
