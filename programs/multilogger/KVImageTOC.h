#pragma once
// The small painted picture of a well beside the datum dialog: ground on
// both sides of the casing, the water in the pipe and a blue arrow from the
// top of casing down to the water surface, the distance the user measures.

#include <QWidget>

class QPainter;

namespace MultiV2 {

inline constexpr int kImageTOCWidth = 70;

// Paints the picture into a W x H area from (0, 0).
void PaintImageTOC(QPainter &aCanvas, int W, int H);

class TKVImageTOC : public QWidget {
public:
    explicit TKVImageTOC(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};

} // namespace MultiV2
