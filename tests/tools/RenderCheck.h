#pragma once
// Checks the render programs make of every window they build: no two
// controls of one window share a mnemonic (the Alt+letter of an "&" in
// their texts), no label shows its "&" as a character because it has no
// control to lead to, and no label or button cuts its text. Only what is visible counts: controls on a hidden
// tab page take no key until their page is shown, and the render programs
// show each page they mean.
//
// `render_x --check-mnemonics` builds and checks every window without
// writing pictures and ends with status 1 when a check failed.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rendercheck {

// The mnemonic of a text: the letter after a single "&" ("&&" is an
// ampersand); a null character when there is none.
inline QChar MnemonicOf(const QString &text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

// Clashes and stray ampersands of one window, one line each.
inline QStringList MnemonicFindings(QWidget *window) {
    QMap<QChar, QStringList> users;
    QStringList findings;
    auto shown = [window](QWidget *w) { return w == window || w->isVisibleTo(window); };
    auto use = [&users](const QString &text) {
        const QChar key = MnemonicOf(text);
        if (!key.isNull())
            users[key] << QString(text).remove(u'&');
    };
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!shown(w) || w->window() != window)
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            use(b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            use(g->title());
        else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    use(t->tabText(i));
        } else if (auto *m = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : m->actions())
                if (a->isVisible())
                    use(a->text());
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
                continue;
            if (!MnemonicOf(l->text()).isNull() && !l->buddy())
                findings << QStringLiteral("label \"%1\" shows its & (no control to lead to)").arg(l->text());
            else if (l->buddy())
                use(l->text());
        }
    }
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        if (it->size() > 1)
            findings << QStringLiteral("Alt+%1 is taken by \"%2\"").arg(it.key(), it->join(QStringLiteral("\", \"")));
    return findings;
}

// Texts of labels and buttons that their widget cuts: a plain one-line text
// wider than the room the widget gives it.
inline QStringList CutTexts(QWidget *window) {
    QStringList findings;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        const QFontMetrics fm = w->fontMetrics();
        auto plain = [](QString t) {
            // "&&" shows one ampersand, a single "&" none.
            t.replace(QLatin1String("&&"), QString(QChar(0x1)));
            t.remove(u'&');
            t.replace(QChar(0x1), u'&');
            return t;
        };
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->wordWrap() || l->text().contains(u'\n') || !l->pixmap().isNull() ||
                l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
                continue;
            const QString t = l->buddy() ? plain(l->text()) : l->text();
            const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
            if (!t.isEmpty() && fm.horizontalAdvance(t) > room)
                findings << QStringLiteral("label \"%1\" is cut (%2 of %3 pixels)")
                                .arg(t)
                                .arg(room)
                                .arg(fm.horizontalAdvance(t));
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            const QString t = plain(b->text());
            if (t.isEmpty() || t.contains(u'\n'))
                continue;
            // The widget's own wish for its text; a few pixels of its padding may go.
            constexpr int kSlack = 6;
            if (b->width() + kSlack < b->sizeHint().width() && fm.horizontalAdvance(t) > b->width() - kSlack)
                findings << QStringLiteral("button \"%1\" is cut (%2 of %3 pixels)")
                                .arg(t)
                                .arg(b->width())
                                .arg(b->sizeHint().width());
        }
    }
    return findings;
}

struct TState {
    bool checkOnly = false;
    int windows = 0;
    QStringList findings;
};
inline TState &State() {
    static TState s;
    return s;
}

// Takes "--check-mnemonics" out of the arguments; true when it was given.
inline bool TakeCheckFlag(int &argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check-mnemonics") == 0) {
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            State().checkOnly = true;
            return true;
        }
    return false;
}

inline bool CheckOnly() { return State().checkOnly; }

// Checks the window of a widget that is about to be saved as `name`.
inline void Check(QWidget *w, const QString &name) {
    ++State().windows;
    for (const QString &f : MnemonicFindings(w->window()) + CutTexts(w->window()))
        State().findings << name + QStringLiteral(": ") + f;
}

// Reports what the checks found; the program's exit status.
inline int Finish() {
    for (const QString &f : State().findings)
        std::fprintf(stderr, "%s\n", qPrintable(f));
    if (State().checkOnly)
        std::printf("checked %d windows, %d findings\n", State().windows, int(State().findings.size()));
    return State().checkOnly && !State().findings.isEmpty() ? 1 : 0;
}

} // namespace rendercheck
