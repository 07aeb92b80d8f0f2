// The include lines of every source hold the floors of the suite: a floor
// includes only itself and the floors below it, a program only its own
// folder, and nothing below base/ includes a widget or painting header.

#include "tests/common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The repository root: the folder above the tests' fixtures.
QString SourceRoot() { return QDir::cleanPath(limnoro::test::fixturePath(QString()) + QStringLiteral("../..")); }

// What each floor may include besides itself. devicedb stands on base
// beside device and mdl; the programs reach every library.
const std::map<QString, QStringList> &AllowedFloors() {
    static const std::map<QString, QStringList> floors = {
        {QStringLiteral("platform"), {}},
        {QStringLiteral("base"), {QStringLiteral("platform")}},
        {QStringLiteral("device"), {QStringLiteral("platform"), QStringLiteral("base")}},
        {QStringLiteral("devicedb"), {QStringLiteral("platform"), QStringLiteral("base")}},
        {QStringLiteral("mdl"), {QStringLiteral("platform"), QStringLiteral("base"), QStringLiteral("device")}},
        {QStringLiteral("conversion"),
         {QStringLiteral("platform"), QStringLiteral("base"), QStringLiteral("device"), QStringLiteral("mdl")}},
        {QStringLiteral("views"),
         {QStringLiteral("platform"), QStringLiteral("base"), QStringLiteral("device"), QStringLiteral("mdl"),
          QStringLiteral("conversion")}},
        {QStringLiteral("programs"),
         {QStringLiteral("platform"), QStringLiteral("base"), QStringLiteral("device"), QStringLiteral("devicedb"),
          QStringLiteral("mdl"), QStringLiteral("conversion"), QStringLiteral("views")}},
    };
    return floors;
}

// Floors that link Qt Core, Gui and Network only.
bool WithoutWidgets(const QString &aFloor) {
    return aFloor == QLatin1String("platform") || aFloor == QLatin1String("device") || aFloor == QLatin1String("mdl") ||
           aFloor == QLatin1String("conversion");
}

// Qt's header folders, from the build: a <QName> include is a widget header
// when Qt Widgets or Qt Print Support has a header of that name.
QStringList WidgetHeaderDirs() {
    return QString::fromLocal8Bit(LIMNORO_QT_WIDGET_HEADER_DIRS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Painting on a window or a printer starts at views/: QPainter is Qt Gui's,
// but below base/ nothing paints.
bool IsWidgetHeader(const QString &aHeader, const QStringList &aDirs) {
    if (aHeader.startsWith(QLatin1String("QtWidgets")) || aHeader.startsWith(QLatin1String("QtPrintSupport")) ||
        aHeader == QLatin1String("QPainter") || aHeader == QLatin1String("QPainterPath"))
        return true;
    for (const QString &d : aDirs)
        if (QFileInfo::exists(d + QLatin1Char('/') + aHeader))
            return true;
    return false;
}

struct Finding {
    QString file;
    int line;
    QString include;
    QString why;
};

// The program folder a path lies in: programs/<name>/ or programs/tools/<name>/.
QString ProgramFolder(const QString &aRelPath) {
    const QStringList parts = aRelPath.split(QLatin1Char('/'));
    if (parts.size() >= 4 && parts[1] == QLatin1String("tools"))
        return parts.mid(0, 3).join(QLatin1Char('/'));
    if (parts.size() >= 3)
        return parts.mid(0, 2).join(QLatin1Char('/'));
    return QString();
}

// The findings of one source: aFloor is the first folder of aRelPath.
void Check(const QString &aRoot, const QString &aRelPath, const QString &aFloor, const QStringList &aWidgetDirs,
           std::vector<Finding> &aOut) {
    static const QRegularExpression kInclude(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QFile f(aRoot + QLatin1Char('/') + aRelPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << aRelPath.toStdString();
    const QStringList allowed = AllowedFloors().at(aFloor);
    const QString program = aFloor == QLatin1String("programs") ? ProgramFolder(aRelPath) : QString();
    int lineNo = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        ++lineNo;
        const auto m = kInclude.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const QString inc = m.captured(2);
        if (m.captured(1) == QLatin1String("<")) {
            if (WithoutWidgets(aFloor) && IsWidgetHeader(inc, aWidgetDirs))
                aOut.push_back({aRelPath, lineNo, inc, QStringLiteral("widget or painting header below base/")});
            continue;
        }
        const int slash = inc.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue; // beside the including file
        const QString target = inc.left(slash);
        if (target == aFloor) {
            if (!program.isEmpty() && !inc.startsWith(program + QLatin1Char('/')))
                aOut.push_back({aRelPath, lineNo, inc, QStringLiteral("another program's folder")});
            continue;
        }
        if (!allowed.contains(target))
            aOut.push_back({aRelPath, lineNo, inc,
                            AllowedFloors().count(target) ? QStringLiteral("a floor that is not below")
                                                          : QStringLiteral("a folder outside the libraries")});
    }
}

std::vector<Finding> ScanTree(const QString &aRoot, int *aFiles = nullptr) {
    std::vector<Finding> out;
    const QStringList dirs = WidgetHeaderDirs();
    int files = 0;
    for (const auto &[floor, allowed] : AllowedFloors()) {
        QDirIterator it(aRoot + QLatin1Char('/') + floor, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(aRoot).relativeFilePath(it.next());
            Check(aRoot, rel, floor, dirs, out);
            ++files;
        }
    }
    if (aFiles)
        *aFiles = files;
    return out;
}

std::string Describe(const std::vector<Finding> &aFindings) {
    QString s;
    for (const Finding &f : aFindings)
        s += QStringLiteral("%1:%2: %3 (%4)\n").arg(f.file).arg(f.line).arg(f.include, f.why);
    return s.toStdString();
}

} // namespace

TEST(IncludeFloors, EverySourceIncludesOnlyWhatItsFloorMay) {
    ASSERT_FALSE(SourceRoot().isEmpty());
    ASSERT_FALSE(WidgetHeaderDirs().isEmpty());
    int files = 0;
    const std::vector<Finding> findings = ScanTree(SourceRoot(), &files);
    EXPECT_GT(files, 500); // the whole tree was read
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// The scan itself finds each kind of fault, on a small tree of its own.
TEST(IncludeFloors, FindsEachKindOfWrongInclude) {
    struct Case {
        const char *file;
        const char *include;
        const char *why; // empty: allowed
    };
    const Case cases[] = {
        {"device/A.cpp", "#include \"base/KVDecl.h\"", ""},
        {"device/B.cpp", "#include \"mdl/KVPb_MDLV2.h\"", "a floor that is not below"},
        {"mdl/C.h", "#include \"devicedb/KVDbsModule.h\"", "a floor that is not below"},
        {"views/D.cpp", "#include \"programs/probe/MainUnit.h\"", "a floor that is not below"},
        {"base/E.cpp", "#include \"tests/common/TestEnv.h\"", "a folder outside the libraries"},
        {"programs/probe/F.cpp", "#include \"programs/probe/ReadDlg.h\"", ""},
        {"programs/probe/G.cpp", "#include \"programs/pellam/MainUnit.h\"", "another program's folder"},
        {"programs/tools/calib/H.cpp", "#include \"programs/tools/connect/MainUnit.h\"", "another program's folder"},
        {"device/I.cpp", "#include <QWidget>", "widget or painting header below base/"},
        {"conversion/J.cpp", "  #  include <QPainter>", "widget or painting header below base/"},
        {"platform/K.cpp", "#include <QtWidgets/QLabel>", "widget or painting header below base/"},
        {"mdl/L.cpp", "#include <QImage>", ""},
        {"base/M.cpp", "#include <QDialog>", ""},
        {"devicedb/N.cpp", "#include \"device/KVPkt.h\"", "a floor that is not below"},
    };
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    for (const Case &c : cases) {
        const QString path = tree.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("// a unit\n") + c.include + "\n");
    }
    const std::vector<Finding> findings = ScanTree(tree.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const auto it = std::find_if(findings.begin(), findings.end(),
                                     [&](const Finding &f) { return f.file == QLatin1String(c.file); });
        if (*c.why == 0) {
            EXPECT_EQ(it, findings.end()) << Describe(findings);
        } else {
            ASSERT_NE(it, findings.end());
            EXPECT_EQ(it->why, QLatin1String(c.why));
            EXPECT_EQ(it->line, 2);
        }
    }
}
