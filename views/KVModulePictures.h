#pragma once
// The suite's own pictures of probe modules and its tool-bar icons, drawn
// with QPainter (no image files).
//
// Module pictures stand one below the other to show a probe: 48 x 48 for
// the probe modules, 96 x 24 for the modules of the Plexa line.
//   CABLE, BUS_TOP, TOP_UPDATE          cable, bus connector, probe head
//   MOD_SEP, MOD_UPDATE                 plain module, module with a band
//   MOD_CND_WTW_UPDATE, MOD_PHV_UPDATE  conductivity cell, pH/redox tip
//   MOD_TAIL_RECT_UPDATE,               flat end, rounded end (the last two
//   MOD_TAIL_ROUND_WC_UPDATE,           alike)
//   MOD_TAIL_ROUND_UPDATE
//   PDL_MOD, PDL_LOG                    Plexa module, Plexa logger
//
// Tool-bar icons come in 24, 32 and 48 pixels and three colour groups
// (0 orange, 1 blue, 2 green); a name carries its group as the suffix
// "-or", "-bl", "-gn", or "-dis" for a disabled-looking grey.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QLinearGradient;

inline constexpr int kModulePictureSize = 48;
inline constexpr int kPlexaPictureWidth = 96;
inline constexpr int kPlexaPictureHeight = 24;

// Colour groups of the tool-bar icons.
inline constexpr int kIconGroupOrange = 0;
inline constexpr int kIconGroupBlue = 1;
inline constexpr int kIconGroupGreen = 2;

// The brushed steel of a probe's tube, from aLeft across aWidth pixels
// (the program icons draw their probes with it too).
QLinearGradient SteelGradient(qreal aLeft, qreal aWidth);

// Names of all module pictures.
QStringList ModulePictureNames();
// The picture of that name; a null pixmap for an unknown name.
QPixmap ModulePicture(const QString &aName);

// Base names of the tool-bar glyphs ("opt-val", "set-toc", "connect", ...).
QStringList ToolIconNames();
// Suffix of a colour group: 0 "-or", 2 "-gn", any other "-bl".
QString IconGroupSuffix(int aGroup);
// The icon "<base>-<suffix>" (or a base name and a group) at aSize pixels
// (24, 32 or 48; other sizes are drawn as asked). An unknown base name
// gives a plain round badge of the group's colour.
QPixmap ToolIconPixmap(const QString &aName, int aSize);
QPixmap ToolIconPixmap(const QString &aBase, int aGroup, int aSize);
// The icon with all three sizes.
QIcon ToolIcon(const QString &aBase, int aGroup);
// An icon of the three tool-bar sizes whose pictures aDraw draws when each
// is first shown. Without aDrawsDisabled the disabled look is the style's
// greyed normal picture.
QIcon LazyToolIcon(std::function<QPixmap(int aSize, bool aDisabled)> aDraw, bool aDrawsDisabled);
