// Writes the suite's program icons as the PNG files of the desktop's icon
// theme: <folder>/hicolor/<n>x<n>/apps/de.kelvara.<program>.png, drawn by
// the suite's own picture code. Run by the build:
//   limnoro_make_icons <icons folder>

#include "base/KVProgramStart.h"
#include "views/KVProgramIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv) {
    // Drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: limnoro_make_icons <icons folder>\n");
        return 2;
    }
    const QString root = args[0] + QStringLiteral("/hicolor/");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = root + QStringLiteral("%1x%1/apps/").arg(size);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "limnoro_make_icons: cannot create %s\n", qPrintable(folder));
            return 1;
        }
        for (const QString &program : ProgramIconNames()) {
            const QString file = folder + KVDesktopId(program) + QStringLiteral(".png");
            if (!ProgramIconPixmap(program, size).save(file, "PNG")) {
                std::fprintf(stderr, "limnoro_make_icons: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
