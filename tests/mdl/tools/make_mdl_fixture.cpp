// Writes the logger recording of tests/fixtures/mdl/project (device file,
// data file, log file) as the tests expect it:
//   make_mdl_fixture <repository>/tests/fixtures/mdl/project
// The tests compare the checked-in files with what this writes.

#include "MdlFixture.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_mdl_fixture <project folder>\n");
        return 2;
    }
    QString error;
    if (!mdlfix::WriteProject(args[1], error)) {
        std::fprintf(stderr, "make_mdl_fixture: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n%s\n%s\n", qPrintable(mdlfix::DevFileRel()), qPrintable(mdlfix::DataFileRel()),
                qPrintable(mdlfix::LogFileRel()));
    return 0;
}
