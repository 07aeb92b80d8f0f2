#pragma once
// What the logger's graph and sensor panels share: the plot record and the
// colour, text and font helpers (the probe graph's, in the argument order
// the logger's code calls them with).

#include "device/KVGraphDeclKVL.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QPainter;

// Window coordinates of one record: x in pixels and one y per curve; a y of
// -1 lies above the visible range, -2 below it.
inline constexpr int kPlotCurvesMDL = 16;
inline constexpr int32_t kPlotAboveMDL = -1;
inline constexpr int32_t kPlotBelowMDL = -2;
struct TPlotRecMDL {
    int32_t Time = 0;
    int32_t Value[kPlotCurvesMDL] = {};
};

namespace KVGraphDecl_MDLV2 {

using KVGraphDeclKVL::IndexToColor;
using KVGraphDeclKVL::SetGraphFont;

// aText at (X, Y) with the painter's face at pixel height aHeight, rotated
// by aAngle degrees; the painter's font is restored afterwards.
inline void TextOutRotated(QPainter &aCanvas, int X, int Y, const QString &aText, int aHeight, int aAngle)
{
    KVGraphDeclKVL::TextOutRotated(aCanvas, X, Y, aAngle, aHeight, aText);
}

} // namespace KVGraphDecl_MDLV2
