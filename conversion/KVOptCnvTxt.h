#pragma once
// What the option records of the two text-table conversions (probe data,
// TKVOptCnvTxtKDL, and logger data, TKVOptCnvTxtMDL) share: the layout of
// the table, the file name, the date and time columns, the probes' sensor
// columns and the texts above and below the table. Each record adds its own
// fields and keeps its own stored names and their order.

#include <QString>
#include <cstdint>

struct TKVOptCnvTxtBase {
    int32_t AlignIndex = 0; // 0 left-aligned (fill appended), else right-aligned
    bool Header = true;
    bool FileAuto = true;
    int32_t FileAutoIdx = 0; // 0 device data, 1 recording, 2 measuring point, 3 measurement field
    bool Overwrite = false;
    QString Path;          // SetDefaults: the default export folder
    int32_t SepChar = 32;  // below 32: no separator
    int32_t FillChar = 32; // below 32: fields are not filled
    QString ErrText = QStringLiteral("NV");
    bool WithIndex = false;
    int32_t IndexLen = 4;
    bool WithDate = true;
    bool WithTime = true;
    QString DateFormat = QStringLiteral("dd.mm.yy");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    bool WithTDiff = false;
    bool WithTOffs = false;
    int32_t TDiffUnit = 245;
    int32_t TOffsUnit = 245;
    int32_t TDiffLen = 4;
    int32_t TOffsLen = 4;
    int32_t TDiffPrec = 0;
    int32_t TOffsPrec = 0;
    int32_t PrsUnit = 36;
    int32_t PrsMode = 0;
    int32_t PrsLen = 6;
    int32_t PrsPrec = 2;
    int32_t TmpUnit = 51;
    int32_t TmpLen = 6;
    int32_t TmpPrec = 2;
    int32_t CndUnit = 67;
    int32_t CndLen = 6;
    int32_t CndPrec = 0;
    int32_t PhvUnit = 83;
    int32_t PhvLen = 6;
    int32_t PhvPrec = 2;
    int32_t RdxUnit = 145; // mV
    int32_t RdxLen = 6;
    int32_t RdxPrec = 0;
    int32_t AILen = 6;
    int32_t AIPrec = 2;
    QString HeaderTop = QStringLiteral("#Kelvara Messdatenexport");
    QString HeaderBtn = QStringLiteral("#Daten");
    QString Footer;
};
