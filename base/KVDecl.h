#pragma once
// Base declarations shared by every program: bit helpers, the 16-bit interval
// code of the probe protocol, the packed two-character user id, the split of a
// time step into count and time unit, and the alignment of fixed-width text
// fields.

#include <QString>
#include <cstdint>

// Alignment of a text inside a fixed-width field (table and conversion columns).
enum TStrAlignment { saNone, saLeft, saRight };

// Time-unit ids (the time rows of the unit table).
inline constexpr int32_t kUnitIdSeconds = 245;
inline constexpr int32_t kUnitIdMinutes = 246;
inline constexpr int32_t kUnitIdHours = 247;
inline constexpr int32_t kUnitIdDays = 248;
inline constexpr int32_t kUnitIdWeeks = 249;

// Interval code: 0..43200 are seconds; above, 43200 + whole minutes beyond
// 12 hours, up to 62640 (14 days).
inline constexpr int32_t kInterval16SecondsLimit = 43200; // s, largest code taken as seconds
inline constexpr int32_t kInterval16MaxMinutes = 19440;   // minutes beyond 12 h
inline constexpr uint16_t kInterval16MaxCode = 62640;     // = 14 days

// Bit (bit mod 32) of value.
bool IsBitSet(uint32_t value, uint8_t bit);
void SetBit(uint32_t &value, uint8_t bit);
void ClearBit(uint32_t &value, uint8_t bit);

// Recording interval in seconds <-> 16-bit interval code. Seconds that do
// not fill a minute beyond 12 hours are dropped; negative seconds give 0.
uint16_t EncodeInterval16(int32_t seconds);
int32_t DecodeInterval16(uint16_t code);

// The user's short id packed into 16 bits: first character in the low
// byte, second in the high byte (Windows-1252 codes). An empty text gives two
// blanks, one character gets a blank appended, a longer text is cut to two.
uint16_t UserIDToWord(const QString &userId);
// Back to two characters (codes outside 32..127 show as a blank); 0 gives "*".
QString WordToUserID(uint16_t field);
// The status bar's user text: id + " (" + name + ")". The hub stores the
// German default name "Unbekannt" in the shared settings; it shows as
// "Unknown" in English. A name the user typed shows as typed.
QString UserStatusText(const QString &userId, const QString &userName);

// Splits a time step into the largest whole unit (weeks, days, hours,
// minutes, else seconds). Steps of 0 or less give (0, seconds).
void DeltaToTimeUnit(int32_t seconds, int32_t &count, int32_t &unitId);
// The same rule for the alarm repetition time.
void RepTimeToTimeUnit(int32_t seconds, int32_t &count, int32_t &unitId);

// Bit setters of the change and channel masks of a multi data logger.
void SetBitsByte(uint8_t &B, uint8_t Mask);   // B := B or Mask
void ClrBitsByte(uint8_t &B, uint8_t Mask);   // B := B and not Mask
void SetBitsLong(uint32_t &L, uint32_t Mask); // L := L or Mask
// Bits 0..N-1 set; N of 32 and more gives all 32 bits, 0 and less none.
uint32_t LowBitsMask(int32_t N);
