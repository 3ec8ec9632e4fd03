#pragma once

#include <QDialog>

// The offset dialog as the main window uses it: modeless, previewing the
// offset of the selection; on acceptance the window has it store its values
// into the seven offset preferences. This stand-in has no form: the values
// start from the preferences and a caller (tests) changes them.
class OffsetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OffsetDialog(QWidget* parent = nullptr);

    // The values into "OffsetDistance", "OffsetCorners", "OffsetDirection",
    // "OffsetOuterOnly", "OffsetOptimizeOutput", "OffsetDeleteOriginals" and
    // "OffsetSelectOutput".
    void StoreSettings() const;

    float distance = 5.0f;
    int corners = 0;
    int direction = 0; // 0 outward, 1 inward, 2 both
    bool outerOnly = false;
    bool optimize = false;
    bool deleteOriginals = false;
    bool selectOutput = false;
};
