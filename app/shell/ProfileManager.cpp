/*
 * Shows the profiles of a configuration map as buttons that launch them and, outside start-up,
 * lets the user change that map. LoadProfiles rereads m_profiles and rebuilds the buttons,
 * recording in m_buttonKeys which profile a button's action stands for; clicks and menu actions
 * find their profile through that table. The editor frame works on m_editKey: empty means a new
 * profile, otherwise the entry to overwrite. Saving writes the whole map and a reload replaces it,
 * so handlers take what they need from the map and the editor before they reload.
 */
#include "app/shell/ProfileManager.h"

#include "ui_ProfileManager.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/services/Profiles.h"
#include "widgets/FlowLayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMenu>
#include <QToolButton>

namespace
{
const QLatin1String kDefaultKey(kDefaultProfileKey);
// Lives in the same map as the profiles, so code that walks the map has to skip it.
const QLatin1String kShowAtStart(kShowAtStartKey);
} // namespace

ProfileManager::ProfileManager(QWidget* parent, bool atStartup)
    : QDialog(parent), m_atStartup(atStartup), ui(std::make_unique<Ui::ProfileManager>())
{
    RegisterBuiltInResources();
    // Also connects the slots named on_, object, signal by those names: renaming such a slot or
    // its widget cuts the connection without a compile error.
    ui->setupUi(this);
    // 320 pixels high whatever it shows: the layout sets no minimum height
    // (the form's minimum width stays).
    ui->verticalLayout->setSizeConstraint(QLayout::SetNoConstraint);
    // Inserting it below hands it to the form's layout, which owns it from then on.
    m_flow = new FlowLayout(-1, -1, -1);
    // Between the greeting and the editor.
    ui->verticalLayout->insertLayout(ui->verticalLayout->indexOf(ui->frameEdit), m_flow, 2);
    LoadProfiles();
    LoadIcons();
    ui->frameEdit->hide();
    ui->txtProfileName->clear();
    // Clearing a field that is already empty emits no textChanged, so the button is switched off
    // here as well.
    ui->pbSaveProfile->setEnabled(false);
    ui->lstIcons->setCurrentItem(m_defaultIcon);
}

// Defined here because the unique_ptr needs the complete Ui::ProfileManager to delete it, and the
// header only declares that type.
ProfileManager::~ProfileManager() = default;

QToolButton* ProfileManager::MakeButton(const QString& text, const QString& iconPath)
{
    auto* button = new QToolButton(this);
    // The action is the button's child and goes with it; its address is what m_buttonKeys records.
    button->setDefaultAction(new QAction(QIcon(iconPath), text, button));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(128, 128));
    return button;
}

QString ProfileManager::KeyOf(const QToolButton* button) const
{
    return button ? m_buttonKeys.value(button->defaultAction()) : QString();
}

void ProfileManager::LoadIcons()
{
    const QStringList names = QDir(QStringLiteral(":/res/icons/"))
                                  .entryList({QStringLiteral("profile_*.svg")}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    // Deletes the list's items, so the pointers kept in m_iconItems and m_defaultIcon have to be
    // dropped with them.
    ui->lstIcons->clear();
    m_iconItems.clear();
    m_defaultIcon = nullptr;
    for (const QString& name : names)
    {
        // Kept for the default profile, which LoadProfiles draws with this picture.
        if (name.endsWith(QLatin1String("profile_logo.svg")))
            continue;
        // Strips ".svg": "profile_a.svg" becomes "profile_a", the form stored under "icon" and
        // turned back into a path by LoadProfiles.
        const QString base = name.chopped(4);
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/res/icons/%1").arg(name)), QString(), ui->lstIcons);
        item->setData(Qt::UserRole, base);
        m_iconItems.insert(base, item);
        // The first icon by name is the fallback for entries whose icon is unknown; it stays null
        // when there are no icons.
        if (!m_defaultIcon)
            m_defaultIcon = item;
    }
    ui->lstIcons->setMinimumHeight(128);
}

void ProfileManager::LoadProfiles()
{
    for (QToolButton* button : std::as_const(m_buttons))
    {
        m_flow->removeWidget(button);
        m_buttonKeys.remove(button->defaultAction());
        // The button remains a child of the dialog until the event loop deletes it, and would stay
        // visible outside the layout.
        button->hide();
        // Later: a menu action of the button may be what called this.
        button->deleteLater();
    }
    m_buttons.clear();
    // The add button survives a reload; taking it out and adding it again below keeps it behind
    // the profiles.
    if (m_addButton)
        m_flow->removeWidget(m_addButton);

    QString error;
    // A failure is only logged; the dialog goes on with whatever m_profiles then holds.
    if (!LoadProfileConfig(m_profiles, error))
    {
        qDebug() << "Error loading profiles:";
        qDebug() << error;
    }

    QString greeting;
    if (m_atStartup)
        greeting = tr("Please choose the profile to launch.");
    else if (m_profiles.isEmpty())
        greeting = tr("You can separate similar device types using profiles.<br/>Click the button below to add your "
                      "first profile.");
    else
        greeting = tr("You can separate similar device types using profiles.<br/>Choose from one of the existing "
                      "profiles below or add a new profile.");
    ui->lblGreeting->setText(
        QStringLiteral("<html><head/><body><p><span style=\" font-size:14pt;\">%1</span></p></body></html>")
            .arg(greeting));

    // The map is sorted by key, so the buttons follow the keys and not the displayed names.
    for (auto it = m_profiles.constBegin(); it != m_profiles.constEnd(); ++it)
    {
        const QString& key = it.key();
        if (key == kShowAtStart)
            continue;
        // The default profile has a fixed name and picture, whatever its entry contains.
        const bool isDefault = key == kDefaultKey;
        const QVariantMap entry = it.value().toMap();
        const QString name = isDefault ? QStringLiteral("Default") : entry.value(QStringLiteral("name")).toString();
        const QString icon =
            isDefault ? QStringLiteral("profile_logo") : entry.value(QStringLiteral("icon")).toString();
        QToolButton* button = MakeButton(name, QStringLiteral(":/res/icons/%1.svg").arg(icon));
        // The default profile gets no menu and so cannot be deleted, duplicated or edited from
        // here.
        if (!m_atStartup && !isDefault)
        {
            auto* menu = new QMenu(button);
            // The three actions have the button as parent, not the menu: SenderKey goes from the
            // action to its parent to find the profile.
            auto* del = new QAction(tr("Delete"), button);
            auto* dup = new QAction(tr("Duplicate"), button);
            auto* edit = new QAction(tr("Edit"), button);
            // The slot names are overloaded, so the variant taking the bool of triggered must be
            // picked explicitly.
            connect(del, &QAction::triggered, this, qOverload<bool>(&ProfileManager::ProfileDelete));
            connect(dup, &QAction::triggered, this, qOverload<bool>(&ProfileManager::ProfileDuplicate));
            connect(edit, &QAction::triggered, this, qOverload<bool>(&ProfileManager::ProfileEdit));
            menu->addAction(del);
            menu->addAction(dup);
            menu->addAction(edit);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        m_buttonKeys.insert(button->defaultAction(), key);
        connect(button, &QToolButton::triggered, this, &ProfileManager::btnProfileTriggered);
        m_buttons.append(button);
        m_flow->addWidget(button);
    }

    if (!m_addButton)
    {
        m_addButton = MakeButton(QCoreApplication::translate("QObject", "Add"),
                                 QStringLiteral(":/res/icons/plus-5-128.png"));
        connect(m_addButton, &QToolButton::triggered, this, &ProfileManager::btnAddTriggered);
    }
    // At start-up the add button is in no layout, but as a child of the dialog it would still
    // appear unless hidden.
    if (!m_atStartup)
        m_flow->addWidget(m_addButton);
    else
        m_addButton->hide();

    ui->chkShowAtStart->setChecked(m_profiles.value(kShowAtStart).toBool());
}

// Opens or closes the editor with the given values. Opening leaves m_editKey alone, so the caller
// decides which entry a save goes to; closing clears it, so a later save without a key makes a new
// profile.
void ProfileManager::ShowEditor(bool show, const QString& name, const QString& icon)
{
    ui->frameEdit->setVisible(show);
    ui->txtProfileName->setText(name);
    ui->pbSaveProfile->setEnabled(!name.isEmpty());
    // An icon name without an item selects the default icon.
    QListWidgetItem* item = m_iconItems.value(icon, m_defaultIcon);
    ui->lstIcons->setCurrentItem(item);
    if (!show)
        m_editKey.clear();
}

void ProfileManager::btnProfileTriggered(QAction* action)
{
    // A tool button also emits triggered for the actions of its menu. Delete, Duplicate and Edit
    // are not in the table and must end here instead of launching the profile.
    const auto found = m_buttonKeys.constFind(action);
    if (found == m_buttonKeys.constEnd())
        return;
    QString key = found.value();
    // The default profile is launched with an empty key. Outside start-up that still restarts the
    // program; at start-up it just closes the dialog and Launched() stays false.
    if (key == kDefaultKey)
        key.clear();
    // At start-up the default profile simply goes on in this process.
    if (!(m_atStartup && key.isEmpty()))
    {
        m_launched = true;
        RestartApplication(key, m_atStartup);
    }
    accept();
}

void ProfileManager::btnAddTriggered(QAction*)
{
    ShowEditor(true, QString(), QString());
}

void ProfileManager::SaveCurrent()
{
    QString name = ui->txtProfileName->text();
    QString key = m_editKey;
    if (key.isEmpty())
        key = NewProfileKey();
    if (name.isEmpty())
        name = tr("Profile");
    const QListWidgetItem* current = ui->lstIcons->currentItem();
    const QString icon = current ? current->data(Qt::UserRole).toString() : QString();

    // Members the editor does not know are kept.
    QVariantMap entry;
    // A new key, or one no longer in the map, starts from an empty entry.
    if (key == m_editKey && m_profiles.contains(key))
        entry = m_profiles.value(key).toMap();
    entry.insert(QStringLiteral("name"), name);
    entry.insert(QStringLiteral("icon"), icon);
    m_profiles.insert(key, entry);

    QString error;
    if (!SaveProfileConfig(m_profiles, error))
    {
        qDebug() << "Error saving profiles:";
        qDebug() << error;
    }
}

void ProfileManager::on_pbSaveProfile_clicked()
{
    // Must come first: closing the editor empties the name field and m_editKey, which the save
    // reads.
    SaveCurrent();
    ShowEditor(false, QString(), QString());
    LoadProfiles();
}

void ProfileManager::on_pbCancelProfile_clicked()
{
    // The reload below sets the check box from the stored flag, so a change to it has to be stored
    // before.
    StoreShowAtStart();
    ShowEditor(false, QString(), QString());
    LoadProfiles();
}

void ProfileManager::on_txtProfileName_textChanged(const QString& text)
{
    ui->pbSaveProfile->setEnabled(!text.isEmpty());
}

// Works only while a slot runs on a menu action's signal; called directly there is no sender and
// the key is empty. Read it before LoadProfiles, which removes the old buttons from the table.
QString ProfileManager::SenderKey() const
{
    const auto* action = qobject_cast<const QAction*>(sender());
    const auto* button = action ? qobject_cast<const QToolButton*>(action->parent()) : nullptr;
    return KeyOf(button);
}

void ProfileManager::ProfileDelete()
{
    const QString key = SenderKey();
    if (key.isEmpty() || !m_profiles.contains(key))
        return;
    const QString name = m_profiles.value(key).toMap().value(QStringLiteral("name")).toString();
    if (!ShowWarningMessage(tr("Delete Profile"), tr("Are you sure you want to delete profile \"%1\"?").arg(name),
                            true, true, this))
        return;
    QString error;
    // The map is saved only after the deletion succeeded; error holds the reason of whichever step
    // failed.
    if (!DeleteProfile(key, m_profiles, error) || !SaveProfileConfig(m_profiles, error))
    {
        ShowCriticalMessage(tr("Delete Profile Failed"), tr("Unable to delete the selected profile: %1").arg(error),
                            false, false, this);
        // The list in memory matches the file again.
        LoadProfiles();
        return;
    }
    LoadProfiles();
}

// Receives the menu signal and ignores the checked state. The plain call stays within the same
// slot, so sender() still gives the action.
void ProfileManager::ProfileDelete(bool)
{
    ProfileDelete();
}

void ProfileManager::ProfileDuplicate()
{
    const QString key = SenderKey();
    if (key.isEmpty())
        return;
    QString newKey;
    QString error;
    if (!DuplicateProfile(key, m_profiles, newKey, error))
    {
        ShowCriticalMessage(tr("Duplicate Profile Failed"),
                            tr("Unable to duplicate the selected profile: %1").arg(error), false, false,
                            this);
        return;
    }
    // Read before the reload replaces the map. The suffix goes only into the editor, "A" showing
    // as "A (Duplicate)", and reaches the map when the user saves.
    const QVariantMap entry = m_profiles.value(newKey).toMap();
    const QString name =
        entry.value(QStringLiteral("name")).toString() + tr(" (Duplicate)", "adj: A is a *duplicate* of B");
    const QString icon = entry.value(QStringLiteral("icon")).toString();
    LoadProfiles();
    // Makes a save overwrite the copy instead of adding one more profile.
    m_editKey = newKey;
    ShowEditor(true, name, icon);
}

void ProfileManager::ProfileDuplicate(bool)
{
    ProfileDuplicate();
}

void ProfileManager::ProfileEdit()
{
    const QString key = SenderKey();
    if (key.isEmpty() || !m_profiles.contains(key))
        return;
    const QVariantMap entry = m_profiles.value(key).toMap();
    m_editKey = key;
    ShowEditor(true, entry.value(QStringLiteral("name")).toString(), entry.value(QStringLiteral("icon")).toString());
}

void ProfileManager::ProfileEdit(bool)
{
    ProfileEdit();
}

void ProfileManager::StoreShowAtStart()
{
    const QVariant stored = m_profiles.value(kShowAtStart);
    const bool checked = ui->chkShowAtStart->isChecked();
    // A missing flag also reads as false; the validity check makes an unticked box get stored once
    // as an explicit false.
    if (stored.isValid() && stored.toBool() == checked)
        return;
    m_profiles.insert(kShowAtStart, checked);
    QString error;
    if (!SaveProfileConfig(m_profiles, error))
    {
        qDebug() << "Error saving profiles:";
        qDebug() << error;
    }
}

void ProfileManager::on_buttonBox_accepted()
{
    StoreShowAtStart();
}

void ProfileManager::closeEvent(QCloseEvent* event)
{
    StoreShowAtStart();
    event->accept();
}

void ProfileManager::showEvent(QShowEvent* event)
{
    if (m_atStartup)
    {
        ui->chkShowAtStart->hide();
        ui->buttonBox->hide();
    }
    // The form's minimum width wins over the 500.
    resize(qMin(sizeHint().width(), 500), 320);
    QDialog::showEvent(event);
}

// False also covers a dialog that was merely closed and the default profile chosen at start-up.
bool RunProfileManager(bool atStartup, QWidget* parent)
{
    ProfileManager dialog(parent, atStartup);
    dialog.exec();
    return dialog.Launched();
}

void RegisterProfileManagerRunner()
{
    SetProfileManagerRunner(&RunProfileManager);
}
