// The interface font and icon sizes of the window (the Language menu is the
// shell's LanguageMenu).

#include "app/window/MainWindow.h"

#include "app/shell/PrefsTransfer.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/MultiActionButton.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

namespace
{
// Tool bars and the shape tool button; the Move panel's buttons.
constexpr int kToolBarIconSizes[7] = {12, 18, 24, 32, 40, 52, 64};
// Seven entries as in the table above, so one index clamped to 0..6 fits both. Step 3 gives 32 px
// on the tool bars and 24 px here.
constexpr int kMovePanelIconSizes[7] = {12, 14, 18, 24, 28, 32, 40};

// Without preferences the answer is false, and the callers then use the tables.
bool HighDpi()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->HighDpiScaling;
}

} // namespace

// --- sizes ---

void ApplyIconSizeToToolBar(QToolBar* bar, int value)
{
    if (!bar)
        return;
    // The value is an offset from 24 px under high-DPI scaling and a table step otherwise: 2 gives
    // 26 px or 24 px, and -3 gives 21 px or, clamped to step 0, 12 px.
    const int size = HighDpi() ? 24 + std::clamp(value, -5, 5) : kToolBarIconSizes[std::clamp(value, 0, 6)];
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bar->setIconSize(QSize(size, size));
    bar->update();
}

void MainWindow::SetToolbarIconSize(int value)
{
    if (!ui)
        return;
    const bool highDpi = HighDpi();
    // Both tables are indexed with v below, so it must be in range here. The second clamp in
    // ApplyIconSizeToToolBar leaves it as it is.
    const int v = highDpi ? std::clamp(value, -5, 5) : std::clamp(value, 0, 6);
    for (QToolBar* bar : {ui->tbArrangement, ui->tbMain, ui->tbNumericEdits, ui->tbText, ui->tbTools,
                          ui->tbBoolTools, ui->tbArrangeLong, ui->tbCutPalette, ui->tbModes, ui->tbDocking})
        ApplyIconSizeToToolBar(bar, v);
    const int size = highDpi ? 24 + v : kToolBarIconSizes[v];
    if (shapeToolButton)
        shapeToolButton->setIconSize(QSize(size, size));
    if (moveDock)
    {
        const int moveSize = highDpi ? 18 + v : kMovePanelIconSizes[v];
        moveDock->GetWidget()->SetJogButtonIconSize(moveSize);
    }
}

void MainWindow::ApplyUIFontSize(float value)
{
    if (!ui || !unitsButton)
        return;
    const bool highDpi = HighDpi();
    // Zero means not measured yet. The size is taken once, before the style sheet below changes
    // it; measuring again would add each offset on top of the last.
    if (baseFontPixelSize == 0.0f)
        baseFontPixelSize = float(QFontInfo(unitsButton->font()).pixelSize());
    const float offset = highDpi ? std::clamp(value, -4.0f, 4.0f) : 0.0f;
    // Without high-DPI scaling a value above 7 is the pixel size itself, and 7 or less keeps the
    // base size. With it the value is an offset of at most 4 either way. For a base of 12, value 9
    // gives 9 px, or 16 px under scaling; menus get one more.
    const float widgetSize = (highDpi || value <= 7.0f) ? baseFontPixelSize + offset : value;
    const float menuSize = (!highDpi && value > 7.0f) ? value + 1.0f : baseFontPixelSize + offset + 1.0f;
    // Built from baseStyleSheet each time, so a new size replaces the last one instead of piling
    // up rules.
    setStyleSheet(baseStyleSheet +
                  QStringLiteral("QWidget { font-size: %1px; }\nQStatusBar { font-size: %1px; }\n"
                                 "QMenu { font-size: %2px; }")
                      .arg(QString::number(double(widgetSize)), QString::number(double(menuSize))));
    QFont font = unitsButton->font();
    // QFont takes only point sizes above zero, hence the floor of 1.
    font.setPointSize(std::max(1, int(widgetSize)));
    unitsButton->setMaximumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("mm")) + 10);
    GetCoreServices().styles.SetBaseFontSize(widgetSize);
}
