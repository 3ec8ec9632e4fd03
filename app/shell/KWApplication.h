#pragma once

#include <QApplication>

// The application object: a QApplication that turns the desktop's file-open
// requests into project opens in the main window.
class KWApplication : public QApplication
{
    Q_OBJECT

public:
    KWApplication(int& argc, char** argv);

protected:
    // A file-open event opens its file when the main window exists and is
    // taken either way; every other event goes to QApplication.
    bool event(QEvent* e) override;
};
