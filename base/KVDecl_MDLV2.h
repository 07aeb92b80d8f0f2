#pragma once
// The shared vocabulary of measured quantities: display texts of unit ids,
// sensor (parameter) ids, value modes, device types, recording states, log
// actions and file input/output errors, plus small text helpers that the
// tables, converters and dialogs use. Every function is stateless; bilingual
// texts follow the current language (LangText).

#include <QString>
#include <cstdint>
#include <stdexcept>

// Unit table: symbol and name of a unit id; any id without a row gives "".
QString UnitIDToSymbol(int32_t aUnitID);
QString UnitIDToName(int32_t aUnitID);

// Sensor table. Unknown ids give "unknown" (short name of id 0: "unkn."),
// the code "?" and the signal "unknown". Codes are the same in both languages.
QString SensorIDToName(int32_t aSensorID);
QString SensorIDToShortName(int32_t aSensorID);
QString SensorIDToCode(int32_t aSensorID);
QString SensorIDToSignalName(int32_t aSensorID);

// The user's alias name of a sensor when it is not empty, else its name.
QString SensorDisplayName(int32_t aSensorID, const QString &aAliasName);
// SensorDisplayName followed by RangeSuffix.
QString SensorCaption(int32_t aSensorID, const QString &aAliasName, const QString &aAliasUnit, double aAliasMin,
                      double aAliasMax, const QString &aBaseRange);
// " [<base range>]" without an alias unit, else " [<min>..<max> <alias unit>]"
// with min and max rounded to the nearest integer, halves to even.
QString RangeSuffix(const QString &aAliasUnit, const QString &aBaseRange, double aMin, double aMax);

// Model code of a device type id ("KVL10", ...), else "Unknown type".
QString TypeIDToModelCode(int32_t aTypeID);

// Value modes: 0 as measured, 1 normalised, 2 datum below top of casing
// (ROK), 3 datum below ground level (GOK), 4 level above mean sea level.
QString ModeIDToText(int32_t aModeID);
QString ModeIDToLongText(int32_t aModeID, int32_t aSensorID);
QString ModeIDToShortText(int32_t aModeID, int32_t aSensorID);
QString ModeIDToCaption(int32_t aModeID, int32_t aSensorID);

// Suffix of a curve or column in a derived mode: 1 normalised, 2 ROK, 3 GOK,
// 4 sea level; any other mode "".
QString ModeIDToSuffix(int32_t aModeID);
// The same for an analog input: 0 "", 1 normalised, 2 ROK; any other mode
// "unknown conversion type".
QString AIModeIDToSuffix(int32_t aModeID);

QString LogActionToText(int32_t aAction); // format templates stay unfilled
// Action code of a multi data logger's log item: 0 "", 16 started, 17 the
// restart after a system failure (RestartText), 18 paused, 19 ended, any
// other code "unknown action".
QString LogActionToTextMDL(int32_t aAction);
QString RestartText();
QString RecStatusToText(int32_t aStatus);

// Input/output error codes of the run-time library; the suite reports every
// file error with one of these codes.
inline constexpr int32_t kIOFileNotFound = 2;
inline constexpr int32_t kIOPathNotFound = 3;
inline constexpr int32_t kIOAccessDenied = 5;
inline constexpr int32_t kIODriveMissing = 15;
inline constexpr int32_t kIODriveNotReady = 21;
inline constexpr int32_t kIOFileLocked = 32;
inline constexpr int32_t kIOReadError = 100;
inline constexpr int32_t kIOWriteError = 101;
inline constexpr int32_t kIOFileNotAssigned = 102;
inline constexpr int32_t kIOFileNotOpen = 103;
inline constexpr int32_t kIOFileNotOpenForInput = 104;
inline constexpr int32_t kIOFileNotOpenForOutput = 105;
inline constexpr int32_t kIODiskFull = 112;

QString IOErrorToText(int32_t aCode);

// Base of the file errors the base library raises: what() and Message carry
// what went wrong and the file it concerns, in the current language.
class EKVFileError : public std::runtime_error {
public:
    EKVFileError(const QString &aMessage, const QString &aPath);
    QString Message;
    QString Path;
};

// The run-time library's input/output error: an IO code above and the file.
class EInOutError : public EKVFileError {
public:
    EInOutError(int32_t aCode, const QString &aPath, const QString &aDetail = QString());
    int32_t ErrorCode;
};
// The input/output error code of a Linux errno value (0 gives 0; an errno
// without its own code gives the general read/write code of the operation).
int32_t ErrnoToIOError(int aErrno, bool aWriting = false);
// Throws EInOutError for errno (its mapped code, the system's text as detail).
[[noreturn]] void RaiseIOErrorFromErrno(int aErrno, const QString &aPath, bool aWriting);

// Binary digits, most significant first, without leading zeros (0 gives "").
QString IntToBinStr(uint32_t aValue);
// IntToBinStr with "0" in front up to at least aDigits digits.
QString IntToBinStrPad(uint32_t aValue, uint8_t aDigits);
// aMode 1 appends aPad until the text has aLen characters, 2 prepends it;
// any other mode, or a text that long already, gives the text unchanged.
QString PadString(const QString &aText, int32_t aLen, int32_t aMode, QChar aPad);
// "KVL #255" style text of a device file name: the device by its second
// character, then the serial (characters 3-5 for a logger, else 3-6, read
// as hexadecimal; 0 when they are not) in decimal.
QString DeviceTextOfFileName(const QString &aName);

// "1 d. 1 hrs. 1 min. 1 s"; every part but the seconds ends in a blank;
// below 1 second "0 s".
QString SecondsToDurationStr(int32_t aSeconds);

QString DotToComma(const QString &aText);
QString CommaToDot(const QString &aText);

// "COM1".."COM16" for the zero-based indexes 0..15, else "".
QString ComIndexToName(int32_t aIndex);

// aLen 0, equal to the length, or an empty fill: the text unchanged; a
// shorter aLen cuts the text; a longer one repeats aFill before (aLeft) or
// after the text until the length is reached or passed.
QString PadToLength(const QString &aText, bool aLeft, int32_t aLen, const QString &aFill);

// Lengthens a text shorter than aLen with aFill: mode 1 appends, mode 2 puts
// the fill in front; any other mode, or a text already that long, unchanged.
QString PadWithChar(const QString &aText, int32_t aLen, int32_t aMode, QChar aFill);

// One value record of a multi data logger as stored and sent (260 bytes:
// u32 device time, then 128 u16 values, 65520 = no value) and unpacked
// (time and 128 32-bit values).
inline constexpr int kValueRecMDLValues = 128;
inline constexpr uint16_t kNoValueMDL = 0xFFF0;
struct TValueRecMDLPacked {
    uint32_t Time = 0;
    uint16_t Value[kValueRecMDLValues] = {};
};
struct TValueRecMDL {
    uint32_t Time = 0;
    int32_t Value[kValueRecMDLValues] = {};
};

// "a.b.c.d" of four numbers.
QString IPv4ToText(int32_t a, int32_t b, int32_t c, int32_t d);
// Splits at the first three dots (the rest after the third is the fourth
// number). False, and all four 0, when a part is not a decimal number or a
// dot is missing.
bool TextToIPv4(const QString &aText, int32_t &a, int32_t &b, int32_t &c, int32_t &d);
