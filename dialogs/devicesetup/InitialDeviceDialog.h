#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

class InitialDeviceDialogForm
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* pbGoBack = nullptr;
    QPushButton* pbNoDevice = nullptr;
    QPushButton* pbQuit = nullptr;
};

// The first-device prompt of the start-up checks: back to the device list
// (0, also Escape and the close box), a placeholder device (1) or quit (2).
class InitialDeviceDialog : public QDialog
{
    Q_OBJECT

public:
    enum Result
    {
        GoBack = 0,
        NoDevice = 1,
        Quit = 2,
    };

    explicit InitialDeviceDialog(QWidget* parent = nullptr);
    ~InitialDeviceDialog() override;

    InitialDeviceDialogForm* Form() const { return ui; }

public slots:
    void on_pbGoBack_clicked();
    void on_pbNoDevice_clicked();
    void on_pbQuit_clicked();

private:
    InitialDeviceDialogForm* ui = nullptr;
};
