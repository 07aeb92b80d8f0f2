// The picture column's labels show their whole text in both languages: a
// word that does not fit its label's width ("Datenlogger" beside the viewer's
// picture, a long sensor range) sets the label smaller, never cuts it.

#include "base/KVLocalization.h"
#include "device/KVTarget.h"
#include "views/KVProbeColumn.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct ColumnCase {
    const char *name;
    uint8_t deviceType;
    TKVColumnStyle style;
    bool plexa;
    int points;
};

class ProbeColumnFit : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { CachedLanguage = kLangUnknown; }
};

} // namespace

TEST_P(ProbeColumnFit, EveryWordOfEveryLabelWithinItsWidthAndEveryLineWithinItsHeight) {
    CachedLanguage = GetParam();
    const ColumnCase cases[] = {
        {"probe page, KVL30", 3, TKVColumnStyle::ProbePage, false, 9},
        {"viewer, KVL30", 3, TKVColumnStyle::Viewer, false, 8},
        {"viewer, KVP00 banded", 8, TKVColumnStyle::Viewer, false, 8},
        {"Plexa", 30, TKVColumnStyle::ProbePage, true, 9},
    };
    for (const ColumnCase &c : cases) {
        SCOPED_TRACE(c.name);
        TKVTarget t;
        t.MAIN.iTypeID = c.deviceType;
        t.MAIN.iSerialID = 12345;
        t.MAIN.iVersion = 1234;
        // Level (a range of several words), temperature, conductivity, with
        // five-digit serial numbers beside their pictures.
        t.InsertSenPrb(16, 16, 36, 2, 40001, 0, 0, 0, 0, 65000, 0, 30000, false);
        t.InsertSenPrb(26, 48, 60, 2, 40002, 0, 0, 0, 0, 65000, 0, 10000, false);
        t.InsertSenPrb(30, 64, 60, 2, 40003, 0, 0, 0, 0, 65000, 0, 10000, false);
        const TKVProbeColumn col = c.plexa ? LayoutPlexaColumn(t, 10, 10) : LayoutProbeColumn(t, 10, 10, c.style, true);
        ASSERT_FALSE(col.Labels.empty());
        QWidget panel;
        PlaceProbeColumn(&panel, col, QStringLiteral("Sans Serif"), c.points);
        bool sawLogger = false;
        for (const TKVColumnLabel &lab : col.Labels) {
            auto *l = panel.findChild<QLabel *>(lab.Name);
            ASSERT_NE(l, nullptr) << lab.Name.toStdString();
            sawLogger |= lab.Name == "NAME_DL";
            const QFontMetrics fm(l->font());
            for (const QString &word : l->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                EXPECT_LE(fm.horizontalAdvance(word), l->width())
                    << lab.Name.toStdString() << ": " << word.toStdString();
            EXPECT_LE(fm.boundingRect(QRect(0, 0, l->width(), 1000), Qt::TextWordWrap, l->text()).height(), l->height())
                << lab.Name.toStdString() << ": " << l->text().toStdString();
        }
        EXPECT_TRUE(sawLogger);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ProbeColumnFit, ::testing::Values(kLangGerman, kLangEnglish));
