// The date picker of the dialogs: its date stays whole beside the drop-down
// button, in the usual and in a larger font, also where a layout has little
// room.

#include "views/KVDatePick.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(DatePicker, TheDateHasRoomBesideTheDropDownButton) {
    for (int points : {9, 12}) {
        QWidget w;
        auto *lay = new QHBoxLayout(&w);
        QDateEdit *d = NewDatePicker("EditFromDate");
        QFont f = d->font();
        f.setPointSize(points);
        d->setFont(f);
        d->setDate(QDate(2024, 12, 28));
        lay->addWidget(d);
        w.resize(10, 40); // the layout gives the picker as little as it will take
        w.show();
        QApplication::processEvents();
        auto *edit = d->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        const int text = edit->fontMetrics().horizontalAdvance(d->text());
        // The line edit's text margins (2 on each side) and the cursor.
        EXPECT_GE(edit->width(), text + 5 + 2) << points << " pt: " << edit->width() << " for " << text;
    }
}
