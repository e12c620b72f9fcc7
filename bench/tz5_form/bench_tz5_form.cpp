// Time to build the TZ5 central form in its window until it is shown and
// laid out, with the window style sheet and without it (the reference), and
// the time to re-apply the sheet to a shown window. Medians of N runs.
#include "CentralWidgetTZ5Form.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMainWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Window
{
    std::unique_ptr<QMainWindow> outer;
    Ui_CentralWidgetTZ5 ui;
};

// Builds the form on a window named as the TZ5 window, with the sheet set
// first as the window does at construction, and shows it.
std::unique_ptr<Window> build(const QString& sheet)
{
    auto w = std::make_unique<Window>();
    w->outer = std::make_unique<QMainWindow>();
    w->outer->setObjectName(QStringLiteral("MainWindowTZ5"));
    if (!sheet.isEmpty())
        w->outer->setStyleSheet(sheet);
    auto* form = new QMainWindow(w->outer.get());
    form->setWindowFlags(Qt::Widget);
    w->ui.setupUi(form);
    w->outer->setCentralWidget(form);
    w->outer->resize(form->size());
    w->outer->show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return w;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double timeBuild(const QString& sheet)
{
    QElapsedTimer clock;
    clock.start();
    auto w = build(sheet);
    const double ms = clock.nsecsElapsed() / 1e6;
    w.reset();
    QApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    for (const QString& font : Tarvos2::builtInFonts())
        QFontDatabase::addApplicationFont(font);
    const QString sheet = StyleSheetControl::instance()->tz5Style();
    if (sheet.isEmpty()) {
        std::fprintf(stderr, "the TZ5 style sheet resource is missing\n");
        return 1;
    }

    // One of each first, so fonts and style plug-ins are loaded.
    timeBuild(QString());
    timeBuild(sheet);
    std::vector<double> plain, styled, reapplied;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(timeBuild(QString()));
        styled.push_back(timeBuild(sheet));
    }
    auto shown = build(sheet);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        shown->outer->setStyleSheet(sheet);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        reapplied.push_back(clock.nsecsElapsed() / 1e6);
    }

    const double p = median(plain), s = median(styled), r = median(reapplied);
    std::printf("TZ5 central form, %d runs each, p50 (ms), %lld rule characters\n", runs,
                static_cast<long long>(sheet.size()));
    std::printf("  %-36s %9.2f\n", "build + show without the sheet (ref)", p);
    std::printf("  %-36s %9.2f\n", "build + show with the sheet", s);
    std::printf("  %-36s     x %.2f\n", "ratio with / without", s / p);
    std::printf("  %-36s %9.2f   (x %.2f of the reference)\n", "re-apply the sheet to a shown window", r, r / p);
    return 0;
}
