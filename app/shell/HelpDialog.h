#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class HelpDialog;
}

// "Help and Notes": the hot keys, the usage notes and the About page (the
// program's name and version, its build time and the libraries it uses).
// Opens on the Usage page; the About action selects tab 2 first.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    enum Page
    {
        HotkeysPage = 0,
        UsagePage = 1,
        AboutPage = 2,
    };

    explicit HelpDialog(QWidget* parent = nullptr);
    ~HelpDialog() override;

    void SetPage(Page page);
    // The About page's rich text, composed at run time.
    static QString AboutText();

private:
    std::unique_ptr<Ui::HelpDialog> ui;
};
