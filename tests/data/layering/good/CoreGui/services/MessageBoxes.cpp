#include <QMessageBox>
#include <QString>
