/*
 * Shows a row of buttons, one for each report format and one for printing. A click fetches the
 * bookings through m_bookings at that moment and passes them to exportReport with the button's
 * format. Texts, icons and the enabled state are set only in refresh, which has to run again after
 * the language, theme or busy state changes.
 */
#include "workspace/ui/report_actions.h"

#include "core/management_theme.h"
#include "core/owner_mobile.h"
#include "core/ui/material_icons.h"
#include "workspace/report_export.h"
#include "core/ui/flow_layout.h"
#include "core/ui/workspace_blocks.h"

#include <QPushButton>

ReportActions::ReportActions(OwnerMobile& root, std::function<QList<QJsonObject>()> bookings,
                             QWidget* parent)
    : QWidget(parent), m_root(root), m_bookings(std::move(bookings)) {
    setObjectName(QStringLiteral("reportActions"));
    auto* layout = new FlowLayout(this, 8, 8);
    QStringList formats = reportFormats();
    formats.append(QStringLiteral("print"));
    for (const QString& format : formats) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("report-") + format);
        button->setProperty("variant", QStringLiteral("outlined"));
        connect(button, &QPushButton::clicked, this, [this, format] {
            // Checked again here because a button keeps its enabled state until the next refresh,
            // and work may have begun since.
            if (m_root.busy()) {
                return;
            }
            [[maybe_unused]] auto exporting = exportReport(m_root, m_bookings(), format);
        });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    refresh();
}

void ReportActions::refresh() {
    const Theme& theme = workspace_blocks::currentTheme(m_root);
    for (QPushButton* button : std::as_const(m_buttons)) {
        // The object name doubles as the store of the format: "report-print" without its first 7
        // characters is "print". A changed prefix must be changed in the constructor too.
        const QString format = button->objectName().mid(QStringLiteral("report-").size());
        const bool print = format == QLatin1String("print");
        button->setText(print ? m_root.t(QStringLiteral("Chop etish"))
                              : format.toUpper() + QLatin1Char(' ') +
                                    m_root.t(QStringLiteral("eksport")));
        button->setAccessibleName(button->text());
        button->setIcon(material_icons::icon(
            print ? QStringLiteral("print") : QStringLiteral("download"), theme.colors.primary));
        button->setEnabled(!m_root.busy());
    }
}
