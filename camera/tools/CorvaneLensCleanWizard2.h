#pragma once

#include <QWizard>

// Cleaning the lens of the second-generation Corvane 2 lens cap: five
// photographed steps; nothing moves and nothing is sent.
class CorvaneLensCleanWizard2 : public QWizard
{
    Q_OBJECT

public:
    explicit CorvaneLensCleanWizard2(QWidget* parent = nullptr);
    ~CorvaneLensCleanWizard2() override;
};
