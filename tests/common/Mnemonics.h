#pragma once
// The accelerators a user can press on one page of a tabbed dialog: the
// tabs' and those of the page's buttons, group boxes and labels with a
// buddy. A letter that two of them share makes Alt+letter ambiguous.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QTabWidget>

namespace limnoro::test {

// The accelerator letter of a text, lower case; a null QChar when none.
inline QChar MnemonicOf(const QString &aText) {
    for (qsizetype i = 0; i + 1 < aText.size(); ++i) {
        if (aText[i] != QLatin1Char('&'))
            continue;
        if (aText[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return aText[i + 1].toLower();
    }
    return QChar();
}

// Each letter shared on page aIndex of aTabs (the tab bar included), with
// the texts that share it; empty when every letter is unique.
inline QStringList SharedMnemonics(const QTabWidget &aTabs, int aIndex) {
    QMap<QChar, QStringList> texts;
    auto add = [&](const QString &t) {
        if (const QChar m = MnemonicOf(t); !m.isNull())
            texts[m] << t;
    };
    for (int i = 0; i < aTabs.count(); ++i)
        add(aTabs.tabText(i));
    const QWidget *page = aTabs.widget(aIndex);
    for (const QAbstractButton *b : page->findChildren<QAbstractButton *>())
        add(b->text());
    for (const QGroupBox *g : page->findChildren<QGroupBox *>())
        add(g->title());
    for (const QLabel *l : page->findChildren<QLabel *>())
        if (l->buddy())
            add(l->text());
    QStringList shared;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (it.value().size() > 1)
            shared << it.value().join(QStringLiteral(" / "));
    return shared;
}

} // namespace limnoro::test
