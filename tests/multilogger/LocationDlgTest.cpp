// The measuring-point and datum dialogs without showing them: what they
// take from READ, what they leave in WRITE, the reference rule the main
// window applies after them, and the well picture. One case opens the height
// dialog for real to see a refused height keep it open.

#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "mdl/KVPb_MDLV2.h"
#include "programs/multilogger/EditTOCDlg.h"
#include "programs/multilogger/KVImageTOC.h"
#include "programs/multilogger/LocationHPCDlg.h"
#include "tests/base/ModalDriver.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using MultiV2::TLocationHPCDlgForm;

namespace {

class LocationDlg : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
        // A probe with its heights read in mm (unit 33), as a V3 logger gives them.
        pb.READ.Name = QStringLiteral("Well 7");
        pb.READ.ROK = 12500;
        pb.READ.ROKUnit = 33;
        pb.READ.GOK = 11000;
        pb.READ.GOKUnit = 33;
        pb.READ.MediaDensity = 998000;
        dlg.fTarget = &pb;
        // The height and density dialogs: the preset seen, then the answer.
        dlg.OnValueDialog = [this](TKVEditValueDlgForm &d) {
            presets << d.Value();
            if (answers.isEmpty())
                return false;
            d.SetValue(answers.takeFirst());
            return true;
        };
    }
    void TearDown() override { CachedLanguage = saved_; }

    int saved_ = kLangUnknown;
    TPbMDL pb;
    TLocationHPCDlgForm dlg;
    QList<double> presets, answers;
};

TEST_F(LocationDlg, ShowTakesReadAndPutsTheHeightsIntoWriteInTheBaseUnit) {
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Measurement point Well 7"));
    EXPECT_EQ(dlg.EditName->text(), QStringLiteral("Well 7"));
    EXPECT_TRUE(dlg.RadioData->isChecked());
    EXPECT_EQ(dlg.LabelActROK->text(), QStringLiteral("12.50 m"));
    EXPECT_EQ(dlg.LabelActGOK->text(), QStringLiteral("11.00 m"));
    EXPECT_EQ(dlg.LabelDensity->text(), QStringLiteral("998.00 kg/m3"));
    EXPECT_TRUE(dlg.BtnGOK->isEnabled());
    EXPECT_EQ(pb.WRITE.ROK, 125000);
    EXPECT_EQ(pb.WRITE.ROKUnit, 32);
    EXPECT_EQ(pb.WRITE.GOK, 110000);
    EXPECT_EQ(pb.WRITE.GOKUnit, 32);
    EXPECT_EQ(pb.WRITE.MediaDensity, 998000);
    EXPECT_FALSE(dlg.IsChanged);

    // OK unchanged: the name edit goes into WRITE, the heights as read.
    dlg.EditName->setText(QStringLiteral("Brunnen 7 Nord-West-Seite")); // the edit keeps 16
    dlg.done(mrOk);
    EXPECT_EQ(pb.WRITE.Name, QStringLiteral("Brunnen 7 Nord-W"));
    EXPECT_EQ(pb.WRITE.ROK, 125000);
    EXPECT_FALSE(dlg.IsChanged);
}

TEST_F(LocationDlg, HeightsAreStoredInTenthsOfMillimetresRounded) {
    dlg.FormShow();
    answers = {12.345, 2.0001};
    dlg.InputROK();
    dlg.InputGOK();
    EXPECT_EQ(presets, (QList<double>{12.5, 11.0}));
    EXPECT_EQ(pb.WRITE.ROK, 123450);
    EXPECT_EQ(pb.WRITE.ROKUnit, 32);
    EXPECT_EQ(pb.WRITE.GOK, 20001);
    EXPECT_EQ(dlg.LabelActROK->text(), QStringLiteral("12.35 m"));
    EXPECT_TRUE(dlg.IsChanged);
}

TEST_F(LocationDlg, WithoutTopOfCasingGroundLevelWaitsForOneAndStartsFromIt) {
    pb.READ.ROKUnit = 0;
    pb.READ.GOKUnit = 0;
    dlg.FormShow();
    EXPECT_EQ(dlg.LabelActROK->text(), QStringLiteral("not def."));
    EXPECT_EQ(dlg.LabelActGOK->text(), QStringLiteral("not def."));
    EXPECT_FALSE(dlg.BtnGOK->isEnabled());
    EXPECT_EQ(pb.WRITE.ROKUnit, 0);

    // A cancelled top of casing leaves it so.
    dlg.InputROK();
    EXPECT_FALSE(dlg.BtnGOK->isEnabled());
    EXPECT_FALSE(dlg.IsChanged);

    answers = {34.56, 33.0};
    dlg.InputROK();
    EXPECT_TRUE(dlg.BtnGOK->isEnabled());
    dlg.InputGOK();
    // Both start from 0 (nothing defined) and the top of casing just entered.
    EXPECT_EQ(presets, (QList<double>{0.0, 0.0, 34.56}));
    EXPECT_EQ(pb.WRITE.GOK, 330000);
    EXPECT_EQ(pb.WRITE.GOKUnit, 32);
}

TEST_F(LocationDlg, DensityIsRoundedAndKeptValid) {
    dlg.FormShow();
    // 1024.07 x 1000 lies just below 1024070 and 999.80 below 999800 where
    // the value passes a Single: truncated they would lose one.
    answers = {1024.07, 999.80};
    dlg.InputDensity();
    EXPECT_EQ(pb.WRITE.MediaDensity, 1024070);
    EXPECT_EQ(dlg.LabelDensity->text(), QStringLiteral("1024.07 kg/m3"));
    dlg.InputDensity();
    EXPECT_EQ(pb.WRITE.MediaDensity, 999800);
    EXPECT_EQ(presets, (QList<double>{998.0, 1024.07}));
    EXPECT_TRUE(dlg.IsChanged);
}

TEST_F(LocationDlg, DeleteClearsNameHeightsAndDensity) {
    dlg.FormShow();
    dlg.RadioDelete->setChecked(true);
    EXPECT_FALSE(dlg.GroupData->isEnabled());
    dlg.done(mrOk);
    EXPECT_TRUE(pb.WRITE.Name.isEmpty());
    EXPECT_EQ(pb.WRITE.ROK, 0);
    EXPECT_EQ(pb.WRITE.ROKUnit, 0);
    EXPECT_EQ(pb.WRITE.GOK, 0);
    EXPECT_EQ(pb.WRITE.GOKUnit, 0);
    EXPECT_EQ(pb.WRITE.MediaDensity, 999800);
    EXPECT_TRUE(dlg.IsChanged);
    // The rule after the dialog leaves undefined heights undefined.
    MultiV2::ApplyLocationReferenceRule(pb.WRITE);
    EXPECT_EQ(pb.WRITE.ROKUnit, 0);
    EXPECT_EQ(pb.WRITE.GOKUnit, 0);
}

TEST_F(LocationDlg, CancelLeavesTheNameAlone) {
    dlg.FormShow();
    pb.WRITE.Name = QStringLiteral("before");
    dlg.EditName->setText(QStringLiteral("typed"));
    dlg.done(mrCancel);
    EXPECT_EQ(pb.WRITE.Name, QStringLiteral("before"));
}

TEST(LocationReferenceRule, AMissingHeightTakesTheOther) {
    struct Case {
        int32_t rok, rokUnit, gok, gokUnit;
        int32_t wantRok, wantRokUnit, wantGok, wantGokUnit;
    };
    const Case cases[] = {
        {125000, 32, 0, 0, 125000, 32, 125000, 32},       // no ground level: the casing top
        {0, 0, 110000, 32, 110000, 32, 110000, 32},       // no casing top: the ground level
        {125000, 32, 110000, 32, 125000, 32, 110000, 32}, // both: unchanged
        {0, 0, 0, 0, 0, 0, 0, 0},                         // neither
        {0, 32, 0, 0, 0, 32, 0, 0},                       // a casing top of 0 is not taken over
    };
    for (const Case &c : cases) {
        TPbMDLParam w;
        w.ROK = c.rok;
        w.ROKUnit = c.rokUnit;
        w.GOK = c.gok;
        w.GOKUnit = c.gokUnit;
        MultiV2::ApplyLocationReferenceRule(w);
        EXPECT_EQ(w.ROK, c.wantRok) << c.rok << "/" << c.gok;
        EXPECT_EQ(w.ROKUnit, c.wantRokUnit) << c.rok << "/" << c.gok;
        EXPECT_EQ(w.GOK, c.wantGok) << c.rok << "/" << c.gok;
        EXPECT_EQ(w.GOKUnit, c.wantGokUnit) << c.rok << "/" << c.gok;
    }
}

// The real height dialog, opened from the measuring-point dialog: a negative
// height and an empty field are refused with "Invalid input!" and the
// dialog stays open; a valid height then closes it and is taken.
TEST_F(LocationDlg, RefusedHeightKeepsTheHeightDialogOpen) {
    dlg.OnValueDialog = nullptr;
    dlg.show();
    QStringList boxes;
    QList<bool> openAfterRefusal;
    const auto answerBox = [&boxes] {
        limnoro::test::WhenModal([&boxes](QWidget *box) {
            QString text;
            for (auto *l : box->findChildren<QLabel *>())
                text += l->text();
            boxes << text;
            QTest::keyClick(box, Qt::Key_Return);
        });
    };
    limnoro::test::WhenModal([&](QWidget *m) {
        auto *h = dynamic_cast<TEditROKDlgForm *>(m);
        if (!h) {
            m->close();
            return;
        }
        for (const QString &typed : {QStringLiteral("-1"), QString()}) {
            h->Edit->selectAll();
            h->Edit->del();
            QTest::keyClicks(h->Edit, typed);
            answerBox();
            QTest::mouseClick(h->BtnOK, Qt::LeftButton);
            openAfterRefusal << h->isVisible();
        }
        h->Edit->selectAll();
        h->Edit->del();
        QTest::keyClicks(h->Edit, QStringLiteral("3.25"));
        QTest::mouseClick(h->BtnOK, Qt::LeftButton);
    });
    dlg.InputROK();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Invalid input!"), QStringLiteral("Invalid input!")}));
    EXPECT_EQ(openAfterRefusal, (QList<bool>{true, true}));
    EXPECT_EQ(pb.WRITE.ROK, 32500);
    EXPECT_EQ(dlg.LabelActROK->text(), QStringLiteral("3.25 m"));
    dlg.hide();
}

TEST(DatumDialog, SetAgainIsChosenAndDeleteGreysTheInput) {
    const int saved = CachedLanguage;
    CachedLanguage = kLangEnglish;
    MultiV2::TEditTOCDlgForm d;
    d.RadioErase->setChecked(true);
    d.FormShow();
    EXPECT_TRUE(d.RadioTOC->isChecked());
    EXPECT_FALSE(d.IsErase());
    EXPECT_TRUE(d.EditTOC->isEnabled());
    EXPECT_EQ(d.LabelInfo->palette().color(QPalette::WindowText), QColor(Qt::black));
    d.EditTOC->setText(QStringLiteral("4.56"));
    EXPECT_DOUBLE_EQ(d.Value(), 4.56);

    d.RadioErase->setChecked(true);
    EXPECT_TRUE(d.IsErase());
    EXPECT_FALSE(d.EditTOC->isEnabled());
    for (QLabel *l : {d.LabelInfo, d.LabelDistance})
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    d.RadioTOC->setChecked(true);
    EXPECT_TRUE(d.EditTOC->isEnabled());
    EXPECT_EQ(d.LabelDistance->palette().color(QPalette::WindowText), QColor(Qt::black));
    CachedLanguage = saved;
}

TEST(DatumDialog, WellPictureShowsGroundWaterAndTheArrow) {
    constexpr int W = 70, H = 200, levelY = (H / 5) * 4;
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter c(&img);
        MultiV2::PaintImageTOC(c, W, H);
    }
    struct Px {
        int x, y;
        QColor want;
        const char *what;
    };
    const Px points[] = {
        {5, 26, Qt::black, "ground line left"},
        {60, 26, Qt::black, "ground line right"},
        {5, H - 1, QColor(224, 224, 224), "ground left"},
        {65, H - 1, QColor(224, 224, 224), "ground right"},
        {20, 15, Qt::black, "pipe wall left"},
        {40, 15, Qt::black, "pipe wall right"},
        {30, levelY + 5, QColor(0, 128, 128), "water"},
        {30, levelY - 5, Qt::white, "air in the pipe"},
        {50, (13 + levelY) / 2, Qt::blue, "arrow shaft"},
        {47, 19, Qt::blue, "up head"},
        {47, levelY - 6, Qt::blue, "down head"},
        {47, levelY - 4, QColor(224, 224, 224), "beside the down head's tip"},
        {60, 13, Qt::black, "casing-top mark"},
        {60, levelY, Qt::black, "water-level mark"},
        {5, 10, Qt::white, "air above ground"},
    };
    for (const Px &p : points)
        EXPECT_EQ(img.pixelColor(p.x, p.y), p.want) << p.what;
}

} // namespace
