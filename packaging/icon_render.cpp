// zel_iconrender SVG OUTDIR SIZE...: draws the program's icon at each size into
// OUTDIR/SIZExSIZE/apps/zelstudy.png (the hicolor theme's layout).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Draws one SVG onto a fresh transparent square image per size argument and saves each as a PNG in
// its own folder. Sizes are handled in the given order, and the first bad size or failed write
// ends the run, leaving earlier files in place.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: zel_iconrender SVG OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "zel_iconrender: %s is not an SVG picture\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        // toInt gives 0 for text that is not a number, so this range check rejects that as well.
        if (size < 8 || size > 1024) return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, size, size));
        // Ends painting before the image is saved, while the painter is still in scope.
        p.end();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/zelstudy.png"))) {
            std::fprintf(stderr, "zel_iconrender: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
