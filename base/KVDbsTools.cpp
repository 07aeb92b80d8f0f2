/*
 * Names a port by its number; 0 and 17..255 share one name.
 */
#include "base/KVDbsTools.h"

QString ComNumberToName(uint8_t aNumber) {
    constexpr uint8_t kHighestComPort = 16;
    if (aNumber >= 1 && aNumber <= kHighestComPort)
        return QStringLiteral("COM%1").arg(aNumber);
    return QStringLiteral("Standard COM");
}
