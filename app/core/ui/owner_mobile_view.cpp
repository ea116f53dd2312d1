#include "core/ui/owner_mobile_view.h"

#include "core/interface_size.h"
#include "core/ui/owner_theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

OwnerMobileView::OwnerMobileView(OwnerMobile& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("pageRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_startPage = buildStartPage();
    m_pages->addWidget(m_startPage);

    connect(&m_state, &OwnerMobile::changed, this, &OwnerMobileView::scheduleRefresh);
    // A new interface size rescales every open page at once.
    connect(&interfaceSize(), &InterfaceSize::changed, this, &OwnerMobileView::applyOwnerTheme);
    applyOwnerTheme();
    refresh();
}

QWidget* OwnerMobileView::buildStartPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("startPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* appBar = new QFrame(page);
    appBar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    auto* title = new QLabel(QStringLiteral("Yolvora Management"), appBar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    barLayout->addWidget(title);
    barLayout->addStretch();
    layout->addWidget(appBar);

    auto* centre = new QVBoxLayout();
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addStretch();
    m_startBusy = new QProgressBar(page);
    m_startBusy->setRange(0, 0);
    m_startBusy->setTextVisible(false);
    m_startBusy->setFixedWidth(160);
    m_startBusy->setAccessibleName(QStringLiteral("Yuklanmoqda"));
    centre->addWidget(m_startBusy, 0, Qt::AlignHCenter);
    m_startMessage = new QLabel(page);
    m_startMessage->setObjectName(QStringLiteral("startMessage"));
    m_startMessage->setProperty("role", QStringLiteral("message"));
    m_startMessage->setTextFormat(Qt::PlainText);
    m_startMessage->setWordWrap(true);
    m_startMessage->setAlignment(Qt::AlignCenter);
    m_startMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    centre->addWidget(m_startMessage);
    centre->addStretch();
    layout->addLayout(centre, 1);
    return page;
}

void OwnerMobileView::scheduleRefresh() {
    // At most one refresh per turn of the event loop, however many changes came.
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &OwnerMobileView::refresh, Qt::QueuedConnection);
}

void OwnerMobileView::refresh() {
    m_refreshPending = false;
    if (m_state.appearance() != m_themeName) {
        applyOwnerTheme();
    }
    // Until the screens after the start page exist, the start page stands for them.
    m_pages->setCurrentWidget(m_startPage);
    m_startBusy->setVisible(m_state.busy());
    m_startMessage->setVisible(!m_state.busy());
    m_startMessage->setText(m_state.message());
}

void OwnerMobileView::applyOwnerTheme() {
    const Theme theme = managementTheme(m_state.appearance());
    m_themeName = theme.name;
    applyTheme(this, theme);
}
