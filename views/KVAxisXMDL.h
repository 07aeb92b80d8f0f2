#pragma once
// Time axis of the logger graph. Zoom tables, mapping, zoom and scroll
// steps, and the painted and printed scale are those of the probe graph's
// time axis; the logger's own class follows the logger image's time base
// (a logger keeping UTC is labelled in local time).

#include "device/KVTarget.h"
#include "views/KVAxisXKVL.h"

#include <algorithm>

class TKVTarget_MDLV2;

namespace MDL {

class TKVAxisX : public ::TKVAxisX {
public:
    explicit TKVAxisX(QWidget *parent = nullptr);

    // The labels follow aTarget's time base; null labels device times.
    void SetTimeBase(const TKVTarget_MDLV2 *aTarget);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Logarithmic scale: decades placed from the plot's left edge, where the
    // plot draws them.
    void PaintLog(QPainter &c);
    TKVTarget fTimeBase; // carries only the UTC flag for the labels
};

} // namespace MDL
