#pragma once
// One element of a user-defined conversion format: a fixed text or a value
// of the recording, with its layout in the output line.

#include <QString>
#include <cstdint>

struct TCnvElem {
    int32_t iType = 0; // element kind, read by the user-format converter
    QString sText;     // text
    QString sAltText;  // alternative text
    QString sFormat;   // format template
    int32_t iAlignment = 0;
    int32_t iUnit = 0;   // unit id
    int32_t iSensor = 0; // sensor index
    int32_t iLen = 0;    // field length
    int32_t iPrec = 0;   // decimals
    QString sOutput;     // output text
    QString sFill;       // fill text

    bool operator==(const TCnvElem &) const = default;
};
