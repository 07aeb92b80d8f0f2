#pragma once
// Positioning a device-database table on a record by its "Index" field, as
// the programs do with the DEVINDEX= and APINDEX= of their command line.

#include "platform/KVClientDataSet.h"

// Moves to the first record and walks the table until the field "Index"
// equals aIndex. Returns that record's number (RecNo, from 1); -1 when no
// record matches (the table is closed, has no "Index" field, or the walk
// reached the end), and then the cursor is left at the end.
int LocateByIndex(kvplatform::TClientDataSet &aTable, int aIndex);
