// The settings dialogs of the probe program and Pellam: the packet size they
// show and keep is the one reads use, and no two of their keyboard keys
// collide on a page, in either language.

#include "base/KVLocalization.h"
#include "device/KVProbeOptionsEnv.h"
#include "programs/pellam/OptionsEnvDlg.h"
#include "programs/probe/OptionsEnvDlg.h"
#include "tests/common/Mnemonics.h"
#include "tests/common/TestEnv.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

// Every key reachable on each page of aDialog's tab widget, with its texts.
std::map<int, std::multimap<QString, QString>> KeysByPage(QWidget &aDialog) {
    std::map<int, std::multimap<QString, QString>> keys;
    auto *pages = aDialog.findChild<QTabWidget *>();
    if (!pages)
        return keys;
    aDialog.show();
    for (int p = 0; p < pages->count(); ++p) {
        pages->setCurrentIndex(p);
        auto &page = keys[p];
        auto add = [&page](const QString &aText) {
            if (const QChar k = limnoro::test::MnemonicOf(aText); !k.isNull())
                page.emplace(QString(k), aText);
        };
        for (int t = 0; t < pages->count(); ++t)
            add(pages->tabText(t));
        for (QAbstractButton *b : aDialog.findChildren<QAbstractButton *>())
            if (b->isVisible())
                add(b->text());
        for (QLabel *l : aDialog.findChildren<QLabel *>())
            if (l->isVisible() && l->buddy())
                add(l->text());
    }
    aDialog.hide();
    return keys;
}

template <class TDialog> void ExpectKeysAndPacketSizes(const char *aProgram) {
    SCOPED_TRACE(aProgram);
    const int saved = CachedLanguage;
    for (const int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        TDialog d;
        TKVProbeOptionsEnv o;
        d.SetData(o);
        for (const auto &[page, keys] : KeysByPage(d)) {
            for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(it->first)) {
                QStringList texts;
                for (auto [a, b] = keys.equal_range(it->first); a != b; ++a)
                    texts << a->second;
                EXPECT_EQ(texts.size(), 1)
                    << "language " << lang << ", page " << page << ": " << texts.join(" | ").toStdString();
            }
        }
        // The keys as given; where two collided, the baud rates gave way.
        const struct {
            const char *group;
            QStringList texts;
        } groups[] = {{"RadioPktsize", {"&64 Bytes", "1&28 Bytes", "2&56 Bytes"}},
                      {"MaxBaudGroup", {"&9600", "&19200", "&38400", "5&7600", "11520&0"}}};
        for (const auto &g : groups) {
            QStringList shown;
            for (QAbstractButton *b : d.template findChildren<QAbstractButton *>())
                if (b->parentWidget() && (b->parentWidget()->objectName() == g.group ||
                                          b->objectName().startsWith(QString::fromLatin1(g.group))))
                    shown << b->text();
            EXPECT_EQ(shown, g.texts) << g.group;
        }
    }
    CachedLanguage = saved;

    // A stored packet size out of range reads with 128 bytes: the dialog
    // shows that and OK keeps it.
    const struct {
        int stored, shown;
        uint16_t bytes;
    } cases[] = {{0, 0, 64}, {1, 1, 128}, {2, 2, 256}, {-1, 1, 128}, {3, 1, 128}, {9, 1, 128}};
    TDialog d;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        TKVProbeOptionsEnv in;
        in.iPktsize = c.stored;
        ASSERT_EQ(in.PacketSize(), c.bytes);
        d.SetData(in);
        EXPECT_EQ(d.RadioPktsize->checkedId(), c.shown);
        TKVProbeOptionsEnv out;
        d.GetData(out);
        EXPECT_EQ(out.iPktsize, c.shown);
        EXPECT_EQ(out.PacketSize(), c.bytes);
    }
}

} // namespace

TEST(EnvironmentDialogs, KeysAreUniqueOnEveryPageAndThePacketSizeIsTheOneReadsUse) {
    limnoro::test::IsolatedHome home;
    ExpectKeysAndPacketSizes<Probe::TOptionsEnvDlgForm>("probe program");
    ExpectKeysAndPacketSizes<Pellam::TOptionsEnvDlgForm>("Pellam");
}
