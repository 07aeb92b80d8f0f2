#pragma once
// Windows-1252, the "ANSI" code page of every 8-bit text the suite reads and
// writes (converter outputs, log and trace files, ini and format files, text
// fields of device files).
//
// Bytes 0x00-0x7F and 0xA0-0xFF are the same code points; 0x80-0x9F map
// through the code page's table. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 control of the
// same value and encode back, so every byte survives a round trip.

#include <QByteArray>
#include <QString>

namespace kvplatform {

// Decodes Windows-1252 bytes.
QString AnsiToString(const QByteArray &ansi);
// Encodes to Windows-1252; a character outside the code page becomes "?".
QByteArray StringToAnsi(const QString &text);
// The one character of a Windows-1252 byte.
QChar AnsiCharToUnicode(unsigned char byte);

} // namespace kvplatform
