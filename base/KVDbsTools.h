#pragma once
// Helpers of the device database shown by its grids and dialogs.

#include <QString>
#include <cstdint>

// "COM1".."COM16" for the port numbers 1..16, else "Standard COM".
QString ComNumberToName(uint8_t aNumber);
