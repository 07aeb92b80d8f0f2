// The reference of the start-up benchmark: the plainest Qt Widgets program
// with one window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("one window"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
