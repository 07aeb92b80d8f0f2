/*
 * Reads button colours from the application palette at each call, so none go stale.
 */
#include "views/KVViewPaint.h"

#include <QApplication>
#include <QPalette>

namespace kvviews {

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

QColor ButtonText() { return QApplication::palette().color(QPalette::ButtonText); }

} // namespace kvviews
