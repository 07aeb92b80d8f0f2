#pragma once
// Result codes of the probe-data conversion engines and their texts.

#include <QString>
#include <cstdint>

inline constexpr int32_t kCnvOK = 0;
inline constexpr int32_t kCnvErrNoDataFile = 16;    // the data file does not exist
inline constexpr int32_t kCnvErrRecordSize = 17;    // record size 0 in the DEV file
inline constexpr int32_t kCnvErrDEVUnreadable = 18; // the DEV file cannot be read
inline constexpr int32_t kCnvErrDataEmpty = 19;     // the data file holds no record
inline constexpr int32_t kCnvErrScanFailed = 20;    // reading the data file failed during the scan
inline constexpr int32_t kCnvErrNoDatum = 21;       // AquaInfo: no datum can be computed
inline constexpr int32_t kCnvErrFormatFile = 22;    // user-defined format unreadable, damaged or empty
                                                    // (fStatusText names the file and line)
inline constexpr int32_t kCnvErrSheetRows = 23;     // Excel: more rows than one worksheet holds
inline constexpr int32_t kCnvErrWrite = 32;         // writing the target or reading a chunk failed

namespace KVCnvDecl {

// The text of a result code in the current language; "Unbekannter Fehler" /
// "Unknown error" for a code without a text.
QString CnvErrorToStr(int32_t code);

} // namespace KVCnvDecl
