#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QVariantMap>

#include <memory>

class FlowLayout;
class QAction;
class QListWidgetItem;
class QToolButton;

namespace Ui
{
class ProfileManager;
}

// Chooses the profile to launch and, outside start-up, adds, edits,
// duplicates and deletes profiles. Each profile is a large button; a click
// starts the program in that profile (at start-up the default profile goes on
// in this process instead). GUI thread.
class ProfileManager : public QDialog
{
    Q_OBJECT

public:
    ProfileManager(QWidget* parent, bool atStartup);
    ~ProfileManager() override;

    // A profile button started another process.
    bool Launched() const { return m_launched; }
    bool AtStartup() const { return m_atStartup; }

    const QList<QToolButton*>& ProfileButtons() const { return m_buttons; }
    QToolButton* AddButton() const { return m_addButton; }
    // The profile key of a profile button; empty for others.
    QString KeyOf(const QToolButton* button) const;
    const QVariantMap& Profiles() const { return m_profiles; }
    const QString& EditKey() const { return m_editKey; }

    void LoadProfiles();
    void LoadIcons();
    void ShowEditor(bool show, const QString& name, const QString& icon);
    void StoreShowAtStart();

public slots:
    void btnProfileTriggered(QAction* action);
    void btnAddTriggered(QAction* action);
    void SaveCurrent();
    void on_pbSaveProfile_clicked();
    void on_pbCancelProfile_clicked();
    void on_txtProfileName_textChanged(const QString& text);
    void ProfileDelete();
    void ProfileDelete(bool checked);
    void ProfileDuplicate();
    void ProfileDuplicate(bool checked);
    void ProfileEdit();
    void ProfileEdit(bool checked);
    void on_buttonBox_accepted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* MakeButton(const QString& text, const QString& iconPath);
    // The key of the button the sending menu action belongs to; empty when
    // that button is not recorded.
    QString SenderKey() const;

    bool m_launched = false;
    bool m_atStartup = false;
    std::unique_ptr<Ui::ProfileManager> ui;
    FlowLayout* m_flow = nullptr;
    QList<QToolButton*> m_buttons;
    QToolButton* m_addButton = nullptr;
    QHash<const QAction*, QString> m_buttonKeys;
    QMap<QString, QListWidgetItem*> m_iconItems;
    QListWidgetItem* m_defaultIcon = nullptr;
    QVariantMap m_profiles;
    QString m_editKey;
};

// What RunProfileManagerDialog runs: the manager modally; true when it
// launched another process. Registered at start-up.
bool RunProfileManager(bool atStartup, QWidget* parent);
void RegisterProfileManagerRunner();
