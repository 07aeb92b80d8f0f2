#pragma once
// The suite's program icons and the small pictures of devices, measuring
// places and folders, drawn with QPainter from the suite's own pictures
// (probe modules, tool-bar glyphs); no image files.
//
// Program icons are square, drawn at any size; the build writes them as the
// PNG files of the desktop's icon theme (share/icons/hicolor), which every
// program loads as its window icon.
//
// Device pictures, looked up by name without regard to case, with or
// without the suffix "_16x16":
//   PROBE_KVL, PROBE_KVP, PROBE_KVI, PROBE_PEL   the probe families
//   DATALOGGER-PLX, DATALOGGER                   Plexa devices, data loggers
//   MESSFELD, MESSSTELLE, MESSSTELLECLOSE        field, measuring point
//   MESSUNG                                      recording
//   VERZEICHNISSE, VERZEICHNISSECLOSE,           folder open, closed, empty
//   VERZEICHNISSEEMPTY

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Names of the suite's programs that carry an icon, as the executables are
// named ("LimnoroNG.ManagerNG", "LimnoroNG.Viewer.KDL", ...).
QStringList ProgramIconNames();
// The icon of a program at aSize x aSize pixels; a plain tile for a name
// that is not one of the suite's programs.
QPixmap ProgramIconPixmap(const QString &aProgram, int aSize);

// Names of the device pictures, without size suffix.
QStringList DevicePictureNames();
// The picture of that name at aSize x aSize pixels (16 by default); a null
// pixmap for an unknown name.
QPixmap DevicePicture(const QString &aName, int aSize = 16);
// The same picture as an icon of 16 and 32 pixels.
QIcon DeviceIcon(const QString &aName);

// A tool-bar icon of the suite (ToolIcon, views/KVModulePictures) or one of
// the glyphs drawn here: "handheld" (a handheld with an arrow into it).
QIcon SuiteToolIcon(const QString &aBase, int aGroup);
