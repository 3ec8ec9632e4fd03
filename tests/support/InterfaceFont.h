#pragma once

// The interface font of a test whose checks are about how the forms lay out
// in pixels (what fits a laptop screen, what a dialog cuts off): DejaVu Sans
// of fonts-dejavu-core, which the project installs, at the platform's size,
// whatever other fonts the machine has and its font configuration prefers.

#include <QApplication>
#include <QFont>
#include <QString>

inline constexpr char kInterfaceFontVariable[] = "KW_TEST_INTERFACE_FONT";

inline void UseProjectInterfaceFont()
{
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(font);
}

// For a test's program: the same once `kInterfaceFontVariable` is set in its
// environment.
inline void UseProjectInterfaceFontWhenAsked()
{
    if (!qEnvironmentVariableIsEmpty(kInterfaceFontVariable))
        UseProjectInterfaceFont();
}
