#pragma once
// Helpers shared by the conversion engines.

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace KVCnvUtil {

// Widths come from settings and format files; a field is never filled
// beyond this many characters.
inline constexpr int32_t kMaxFieldWidth = 1000;

// aLen 0 returns the text; a longer text is cut to its first aLen
// characters; a text of exactly aLen characters is returned; a shorter one
// is extended by repeating aFill in front (aAlignRight) or behind until it
// is at least aLen characters long (a fill of several characters can
// overshoot); an empty aFill returns the text unchanged. Widths above
// kMaxFieldWidth count as kMaxFieldWidth.
QString PadToLength(const QString &aText, bool aAlignRight, int32_t aLen, const QString &aFill);

// A name taken from the device (recording, measuring point, location) made
// usable as one file name in the target folder: path separators and control
// characters become "_", and a name that is empty or only dots and blanks
// (".", "..") is replaced by `fallback`.
QString SafeFileName(const QString &name, const QString &fallback);

// Reads up to aSize bytes at aOffset of an open file, going on after an
// interrupted or short read; the count (less at the end of the file), or -1
// on a read error.
qint64 ReadAt(int aFd, char *aTo, qint64 aSize, qint64 aOffset);

// The time of the record at aOffset of a data file: the u32 little-endian
// at its start with bit 31 (the log marker) cleared. False when the four
// bytes cannot be read.
bool RecordTimeAt(int aFd, qint64 aOffset, int32_t &aTime);

} // namespace KVCnvUtil
