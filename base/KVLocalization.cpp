/*
 * Holds the program's language, German or English, and switches the texts of live Qt objects
 * between the two. The language comes from the registry or the system locale and is kept in
 * CachedLanguage. TranslateText looks texts up in a pair of hashes, and the walker behind
 * TranslateForm and TranslateMenuItem sends the texts of an object tree through it, with gVisited
 * as the shared memory of one walk. TranslateAllForms drops the cached language, adjusts Qt's own
 * translator and walks the open windows. An optional auditor logs the texts found on those windows
 * to a file.
 */
#include "base/KVLocalization.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMetaProperty>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBox>
#include <QTranslator>
#include <QTreeWidget>

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

// kLangUnknown means not read yet. IsLangEnglish fills it in, WriteLanguageSetting replaces it,
// and TranslateAllForms resets it to force a new reading.
int CachedLanguage = kLangUnknown;

// Returns a language code, not a truth value. Only 1 stands for English; 0, 2 or any other number
// gives German.
int IsEnglishValue(int value) { return value == 1 ? kLangEnglish : kLangGerman; }

// A missing key, a missing value and a registry exception all give false and leave the language
// argument untouched, so the caller can simply try the next place.
bool ReadLanguageFromKey(kvplatform::TKVRootKey root, uint32_t wow64Flag, int &language) {
    try {
        kvplatform::TKVRegistry reg(root, kvplatform::KEY_READ | wow64Flag);
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(kLanguageKey)) ||
            !reg.ValueExists(QString::fromLatin1(kLanguageValue)))
            return false;
        language = IsEnglishValue(reg.ReadInteger(QString::fromLatin1(kLanguageValue)));
        return true;
    } catch (const kvplatform::ERegistryException &) {
        return false;
    }
}

// The first place with a value wins: the user's key, then the machine's 64-bit view, then its
// 32-bit view. Without any of them the system locale decides.
int ReadLanguageSetting() {
    using namespace kvplatform;
    int language = kLangGerman;
    if (ReadLanguageFromKey(HKEY_CURRENT_USER, 0, language) ||
        ReadLanguageFromKey(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, language) ||
        ReadLanguageFromKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, language))
        return language;
    return LanguageFromLocale(QLocale::system());
}

// Writes to the user's key, which ReadLanguageSetting asks first, so the choice overrides a
// machine-wide value. Texts already on screen stay as they are until a walk such as
// TranslateAllForms.
bool WriteLanguageSetting(int aLanguage) {
    const int language = aLanguage == 1 ? kLangEnglish : kLangGerman;
    try {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (!reg.OpenKey(QString::fromLatin1(kLanguageKey), true))
            return false;
        reg.WriteInteger(QString::fromLatin1(kLanguageValue), language == kLangEnglish ? 1 : 0);
    } catch (const std::exception &) {
        return false;
    }
    // Reached only after a successful write, so a false result leaves the running language
    // unchanged.
    CachedLanguage = language;
    return true;
}

// The language counts and not the country: Austrian German gives German, French gives English. The
// default is thus the opposite of the one for an unexpected registry number.
int LanguageFromLocale(const QLocale &locale) {
    return locale.language() == QLocale::German ? kLangGerman : kLangEnglish;
}

// The first call reads the settings; later ones use the cached value until it is reset.
bool IsLangEnglish() {
    if (CachedLanguage == kLangUnknown)
        CachedLanguage = ReadLanguageSetting();
    return CachedLanguage == kLangEnglish;
}

// For texts that code supplies in both languages; the text table is not involved.
QString LangText(const QString &german, const QString &english) { return IsLangEnglish() ? english : german; }

// ---- form-text table ----------------------------------------------------------

namespace {

// The two directions are kept apart because several German texts may share one English text. The
// built flag tells AddTextPair whether a new pair has to wait.
struct TextTable {
    QHash<QString, QString> GermanToEnglish; // upper-cased German -> English as written
    QHash<QString, QString> EnglishToGerman; // upper-cased English -> German as written
    bool built = false;
};

// Being local to the function, the table is constructed on first use, so constructors of static
// objects may reach it whatever their order.
TextTable &table() {
    static TextTable t;
    return t;
}

// The first pair wins, separately in each direction. With "S&chließen" ahead of "&Schließen", both
// become "&Close", but "&Close" goes back to "S&chließen".
void addPair(TextTable &t, const QString &german, const QString &english) {
    const QString g = TextKey(german);
    if (!t.GermanToEnglish.contains(g))
        t.GermanToEnglish.insert(g, english);
    const QString e = TextKey(english);
    if (!t.EnglishToGerman.contains(e))
        t.EnglishToGerman.insert(e, german);
}

// The base library's own rows; every unit that builds forms adds its pairs.
const std::pair<const char *, const char *> kBaseTextPairs[] = {
    {"Import", "Import"},
    {"Deutsch", "German"},
    {"&Sprache", "&Language"},
    {"Abbruch", "Cancel"},
    {"Ja", "Yes"},
    {"&Ja", "&Yes"},
    {"Nein zu allen", "No to all"},
    {"S&chließen", "&Close"},
    {"&Schließen", "&Close"},
    {"Importieren", "Import"},
    {"&Übernehmen", "&Apply"},
    {"Zeitraum", "Time period"},
    {"&von", "&from"},
    {"von", "from"},
    {"Messstelle", "Measurement point"},
    {"Verzeichnis für temp&oräre Dateien (log + trace)", "Directory for temp&orary files (log + trace)"},
    {"Alle Dateien (*.*)", "All files (*.*)"},
    {"Diese Sonde ist mit folgenden Daten\r\n programmiert:", "This probe is programmed\r\nwith the following data:"},
};

// Pairs added before the table was built, in the order they came.
std::vector<std::pair<QString, QString>> &pendingPairs() {
    // Local to the function for the same reason as the table: pairs may arrive while static
    // objects are still being constructed.
    static std::vector<std::pair<QString, QString>> pending;
    return pending;
}

// Runs its work once, at the first TranslateText. The base rows go in before the waiting pairs and
// therefore win over a waiting pair with the same key.
void BuildTextTable() {
    TextTable &t = table();
    if (t.built)
        return;
    t.built = true;
    for (const auto &[g, e] : kBaseTextPairs)
        addPair(t, QString::fromUtf8(g), QString::fromUtf8(e));
    for (const auto &[g, e] : pendingPairs())
        addPair(t, g, e);
    pendingPairs().clear();
}

} // namespace

// Raises a to z only, so "für" and "FüR" share a key but "FÜR" does not. The ampersand is part of
// the key, which is why "Ja" and "&Ja" need separate rows.
QString TextKey(const QString &text) {
    QString key = text;
    for (QChar &c : key)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return key;
}

// Before the table is built a pair only waits in the queue; afterwards it goes straight in. Either
// way it cannot replace an earlier pair with the same key.
void AddTextPair(const QString &german, const QString &english) {
    if (!table().built) {
        pendingPairs().emplace_back(german, english);
        return;
    }
    addPair(table(), german, english);
}

TKVTextPairs::TKVTextPairs(std::initializer_list<std::pair<const char *, const char *>> pairs) {
    for (const auto &[g, e] : pairs)
        AddTextPair(QString::fromUtf8(g), QString::fromUtf8(e));
}

// A text that the table does not know comes back unchanged, so data may pass through here as long
// as it does not equal a design text.
QString TranslateText(const QString &text) {
    BuildTextTable();
    const TextTable &t = table();
    const QString key = TextKey(text);
    if (IsLangEnglish())
        return t.GermanToEnglish.value(key, text);
    // Already a German design text: keep it, even when it equals the English
    // text of another pair.
    if (t.GermanToEnglish.contains(key))
        return text;
    return t.EnglishToGerman.value(key, text);
}

// Descriptions and patterns alternate between the bars, so only the parts at even positions are
// translated: "Alle Dateien (*.*)|*.*" becomes "All files (*.*)|*.*" with the pattern intact.
QString TranslateFilterText(const QString &filter) {
    QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = TranslateText(parts[i]);
    return parts.join(u'|');
}

// ---- form walker --------------------------------------------------------------

namespace {

// Objects already translated in the current walk: an action reached both as a
// child and through a menu is translated once.
QSet<QObject *> *gVisited = nullptr;

// The setter runs only for a text that really changed, which spares the object needless updates
// and change signals.
template <typename Get, typename Set> void translateVia(Get get, Set set) {
    const QString before = get();
    if (before.isEmpty())
        return;
    const QString after = TranslateText(before);
    if (after != before)
        set(after);
}

// A Qt name filter "Description (*.ext)": the whole entry when the table
// knows it, else the description before the pattern list.
QString translateNameFilter(const QString &filter) {
    // The whole entry goes first because some rows include the pattern, such as "Alle Dateien
    // (*.*)".
    const QString whole = TranslateText(filter);
    if (whole != filter)
        return whole;
    const qsizetype open = filter.lastIndexOf(QLatin1String(" ("));
    // Without a description or a closing bracket there is nothing to split. Otherwise "Messstelle
    // (*.txt)" is cut before the blank and becomes "Measurement point (*.txt)" in English.
    if (open <= 0 || !filter.endsWith(u')'))
        return filter;
    return TranslateText(filter.left(open)) + filter.mid(open);
}

// Sections without a header item of their own return null and are passed over.
void translateHeaderItems(QStandardItemModel *model) {
    for (int c = 0; c < model->columnCount(); ++c)
        if (QStandardItem *item = model->horizontalHeaderItem(c))
            translateVia([&] { return item->text(); }, [&](const QString &s) { item->setText(s); });
    for (int r = 0; r < model->rowCount(); ++r)
        if (QStandardItem *item = model->verticalHeaderItem(r))
            translateVia([&] { return item->text(); }, [&](const QString &s) { item->setText(s); });
}

void translateAction(QAction *a) {
    translateVia([&] { return a->text(); }, [&](const QString &s) { a->setText(s); });
    translateVia([&] { return a->statusTip(); }, [&](const QString &s) { a->setStatusTip(s); });
    // A tool tip that only echoes the text follows the text by itself.
    QString autoTip = a->text();
    // Qt derives the default tip from the text without its ampersands. Setting such a tip
    // explicitly would freeze it, and it would no longer follow later text changes. The comparison
    // uses the text after its translation, as the derived tip has changed with it.
    autoTip.remove(u'&');
    if (a->toolTip() != autoTip)
        translateVia([&] { return a->toolTip(); }, [&](const QString &s) { a->setToolTip(s); });
}

// Declared ahead because translateOne and walk call each other.
void walk(QObject *o);

// The suite's own string properties the walk translates; "Filter" last.
constexpr const char *kTextProperties[] = {"Caption",       "Hint",       "Title", "OkButtonLabel",
                                           "FileNameLabel", "CustomText", "Filter"};
// Depends on "Filter" being the last entry; a new property name has to go before it.
constexpr size_t kFilterProperty = std::size(kTextProperties) - 1;

// Which of those a class declares, one bit each. Looking a property up by
// name searches the class and all its bases; a form has thousands of
// objects of a few dozen classes, so each class is searched once.
unsigned declaredTextProperties(const QMetaObject *aClass) {
    static QHash<const QMetaObject *, unsigned> known;
    const auto it = known.constFind(aClass);
    if (it != known.constEnd())
        return *it;
    // Bit i belongs to entry i of the list: a class with Caption and Title gets 1 + 4 = 5. A class
    // with none is remembered as 0 and not searched again.
    unsigned bits = 0;
    for (size_t i = 0; i < std::size(kTextProperties); ++i)
        if (aClass->indexOfProperty(kTextProperties[i]) >= 0)
            bits |= 1u << i;
    known.insert(aClass, bits);
    return bits;
}

// Dynamic properties belong to the single object and not to its class, so they are asked for each
// time and cannot come from the cached bits.
void translateTextProperties(QObject *o) {
    const unsigned declared = declaredTextProperties(o->metaObject());
    const QList<QByteArray> dynamic = o->dynamicPropertyNames();
    if (!declared && dynamic.isEmpty())
        return;
    for (size_t i = 0; i < std::size(kTextProperties); ++i) {
        if (!(declared & (1u << i)) && !dynamic.contains(kTextProperties[i]))
            continue;
        // A filter has to be split at its bars first; looked up as one text it would miss the rows
        // for its descriptions.
        if (i == kFilterProperty)
            TranslateFilterProp(o);
        else
            TranslateStrProp(o, kTextProperties[i]);
    }
}

// The tests are mostly independent, since one object can match several of them, such as a file
// dialog that is also a widget. Child objects are left to walk; what is handled here beyond the
// object itself is what its child list may not contain, such as the actions of a menu or the model
// of a view.
void translateOne(QObject *o) {
    translateTextProperties(o);

    if (auto *w = qobject_cast<QWidget *>(o)) {
        translateVia([&] { return w->windowTitle(); }, [&](const QString &s) { w->setWindowTitle(s); });
        translateVia([&] { return w->toolTip(); }, [&](const QString &s) { w->setToolTip(s); });
        translateVia([&] { return w->statusTip(); }, [&](const QString &s) { w->setStatusTip(s); });
    }
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        translateVia([&] { return b->text(); }, [&](const QString &s) { b->setText(s); });
    if (auto *l = qobject_cast<QLabel *>(o))
        translateVia([&] { return l->text(); }, [&](const QString &s) { l->setText(s); });
    if (auto *g = qobject_cast<QGroupBox *>(o))
        translateVia([&] { return g->title(); }, [&](const QString &s) { g->setTitle(s); });
    // Tabs, tool box pages and list entries are not objects with texts of their own, so they are
    // reached by index through their owner.
    if (auto *tb = qobject_cast<QTabBar *>(o)) {
        for (int i = 0; i < tb->count(); ++i) {
            translateVia([&] { return tb->tabText(i); }, [&](const QString &s) { tb->setTabText(i, s); });
            translateVia([&] { return tb->tabToolTip(i); }, [&](const QString &s) { tb->setTabToolTip(i, s); });
        }
    }
    if (auto *box = qobject_cast<QToolBox *>(o)) {
        for (int i = 0; i < box->count(); ++i) {
            translateVia([&] { return box->itemText(i); }, [&](const QString &s) { box->setItemText(i, s); });
            translateVia([&] { return box->itemToolTip(i); }, [&](const QString &s) { box->setItemToolTip(i, s); });
        }
    }
    // Item lists of combo and list boxes that sit on a form; one without a
    // parent holds data, not design texts.
    if (auto *cb = qobject_cast<QComboBox *>(o); cb && cb->parentWidget()) {
        for (int i = 0; i < cb->count(); ++i)
            translateVia([&] { return cb->itemText(i); }, [&](const QString &s) { cb->setItemText(i, s); });
    }
    if (auto *lw = qobject_cast<QListWidget *>(o); lw && lw->parentWidget()) {
        for (int i = 0; i < lw->count(); ++i) {
            QListWidgetItem *item = lw->item(i);
            translateVia([&] { return item->text(); }, [&](const QString &s) { item->setText(s); });
        }
    }
    // The table and tree widgets are item views themselves, so they must be tested before the
    // general view. Only their headers are translated; the cells are left alone as data.
    if (auto *tw = qobject_cast<QTableWidget *>(o)) {
        for (int c = 0; c < tw->columnCount(); ++c)
            if (QTableWidgetItem *item = tw->horizontalHeaderItem(c))
                translateVia([&] { return item->text(); }, [&](const QString &s) { item->setText(s); });
        for (int r = 0; r < tw->rowCount(); ++r)
            if (QTableWidgetItem *item = tw->verticalHeaderItem(r))
                translateVia([&] { return item->text(); }, [&](const QString &s) { item->setText(s); });
    } else if (auto *tree = qobject_cast<QTreeWidget *>(o)) {
        if (QTreeWidgetItem *header = tree->headerItem())
            for (int c = 0; c < header->columnCount(); ++c)
                translateVia([&] { return header->text(c); }, [&](const QString &s) { header->setText(c, s); });
    } else if (auto *view = qobject_cast<QAbstractItemView *>(o)) {
        // A model owned elsewhere is reached through its view.
        if (auto *model = qobject_cast<QStandardItemModel *>(view->model()))
            walk(model);
    }
    // Also reached when the walk comes to a model as a child object; the visited set keeps it to
    // one pass.
    if (auto *model = qobject_cast<QStandardItemModel *>(o))
        translateHeaderItems(model);
    if (auto *fd = qobject_cast<QFileDialog *>(o)) {
        for (auto label : {QFileDialog::Accept, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::LookIn,
                           QFileDialog::Reject})
            translateVia([&] { return fd->labelText(label); }, [&](const QString &s) { fd->setLabelText(label, s); });
        QStringList filters = fd->nameFilters();
        // The list is handed back once, after the loop, and only when at least one entry changed.
        bool changed = false;
        for (QString &f : filters) {
            const QString t = translateNameFilter(f);
            changed = changed || t != f;
            f = t;
        }
        if (changed)
            fd->setNameFilters(filters);
    }
    // Actions shown in a menu may belong to another object, so they are taken from the menu's
    // action list and not from its children.
    if (auto *menu = qobject_cast<QMenu *>(o)) {
        translateVia([&] { return menu->title(); }, [&](const QString &s) { menu->setTitle(s); });
        for (QAction *a : menu->actions())
            TranslateMenuItem(a);
    }
    // walk() has marked the action visited already: translate it here, as
    // TranslateMenuItem would skip it (an action that is a child of the form
    // and reached before its menu kept its old text).
    if (auto *a = qobject_cast<QAction *>(o)) {
        translateAction(a);
        // A submenu need not be a child of its action, so it is followed explicitly.
        if (QMenu *sub = a->menu())
            walk(sub);
    }
}

// Needs gVisited to be set, so the outermost call has to come through inWalk.
void walk(QObject *o) {
    if (!o || gVisited->contains(o))
        return;
    // Marked before its contents are visited: a menu and its own action lead to each other, and
    // the recursion would not end otherwise.
    gVisited->insert(o);
    translateOne(o);
    for (QObject *child : o->children())
        walk(child);
}

// Runs `f` inside one walk (sharing the visited set of an outer one).
template <typename F> void inWalk(F f) {
    // TranslateMenuItem is also called from within a walk. It must then use the set already there,
    // or actions seen earlier would be done again.
    if (gVisited) {
        f();
        return;
    }
    // The set lives for one walk only, so a later walk, for example after a change of language,
    // visits the same objects afresh.
    QSet<QObject *> visited;
    gVisited = &visited;
    f();
    gVisited = nullptr;
}

} // namespace

// Serves declared and dynamic properties alike. A null object or a property the object does not
// have is passed over.
void TranslateStrProp(QObject *object, const char *propertyName) {
    if (!object)
        return;
    const QVariant v = object->property(propertyName);
    // Only true strings pass. toString would also convert a number, and the result could be
    // written back as text.
    if (!v.isValid() || v.metaType().id() != QMetaType::QString)
        return;
    const QString before = v.toString();
    const QString after = TranslateText(before);
    if (after != before)
        object->setProperty(propertyName, after);
}

// Works like TranslateStrProp, but sends the text through TranslateFilterText so that the patterns
// between the bars stay as they are.
void TranslateFilterProp(QObject *component) {
    if (!component)
        return;
    const QVariant v = component->property("Filter");
    if (!v.isValid() || v.metaType().id() != QMetaType::QString)
        return;
    const QString before = v.toString();
    const QString after = TranslateFilterText(before);
    if (after != before)
        component->setProperty("Filter", after);
}

// Can be called alone for one menu entry or from a running walk; inWalk makes both cases work. A
// submenu is translated with its entry.
void TranslateMenuItem(QAction *item) {
    if (!item)
        return;
    inWalk([&] {
        if (gVisited->contains(item))
            return;
        gVisited->insert(item);
        translateAction(item);
        if (QMenu *sub = item->menu())
            walk(sub);
    });
}

// A null component is harmless here, as walk returns at once.
void TranslateComponent(QObject *component) {
    inWalk([&] { walk(component); });
}

void TranslateForm(QObject *form) {
    if (form)
        TranslateComponent(form);
}

namespace {

// Qt's translation of its own texts; lives with the application.
QTranslator *gQtTranslator = nullptr;
// Kept apart from the pointer because a change to English removes the translator but keeps it
// loaded for a change back to German.
bool gQtTranslatorInstalled = false;

} // namespace

// True means that Qt's own texts now fit the language. It is false without an application object,
// or when the German catalogue cannot be loaded or installed. It may be called repeatedly.
bool InstallQtTranslator() {
    if (!QCoreApplication::instance())
        return false;
    // Qt's built-in texts are English, so removing the German translator is all that is needed.
    if (IsLangEnglish()) {
        if (gQtTranslatorInstalled)
            QCoreApplication::removeTranslator(gQtTranslator);
        gQtTranslatorInstalled = false;
        return true;
    }
    if (gQtTranslatorInstalled)
        return true;
    if (!gQtTranslator) {
        gQtTranslator = new QTranslator(QCoreApplication::instance());
        // The application owns the translator and deletes it. Clearing both variables then keeps a
        // later call from using a dead pointer.
        QObject::connect(gQtTranslator, &QObject::destroyed, [] {
            gQtTranslator = nullptr;
            gQtTranslatorInstalled = false;
        });
        // "qt_de" gathers the German catalogues of all Qt modules.
        if (!gQtTranslator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // The deletion triggers the handler above, which sets the pointer back to null, so the
            // next call tries to load again.
            delete gQtTranslator;
            return false;
        }
    }
    gQtTranslatorInstalled = QCoreApplication::installTranslator(gQtTranslator);
    return gQtTranslatorInstalled;
}

// Reads the language anew, so a setting changed outside WriteLanguageSetting takes effect as well.
void TranslateAllForms() {
    CachedLanguage = kLangUnknown;
    InstallQtTranslator();
    // Windows with a parent are reached through it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            TranslateForm(w);
}

// ---- form-text audit ------------------------------------------------------------

TL10nAuditor *L10nAuditor = nullptr;

namespace {

// Names of string properties that hold no user-visible text.
const char *const kAuditSkippedProperties[] = {
    "Name",      "objectName", "FileName",  "InitialDir", "DefaultExt", "DefaultFolder", "HelpKeyword",
    "StyleName", "FieldName",  "DataField", "KeyField",   "ListField",  "TableName",     "DatabaseName",
};

// The comparison ignores case, so the entry "FileName" also covers a property called "fileName".
bool skippedProperty(const QString &name) {
    for (const char *s : kAuditSkippedProperties)
        if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "Tool.exe" gives "Tool", and a name without that ending is kept. The result becomes part of the
// audit file's name.
QString programName() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// Appends to a file of our own: never through a symbolic link, never into a
// file someone else owns.
bool appendOwnFile(const QString &path, const QByteArray &bytes) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // Checked on the open descriptor and not on the path, so the answers hold for the very file
    // that is written. Pipes and devices are refused along with files of other users.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
    qsizetype done = 0;
    // A write may take only part of the bytes: after 60 of 100 the next one starts at byte 60 with
    // 40 left. An interrupted call is repeated; any other error or a count of 0 ends the loop with
    // false.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ::close(fd);
    return ok;
}

// Does nothing unless the environment variable is exactly "1", so the audit has no cost in a
// normal run.
void createAuditorAtStart() {
    if (qgetenv(kL10nAuditEnv) != "1" || L10nAuditor)
        return;
    L10nAuditor = new TL10nAuditor();
    // The application object becomes the owner and deletes the auditor at its end.
    L10nAuditor->setParent(QCoreApplication::instance());
}

} // namespace

// Qt runs the function while the application object is being constructed, so instance() is already
// there to serve as parent.
Q_COREAPP_STARTUP_FUNCTION(createAuditorAtStart)

TL10nAuditor::TL10nAuditor(const QString &folder) {
    QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    // The canonical path is empty for a folder that does not exist; the folder is then used as
    // given.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (!canonical.isEmpty())
        dir = canonical;
    FFile = dir + QStringLiteral("/limnoro_l10n_audit_") + programName() + QStringLiteral(".tsv");
    FTimer.setInterval(kL10nAuditIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TL10nAuditor::TimerTick);
    FTimer.start();
    // Clears the global pointer whoever deletes the auditor, so it cannot point to a dead object.
    connect(this, &QObject::destroyed, [] { L10nAuditor = nullptr; });
}

// Collects the lines of all windows first and appends them in one go; a tick that finds nothing
// new does not open the file.
void TL10nAuditor::TimerTick() {
    FBuffer.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->parentWidget())
            continue;
        // AddEntry puts this in the first column, so it has to be set before the scan of the
        // window.
        FForm = QString::fromLatin1(w->metaObject()->className());
        // Cleared per window, so objects are looked at again on the next tick and a text that has
        // changed since is found. FSeen keeps unchanged texts from being logged twice.
        FVisited.clear();
        ScanComponent(w);
    }
    if (FBuffer.isEmpty())
        return;
    QByteArray bytes;
    // AddEntry has replaced the line ends within a text, so one entry is one line of the file.
    for (const QString &line : FBuffer)
        bytes += line.toUtf8() + "\r\n";
    appendOwnFile(FFile, bytes); // a failed write loses this tick's lines
}

// Scans the object's properties, then item texts that are not properties, then its children. The
// visited set stops a second pass over the same object.
void TL10nAuditor::ScanComponent(QObject *component) {
    if (!component || FVisited.contains(component))
        return;
    FVisited.insert(component);
    ScanProperties(component, 0);
    if (auto *grid = qobject_cast<QTableWidget *>(component)) {
        // The limit keeps a large data grid from making a tick slow; texts in rows beyond it are
        // not logged.
        const int rows = std::min(grid->rowCount(), kL10nAuditMaxGridRows);
        // The column comes first in the entry: Cells[2,0] is the third column of the first row.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (QTableWidgetItem *item = grid->item(r, c))
                    AddEntry(component, QStringLiteral("Cells[%1,%2]").arg(c).arg(r), item->text());
    }
    if (auto *cb = qobject_cast<QComboBox *>(component))
        for (int i = 0; i < cb->count(); ++i)
            AddEntry(component, QStringLiteral("Items[%1]").arg(i), cb->itemText(i));
    if (auto *lw = qobject_cast<QListWidget *>(component))
        for (int i = 0; i < lw->count(); ++i)
            AddEntry(component, QStringLiteral("Items[%1]").arg(i), lw->item(i)->text());
    for (QObject *child : component->children())
        ScanComponent(child);
}

void TL10nAuditor::ScanProperties(QObject *object, int depth) {
    if (!object || depth > kL10nAuditMaxDepth)
        return;
    const QMetaObject *mo = object->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        if (skippedProperty(name) || !p.isReadable())
            continue;
        // Properties of other types are not even read.
        const int type = p.metaType().id();
        if (type == QMetaType::QString) {
            AddEntry(object, name, p.read(object).toString());
        } else if (type == QMetaType::QStringList) {
            // The list's entries are logged one by one, with the position from 0 after the
            // property name, such as "name[0]".
            const QStringList lines = p.read(object).toStringList();
            for (qsizetype n = 0; n < lines.size(); ++n)
                AddEntry(object, name + QStringLiteral("[%1]").arg(n), lines[n]);
        }
    }
    // Properties added at run time are not part of the class description, so they need a pass of
    // their own.
    for (const QByteArray &dyn : object->dynamicPropertyNames()) {
        const QString name = QString::fromLatin1(dyn);
        const QVariant v = object->property(dyn.constData());
        if (!skippedProperty(name) && v.metaType().id() == QMetaType::QString)
            AddEntry(object, name, v.toString());
    }
}

void TL10nAuditor::AddEntry(QObject *object, const QString &propertyName, const QString &text) {
    // A text without a single letter, such as "12.5" or an empty one, has nothing to translate and
    // is dropped.
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
        return;
    const QString owner = object->objectName() + u':' + QString::fromLatin1(object->metaObject()->className());
    QString escaped = text;
    // The file has one entry per line and tabs between its columns, so line ends become visible
    // escapes and a tab becomes a blank.
    escaped.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n")).replace(u'\t', u' ');
    const QString line = FForm + u'\t' + owner + u'\t' + propertyName + u'\t' + escaped;
    // The whole line is compared, so the same text is logged again for another window class,
    // object or property. Lines are remembered across ticks.
    if (FSeen.contains(line))
        return;
    FSeen.insert(line);
    FBuffer.append(line);
}
