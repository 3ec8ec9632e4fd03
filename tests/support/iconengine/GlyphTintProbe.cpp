// A program of its own that uses the icon-engine plug-in as the main program
// does: the plug-in folder first, the theme as an application property, and
// icons built through QIcon. Links Qt only.
//
//   kw_glyphtint_probe <folder holding iconengines/> <icon file> print
//       prints the centre colours of the left and right halves of the
//       icon's four modes;
//   kw_glyphtint_probe <folder> <icon file> window
//       shows the four modes side by side (64 x 64 each) until standard
//       input closes.

#include "CoreGui/foundation/KWIconTheme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[1]));
    IconTheme theme;
    theme.SetColorAt(QColor(0x12, 0x34, 0x56), 1, QIcon::Normal);
    app.setProperty("kwIconTheme/IconTheme", QVariant::fromValue(theme));

    const QIcon icon(QString::fromLocal8Bit(argv[2]));
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    if (qstrcmp(argv[3], "print") == 0)
    {
        for (QIcon::Mode mode : modes)
        {
            const QImage image = icon.pixmap(QSize(64, 64), mode).toImage().convertToFormat(QImage::Format_ARGB32);
            if (image.size() != QSize(64, 64))
                return 3;
            std::printf("%d %08x %08x\n", int(mode), image.pixel(16, 32), image.pixel(48, 32));
        }
        return 0;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Icon modes"));
    window.setStyleSheet(QStringLiteral("background: white"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QIcon::Mode mode : modes)
    {
        auto* label = new QLabel(&window);
        label->setFixedSize(64, 64);
        label->setPixmap(icon.pixmap(QSize(64, 64), mode));
        row->addWidget(label);
    }
    window.setFixedSize(256, 64);
    window.move(100, 100);
    window.show();
    auto* input = new QSocketNotifier(0, QSocketNotifier::Read, &window);
    QObject::connect(input, &QSocketNotifier::activated,
                     [&app]
                     {
                         char buffer[64];
                         if (std::fread(buffer, 1, 1, stdin) == 0)
                             app.quit();
                     });
    return app.exec();
}
