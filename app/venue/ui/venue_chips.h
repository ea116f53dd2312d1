#pragma once

#include <QList>
#include <QPushButton>
#include <QString>

#include <functional>

class OwnerMobile;
class QWidget;

// Chips of the venue screens: checkable buttons that wrap in rows, the
// chosen ones tonal with a check mark.
namespace venue_chips {

struct Chip {
    QString key;
    QString label; // source text, translated by the chip
    bool selected = false;
};

// A wrapping row of chips; `onToggle` gets the key of a pressed chip.
QWidget* chipRow(OwnerMobile& root, const QList<Chip>& chips, bool enabled,
                 std::function<void(const QString&)> onToggle, QWidget* parent = nullptr);

// Shows the chip's state in its look.
void setChipState(OwnerMobile& root, QPushButton* chip, bool selected);

} // namespace venue_chips
