#pragma once
// What the logger's graph and sensor panels share: the plot record and the
// curve colours (the probe graph's); the drawing helpers are in
// views/KVGraphPaint.h.

#include "device/KVGraphDeclKVL.h"

#include <QString>
#include <QStringList>
#include <cstdint>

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

} // namespace KVGraphDecl_MDLV2
