#pragma once
// Texts of the items of a probe's log: event items, value items and data
// items, each in the current language; sensor names come from the image.

#include "device/KVFileDecl.h"

#include <QString>
#include <array>
#include <cstdint>

class TKVTarget;

// Text of an event item: ACode is the low byte of the item's Action,
// AActionTime and AActionParam its two 32-bit fields, ATimeText the caller's
// date and time text of the event.
QString LogEventToStr(uint8_t ACode, int32_t AActionTime, uint32_t AActionParam, const TKVTarget &ATarget,
                      const QString &ATimeText);
// Text of a value item (Chn, UnitID and Value of the value overlay); empty
// when AChn is not a sensor of the image.
QString LogValueToStr(uint8_t AChn, uint8_t AUnitID, const TKVTarget &ATarget, uint32_t AValue);
// Text of a data item (ActionArr low byte and Arr).
QString LogDataToStr(uint8_t ACode, const std::array<uint8_t, 16> &AData, const TKVTarget &ATarget);

// The text of any log item by its kind: 0 the action text, 1 the event text,
// 2 the item's own characters, 3 the value, 4 the data entry, else "ERROR".
QString LogItemToStr(const TKVFileLOGItem &AItem, const TKVTarget &ATarget, const QString &ATimeText);

// Texts of a multi data logger's log items; German in both languages.
// Code 32: "Messtakt <interval>s ab <time>"; any other code "unknown".
QString LogIntervalToStrMDL(uint8_t ACode, uint32_t AInterval, const QString &ATimeText);
// Code 33: "Messtabelle [<name>] ab <time>"; any other code "unknown".
QString LogMesTableToStrMDL(uint8_t ACode, const QString &ATimeText, const QString &ATableName);
