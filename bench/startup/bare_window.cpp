// A bare Qt Widgets window of the player's size (1024 x 768, one filled colour): the
// yardstick the player's start-up is measured against. It reports its first paint
// through the same probe as the player (ZELSTUDY_FIRST_PAINT).
#include "text/first_paint_probe.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {
class CBareWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(214, 226, 240));
        if (ReportFirstPaint() == FirstPaintAction::ReportedExit) QTimer::singleShot(0, qApp, &QApplication::quit);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CBareWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(1024, 768);
    window.show();
    return app.exec();
}
