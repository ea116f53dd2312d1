/*
 * Builds a wrapping row of checkable buttons and keeps each one's checked state, style variant and
 * icon in step. A click flips only Qt's checked state and reports the key; the look follows when
 * setChipState() is called.
 */
#include "venue/ui/venue_chips.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/flow_layout.h"
#include "core/ui/material_icons.h"
#include "core/ui/workspace_blocks.h"

#include <QStyle>

namespace venue_chips {

void setChipState(OwnerMobile& root, QPushButton* chip, bool selected) {
    chip->setChecked(selected);
    const QString variant = selected ? QStringLiteral("tonal") : QStringLiteral("outlined");
    // Qt does not restyle a widget when a dynamic property changes, hence the repolish. A new chip
    // has no variant, so its first call gets here.
    if (chip->property("variant").toString() != variant) {
        chip->setProperty("variant", variant);
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }
    const Theme& theme = workspace_blocks::currentTheme(root);
    chip->setIcon(
        selected ? material_icons::icon(QStringLiteral("check"), theme.colors.onSecondaryContainer)
                 : QIcon());
}

QWidget* chipRow(OwnerMobile& root, const QList<Chip>& chips, bool enabled,
                 std::function<void(const QString&)> onToggle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Chip& c : chips) {
        auto* chip = new QPushButton(root.t(c.label), row);
        chip->setObjectName(QStringLiteral("chip:") + c.key);
        chip->setCheckable(true);
        chip->setEnabled(enabled);
        // Must follow setCheckable(), since setChecked() is ignored on a button that is not
        // checkable.
        setChipState(root, chip, c.selected);
        const QString key = c.key;
        QObject::connect(chip, &QPushButton::clicked, row, [onToggle, key] { onToggle(key); });
        flow->addWidget(chip);
    }
    return row;
}

} // namespace venue_chips
