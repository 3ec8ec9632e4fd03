#include "app/PlaceholderWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>

PlaceholderWindow::PlaceholderWindow()
{
    setObjectName(QStringLiteral("MainWindow"));
    label = new QLabel(tr("Kerfwerks"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    auto* quit = new QAction(tr("E&xit"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
    resize(1024, 700);
    SetMainWindowHooks(this);
}

PlaceholderWindow::~PlaceholderWindow()
{
    if (GetMainWindowHooks() == this)
        SetMainWindowHooks(nullptr);
}

void PlaceholderWindow::OpenProject(const QString& path, bool, bool, bool)
{
    opened.append(path);
    label->setText(path);
}
