/*
 * Builds one titled wizard page as a child of the stacked widget and hands back its layout, so
 * that callers append their controls below the title.
 */
#include "views/KVWizardPage.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kTitleGrowth = 2; // points above the dialog's font
constexpr int kTitleGap = 6;
} // namespace

QWidget *AddWizardPage(QStackedWidget *aBook, const char *aName, const char *aTitle, QVBoxLayout *&aBody) {
    auto *page = new QWidget(aBook);
    page->setObjectName(QString::fromLatin1(aName));
    aBody = new QVBoxLayout(page);
    auto *title = new QLabel(QString::fromUtf8(aTitle), page);
    QFont f = title->font();
    f.setBold(true);
    // A 9-point label font gives an 11-point title.
    f.setPointSize(f.pointSize() + kTitleGrowth);
    title->setFont(f);
    aBody->addWidget(title);
    aBody->addSpacing(kTitleGap);
    aBook->addWidget(page);
    return page;
}
