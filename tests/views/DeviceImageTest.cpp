// The module picture of a probe: every label beside it shows its whole text
// in both languages, set smaller where its box is small.

#include "views/KVImagePB.h"

#include "base/KVLocalization.h"
#include "device/KVTarget.h"
#include "tests/views/ViewsTestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

// "Datenlogger" showed as "Datenlogge", and a type with a five-digit serial
// number ran out of its 40 pixels beside the picture.
TEST(DeviceImage, EveryLabelHoldsItsWholeText) {
    for (int lang : {kLangGerman, kLangEnglish}) {
        viewtest::Language l(lang);
        for (int type : {1, 8}) {
            TKVTarget t;
            viewtest::MakeTarget(t);
            t.MAIN.iTypeID = uint8_t(type);
            t.MAIN.iSerialID = 65123;
            for (int i = 0; i < 3; ++i)
                t.SEN[size_t(i)]->iSerialID = uint16_t(40000 + i);
            QWidget panel;
            panel.resize(400, 600);
            int batt = 0, log = 0, sen = 0;
            KVImagePB::BuildDeviceImage(&panel, t, 10, 1, true, true, batt, log, sen);
            panel.show();
            int labels = 0;
            for (QLabel *label : panel.findChildren<QLabel *>()) {
                const QString text = label->text();
                if (text.isEmpty())
                    continue;
                ++labels;
                SCOPED_TRACE(lang == kLangGerman ? "de " : "en ");
                SCOPED_TRACE(label->objectName().toStdString() + " \"" + text.toStdString() + "\"");
                const QFontMetrics fm = label->fontMetrics();
                const int w = label->contentsRect().width();
                for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    EXPECT_LE(fm.horizontalAdvance(word), w) << word.toStdString();
                EXPECT_LE(fm.boundingRect(QRect(0, 0, w, 1000), Qt::TextWordWrap, text).height(),
                          label->contentsRect().height());
                EXPECT_GE(label->font().pointSizeF(), 6.0);
            }
            EXPECT_GE(labels, 5) << type;
        }
    }
}
