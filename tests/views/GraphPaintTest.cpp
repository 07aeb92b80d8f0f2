/*
 * Paints into off-screen images to check the drawing helpers of both graph families: the choice of
 * the graph font and text turned by 90 degrees. The rotation tests read the ink back pixel by
 * pixel and bound where it lies, and they compare the painter's font before and after the call.
 */
#include "views/KVGraphPaint.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>

// The installed fonts are passed in as a list, so the choice does not depend on the machine, and
// family() returns the face asked for, not a substitute. The lower-case "arial" must still be
// found as "Arial".
TEST(GraphPaint, GraphFontByWhatIsInstalled) {
    QImage img(50, 50, QImage::Format_RGB32);
    QPainter p(&img);
    struct Case {
        QStringList fonts;
        QString face;
        int points;
    };
    const Case cases[] = {{{"MS Sans Serif"}, "MS Sans Serif", 8},
                          {{"Times New Roman", "MS Sans Serif"}, "Times New Roman", 9},
                          {{"arial", "Times New Roman"}, "Arial", 9}};
    for (const auto &c : cases) {
        EXPECT_TRUE(KVGraphDeclKVL::SetGraphFont(p, c.fonts));
        EXPECT_EQ(p.font().family(), c.face);
        EXPECT_EQ(p.font().pointSize(), c.points);
    }
    const QFont before = p.font();
    // With no usable face in the list the painter keeps the font of the last case, Arial at 9
    // points.
    EXPECT_FALSE(KVGraphDeclKVL::SetGraphFont(p, {"Helvetica"}));
    EXPECT_EQ(p.font(), before);
}

TEST(GraphPaint, RotatedTextRestoresThePainter) {
    QImage img(60, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    const QFont before = p.font();
    KVGraphDeclKVL::TextOutRotated(p, 5, 110, 90, 14, QStringLiteral("Level [m]"));
    EXPECT_EQ(p.font(), before);
    EXPECT_TRUE(p.transform().isIdentity());
    p.end();
    // Rotated by 90°: the ink runs upwards from the anchor in a narrow band.
    int top = img.height(), right = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                top = std::min(top, y);
                right = std::max(right, x);
            }
    // On a blank image top would still be 120, so missing ink fails here too.
    EXPECT_LT(top, 90);
    EXPECT_LT(right, 30);
}

TEST(GraphPaint, LoggerRotatedTextRunsUpwards) {
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QFont before = p.font();
    KVGraphDecl_MDLV2::TextOutRotated(p, 60, 100, QStringLiteral("Pegel"), 14, 90);
    EXPECT_EQ(p.font(), before);
    p.end();
    // Rotated by 90 degrees the text runs upwards from (60, 100): its ink is
    // taller than wide and lies above the starting point.
    int x0 = 120, y0 = 120, x1 = -1, y1 = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Needed before the bounds: on a blank image they would all hold, the first as -121 > 2 *
    // -121.
    ASSERT_GE(x1, 0);
    EXPECT_GT(y1 - y0, 2 * (x1 - x0));
    EXPECT_LE(y1, 102);
    EXPECT_GE(x0, 40);
    EXPECT_LE(x1, 80);
}
