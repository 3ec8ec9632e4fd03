#include "CoreGui/foundation/StaticTables.h"

#include <QCoreApplication>

namespace StaticTables
{
QString CutTypeName(qint32 type)
{
    if (type < 0 || type > 5)
        return QString::fromLatin1(CutTypeNames[0]);
    return QString::fromLatin1(CutTypeNames[size_t(type) + 1]);
}

const QString& SwitchStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QCheckBox {min-height: 1.25em;}\n"
        "QCheckBox::indicator {width: 16px; height: 16px;}\n"
        "QCheckBox::indicator:checked {image: url(\":/res/icons/switch-on-128-g.png\");}\n"
        "QCheckBox::indicator:checked:hover {image: url(\":/res/icons/switch-on-128-g.png\");}\n"
        "QCheckBox::indicator:checked:pressed {image: url(\":/res/icons/switch-on-128-g.png\");}\n"
        "QCheckBox::indicator:unchecked {image: url(\":/res/icons/switch-off-128-r.png\");}\n"
        "QCheckBox::indicator:unchecked:hover {image: url(\":/res/icons/switch-off-128-r.png\");}\n"
        "QCheckBox::indicator:unchecked:pressed {image: url(\":/res/icons/switch-off-128-r.png\");}\n"
        "QCheckBox::indicator:checked:disabled {image: url(\":/res/icons/switch-on-128-disabled.png\");}\n"
        "QCheckBox::indicator:unchecked:disabled {image: url(\":/res/icons/switch-off-128-disabled.png\");}\n"
        "QGroupBox::indicator {width: 16px; height: 16px;}\n"
        "QGroupBox::indicator:checked {image: url(\":/res/icons/switch-on-128-g.png\");}\n"
        "QGroupBox::indicator:unchecked {image: url(\":/res/icons/switch-off-128-r.png\");}\n"
        "QDockWidget {color: white;}\n"
        "QDockWidget::title {\n"
        "    border: 1px rgb(100,20,20);\n"
        "    text-align: left;\n"
        "    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(0,0,0), stop:0.6 rgb(190,50,50), "
        "stop:1 rgb(220,120,50));\n"
        "    padding-left: 2px;\n"
        "}\n");
    return sheet;
}

QString DefaultProfileName()
{
    return QCoreApplication::translate("QObject", "Default");
}

const QList<QList<qreal>>& DashPatterns()
{
    static const QList<QList<qreal>> patterns = {
        {20, 20}, {7.5, 2.5}, {7.5, 2.5, 2.5, 2.5, 2.5, 2.5}, {3, 1}, {3, 1, 1, 1, 1, 1}};
    return patterns;
}

QString MaterialTestParamName(qint32 index)
{
    static const char* const names[6] = {
        QT_TRANSLATE_NOOP("QObject", "Speed"),     QT_TRANSLATE_NOOP("QObject", "Power"),
        QT_TRANSLATE_NOOP("QObject", "Interval"),  QT_TRANSLATE_NOOP("QObject", "Passes"),
        QT_TRANSLATE_NOOP("QObject", "Frequency"), QT_TRANSLATE_NOOP("QObject", "Q-Pulse")};
    if (index < 0 || index >= 6)
        return QString();
    return QCoreApplication::translate("QObject", names[index]);
}

const std::map<qint32, qint32>& GalvoLaserTypeCodes()
{
    static const std::map<qint32, qint32> codes = {{0, 0}, {1, 2}, {2, 2}, {3, 1}, {4, 3}};
    return codes;
}

const std::map<qint32, qint32>& GalvoFiberTypeCodes()
{
    static const std::map<qint32, qint32> codes = []
    {
        std::map<qint32, qint32> m = {{2, 0}, {7, 1}, {0, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}};
        for (qint32 t = 8; t <= 13; ++t)
            m[t] = t;
        return m;
    }();
    return codes;
}

const std::map<qint32, bool>& GalvoFiberTypeFlags()
{
    static const std::map<qint32, bool> flags = []
    {
        std::map<qint32, bool> m;
        for (qint32 t = 0; t <= 13; ++t)
            m[t] = t <= 3;
        return m;
    }();
    return flags;
}

QString InvalidAddressMessage()
{
    return QCoreApplication::translate("QObject", "Invalid IP Address/Hostname");
}

QString BuiltInProfileSource()
{
    return QCoreApplication::translate("QObject", "Built-in");
}
} // namespace StaticTables
