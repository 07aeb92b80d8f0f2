#pragma once
// The small logger recording of tests/fixtures/mdl/project, built in code:
// the generator program writes it, the tests compare the checked-in files
// with what this builds and read it back.
//
// Logger MDL00 #291 (type 58, serial 0x123), recording 5, 8 probe-bus slots:
//   DI 0 "Pumpe" (an/aus) and DI 1 "Tuer" recorded, DI 2 "Reserve" not
//   AI 0 4-20 mA "Durchfluss" 0..50 l/s      AI 1 0-20 mA "Druck" 0..10 bar
//   AI 2 0-10 V "Batterie" 0..15 V           AI 3 4-20 mA "Temp. außen" -20..80 °C
//   slot 0: KVL10 #4711 "BRUNNEN 1", level (0..10 m) and temperature, top of
//     casing 123.45 m, ground level 123.00 m, datum parameters set
//   slot 2: KVP00 #815 without a name, level (0..20 m in mm) and conductivity
// Records of 22 bytes: time, DI word, AI 0-3, slot 0 (2), slot 2 (2).
// Data: one record of 1998-06-01 (before the logger could have written it),
// 24 hourly records from 2026-12-01 00:00 (device time 1007164800) with AI 0
// at 999 digits (broken loop) in record 7 and AI 2 missing (65520) in record
// 12, a marker record at 10:30, one record dated 2040-01-01.
// Log: recording started, interval 3600 s, a text at 10:30, a measurement
// table at 12:00, a restart at 20:00.

#include "device/KVFileDecl.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace mdlfix {

inline constexpr uint8_t kTypeID = 58;
inline constexpr uint16_t kSerial = 0x123;
inline constexpr int32_t kRecCounter = 5;
inline constexpr uint32_t kStart = 1007164800; // 2026-12-01 00:00
inline constexpr uint32_t kInterval = 3600;
inline constexpr int kHourly = 24;
inline constexpr uint32_t kOldTime = 107740800;     // 1998-06-01
inline constexpr uint32_t kFutureTime = 1420070400; // 2040-01-01
inline constexpr uint32_t kMarkerTime = kStart + 10 * kInterval + 1800;
inline constexpr int kBrokenLoopRecord = 7;
inline constexpr int kMissingRecord = 12;
inline constexpr int32_t kRecSizeWithT = 22;

// Sets ByteOffset of every recorded channel from its value index.
void AssignByteOffsets(TKVTarget_MDLV2 &t);
void FillLogger(TKVTarget_MDLV2 &t);
// Digits of hourly record i in record order (DI word, AI 0-3, slot sensors).
std::vector<uint16_t> HourlyValues(int i);
// The data file's records in file order.
std::vector<QByteArray> DataRecords();
std::vector<TKVFileLOGItem> LogItems();

QString DevFileRel(); // relative to the project folder
QString DataFileRel();
QString LogFileRel();
// Writes the three files below aProject; false with aError on failure.
bool WriteProject(const QString &aProject, QString &aError);

} // namespace mdlfix
