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

// True when the port name is mapped to a device path, by the user's setting
// or the machine's (the mappings the serial driver follows). A path given
// where a name is expected counts as mapped.
bool IsComPortMapped(const QString &aPortName);
// "COM1".."COM16": the names the port dialog offers.
bool IsComPortNumberName(const QString &aPortName);
// What a program says when it cannot open a port whose name is not mapped:
// which name, and where to map it: the device database's connection, and
// Options > Port where the program shows it (aWithOptionsPort) and the name
// is one of COM1..COM16.
QString ComPortNotMappedText(const QString &aPortName, bool aWithOptionsPort = true);

// The device the port dialog proposes for a port name without a mapping:
// the one device in serial/by-id below aDevRoot, for COM1 (the programs'
// default port) and for names that are no COM number ("Standard COM");
// empty otherwise.
QString ProposedComPortPath(const QString &aPortName, const QString &aDevRoot = QStringLiteral("/dev"));

// What the system tells of a serial device, for the user to tell one port
// from another: for a USB adapter its manufacturer, product, serial number
// and driver (from aSysRoot/class/tty/<name>/device); for a built-in port
// whether it has a UART; for a pseudo-terminal that it is one. Empty when
// nothing is known. aDevice may be a link (serial/by-id).
QString SerialDeviceDescription(const QString &aDevice, const QString &aSysRoot = QStringLiteral("/sys"));
