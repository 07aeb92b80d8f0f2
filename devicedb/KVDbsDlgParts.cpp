#include "devicedb/KVDbsDlgParts.h"

#include "base/KVLocalization.h"

#include <QLabel>
#include <QPushButton>

void MakeOkCancelButtons(QWidget *aDialog, QPushButton *&aOK, QPushButton *&aCancel, int aMinWidth) {
    aCancel = new QPushButton(LangText(QStringLiteral("Abbruch"), QStringLiteral("Cancel")), aDialog);
    aCancel->setObjectName(QStringLiteral("BtnCancel"));
    aOK = new QPushButton(QStringLiteral("OK"), aDialog);
    aOK->setObjectName(QStringLiteral("BtnOK"));
    aOK->setDefault(true);
    for (QPushButton *b : {aCancel, aOK})
        b->setMinimumWidth(aMinWidth);
}

QLabel *MakeHeaderLabel(const QString &aText, int aMargin, QWidget *aDialog) {
    auto *l = new QLabel(aText, aDialog);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setAutoFillBackground(true);
    l->setMargin(aMargin);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    l->setPalette(pal);
    return l;
}

QStringList NavigatorHints() {
    return {LangText(QStringLiteral("Erster Datensatz"), QStringLiteral("First record")),
            LangText(QStringLiteral("Vorheriger Datensatz"), QStringLiteral("Prior record")),
            LangText(QStringLiteral("Nächster Datensatz"), QStringLiteral("Next record")),
            LangText(QStringLiteral("Letzter Datensatz"), QStringLiteral("Last record"))};
}
