// The two camera help dialogs in a program of their own, for their
// real-window test: "chooser" shows the camera selection help without a
// device, "type" the mounting question. Once shown it prints the screen
// places the test drives and probes, one "name x y [w h]" line each, and
// it ends with the mounting choice as its exit code.

#include "camera/calibration/CameraChooser.h"
#include "camera/calibration/CameraTypeChooser.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>

namespace
{
void Print(const char* name, const QWidget* w, bool withSize)
{
    const QPoint centre = w->mapToGlobal(w->rect().center());
    const QPoint corner = w->mapToGlobal(QPoint(0, 0));
    if (withSize)
        std::printf("%s %d %d %d %d\n", name, corner.x(), corner.y(), w->width(), w->height());
    else
        std::printf("%s %d %d\n", name, centre.x(), centre.y());
}

// Runs `report` once the dialog's window is on the screen.
void WhenShown(QDialog* dialog, std::function<void()> report)
{
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog,
                     [dialog, timer, report]
                     {
                         if (!dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                             return;
                         timer->stop();
                         report();
                         std::fflush(stdout);
                     });
    timer->start(50);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("chooser"))
    {
        CameraChooser dialog;
        WhenShown(&dialog,
                  [&dialog]
                  {
                      auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("twTable"));
                      Print("window", &dialog, true);
                      Print("width", dialog.findChild<QSpinBox*>(QStringLiteral("sbWidth")), false);
                      Print("height", dialog.findChild<QSpinBox*>(QStringLiteral("sbHeight")), false);
                      Print("rows", tree->viewport(), true);
                  });
        // After each rebuild of the table: "table n", then "row i x y w h".
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("twTable"));
        auto report = [tree]
        {
            QTimer::singleShot(0, tree,
                               [tree]
                               {
                                   std::printf("table %d\n", tree->topLevelItemCount());
                                   for (int i = 0; i < tree->topLevelItemCount(); ++i)
                                   {
                                       const QRect r = tree->visualItemRect(tree->topLevelItem(i));
                                       const QPoint at = tree->viewport()->mapToGlobal(r.topLeft());
                                       std::printf("row%d %d %d %d %d\n", i, at.x(), at.y(), r.width(),
                                                   r.height());
                                   }
                                   std::fflush(stdout);
                               });
        };
        for (const char* box : {"sbWidth", "sbHeight"})
            QObject::connect(dialog.findChild<QSpinBox*>(QLatin1String(box)), &QSpinBox::valueChanged, tree,
                             report);
        dialog.exec();
        return 0;
    }
    if (mode == QLatin1String("type"))
    {
        CameraTypeChooser dialog;
        WhenShown(&dialog,
                  [&dialog]
                  {
                      Print("window", &dialog, true);
                      Print("overhead", dialog.findChild<QPushButton*>(QStringLiteral("pbOverhead")), false);
                      Print("head", dialog.findChild<QPushButton*>(QStringLiteral("pbHeadMounted")), false);
                  });
        dialog.exec();
        std::printf("choice %d\n", dialog.choice);
        return dialog.choice;
    }
    std::fprintf(stderr, "usage: %s chooser | type\n", argv[0]);
    return 64;
}
