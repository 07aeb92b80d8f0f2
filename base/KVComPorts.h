#pragma once
// The suite's port names "COM1".."COM16" and the device path each stands
// for. The mapping is the string value of the port name below
// HKEY_CURRENT_USER SOFTWARE\KELVARA\LIMNORO_NG\PORTS; the serial driver
// resolves a name through it when it opens the port.

#include <QString>
#include <QStringList>

inline constexpr int kComPortCount = 16;
inline constexpr const char *kPortsKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\PORTS";

// The serial devices present below aDevRoot (normally "/dev"): the stable
// names in serial/by-id first (sorted), then ttyUSB*, ttyACM* and ttyS*,
// each group in numeric order. Full paths.
QStringList ListSerialDevices(const QString &aDevRoot = QStringLiteral("/dev"));

// The device path a port name opens (the serial driver's resolution).
QString ComPortDevicePath(const QString &aPortName);
// The path stored for the port name ("" when none is stored).
QString StoredComPortPath(const QString &aPortName);
// Stores the path for the port name; an empty path removes the mapping.
// Throws kvplatform::ERegistryException when the settings cannot be written.
void StoreComPortPath(const QString &aPortName, const QString &aPath);
