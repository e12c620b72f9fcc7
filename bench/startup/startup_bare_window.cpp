// The reference of the start-up benchmark: the least a Qt Widgets program
// does to show a window, then close it as the program under
// TARVOS2_TEST_QUIT_AFTER_MS=0 does, on the first pass of the event loop.

#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Tarvos2"));
    window.resize(1280, 800);
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
