/*
 * Shows a venue's running advertisement or sells it one of the offered plans. Nothing is updated
 * piecemeal: refresh() discards the content and builds it again from m_venue, m_choice, m_error
 * and m_buying, so a change to those fields is seen only after another refresh(). The root's
 * changed signal, setVenue(), choose() and buy() lead there. The offer shown and the offer posted
 * both come from m_choice. m_buying spans the request and the reload after it, and meanwhile keeps
 * out a second purchase or a change of plan.
 */
#include "venue/ui/venue_advertising_tab.h"

#include "catalog/catalog_records.h"
#include "core/api.h"
#include "core/formatting.h"
#include "core/owner_mobile.h"
#include "core/records.h"
#include "core/ui/plain_label.h"
#include "core/ui/workspace_blocks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

VenueAdvertisingTab::VenueAdvertisingTab(OwnerMobile& root, const QJsonObject& venue,
                                         QWidget* parent)
    : QWidget(parent), m_root(root), m_venue(venue) {
    setObjectName(QStringLiteral("venueAdvertisingTab"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&root, &OwnerMobile::changed, this, &VenueAdvertisingTab::refresh);
    // The layout must exist by now, as refresh() adds the content to it.
    refresh();
}

void VenueAdvertisingTab::setVenue(const QJsonObject& venue) {
    m_venue = venue;
    refresh();
}

void VenueAdvertisingTab::choose(const QString& plan) {
    if (m_buying) {
        return;
    }
    m_choice.choose(plan);
    m_error.clear();
    // The call comes from the select inside m_content, so the rebuild is queued to run after the
    // select's own handler has returned.
    QMetaObject::invokeMethod(this, &VenueAdvertisingTab::refresh, Qt::QueuedConnection);
}

void VenueAdvertisingTab::refresh() {
    // Null on the first call, from the constructor. Later the old content may hold the very button
    // whose click led here, so it is only hidden now and deleted from the event loop; hidden, it
    // takes no room in the layout.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<QJsonObject> offers = venueAdOffers(m_venue);
    const auto active = activeAdvertisementEnd(m_venue, tashkentNow());
    // A missing key reads as false, so a venue with neither key counts as open. This gates the
    // offers alone: a running advertisement is shown for a draft or archived venue too.
    const bool open = m_venue.value(QStringLiteral("draft")).toBool() == false &&
                      m_venue.value(QStringLiteral("archived")).toBool() == false;
    if (active) {
        auto* line = plainLabel(m_root.t(QStringLiteral("Reklama faol")) + QStringLiteral(" · ") +
                                    dateText(active),
                                m_content, QStringLiteral("titleSmall"));
        line->setObjectName(QStringLiteral("advertisementActive"));
        column->addWidget(line);
    } else if (!offers.isEmpty() && open) {
        const QJsonObject offer = m_choice.shownOffer(offers);
        const QString plan = value(offer, QStringLiteral("id"));
        workspace_blocks::Options options;
        for (const QJsonObject& o : offers) {
            const QString key = value(o, QStringLiteral("id"));
            options.append({key, m_root.t(adPlan(key)->title)});
        }
        auto* select = workspace_blocks::select(
            m_root, QStringLiteral("Reklama paketi"), plan, options,
            [this](const QString& key) { choose(key); }, false, m_content);
        select->setObjectName(QStringLiteral("advertisingPlan"));
        column->addWidget(select);
        column->addWidget(plainLabel(m_root.t(adPlan(plan)->description), m_content));
        auto* terms = plainLabel(value(offer, QStringLiteral("days")) + QLatin1Char(' ') +
                                     m_root.t(QStringLiteral("kun")) + QStringLiteral(" · ") +
                                     m_root.amount(number(offer, QStringLiteral("price"))),
                                 m_content, QStringLiteral("titleSmall"));
        terms->setObjectName(QStringLiteral("advertisingTerms"));
        column->addWidget(terms);
        if (!m_error.isEmpty()) {
            auto* error = plainLabel(m_root.t(m_error), m_content, QStringLiteral("error"));
            error->setObjectName(QStringLiteral("advertisingError"));
            column->addWidget(error);
        }
        if (m_buying) {
            auto* progress = new QProgressBar(m_content);
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            column->addWidget(progress);
        }
        // The handler needs this->, because plain buy would name the button being declared here.
        auto* buy = workspace_blocks::action(
            m_root, QStringLiteral("Reklamani faollashtirish"), QStringLiteral("campaign"),
            [this] { this->buy(); }, true, m_content);
        buy->setObjectName(QStringLiteral("advertisingBuy"));
        buy->setEnabled(!m_buying && !m_root.busy());
        column->addWidget(buy, 0, Qt::AlignLeft);
    } else {
        column->addWidget(
            plainLabel(m_root.t(QStringLiteral("Bu joy uchun reklama paketi mavjud emas.")),
                       m_content, QStringLiteral("message")));
    }
    m_layout->addWidget(m_content);
}

QCoro::Task<> VenueAdvertisingTab::buy() {
    const QList<QJsonObject> offers = venueAdOffers(m_venue);
    if (m_buying || offers.isEmpty()) {
        co_return;
    }
    QPointer<VenueAdvertisingTab> self(this);
    m_buying = true;
    m_error.clear();
    refresh();
    OwnerMobile& root = m_root;
    const QString path = venuePath(m_venue) + QStringLiteral("/advertisement");
    // Built before the first suspension, so a setVenue() during the request does not alter what is
    // sent.
    const QJsonObject body =
        advertisementBody(m_choice.shownOffer(offers), m_choice.idForAttempt());
    const QString method = QStringLiteral("POST");
    // Kept for later so that one check of self precedes both outcomes, as each of them touches
    // members.
    std::exception_ptr failure;
    try {
        co_await root.call(path, body, method);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_error = mediaError(failure);
    } else {
        QPointer<OwnerMobile> guard(&root);
        std::function<QCoro::Task<>()> reload = [guard]() -> QCoro::Task<> {
            if (guard) {
                co_await guard->reload();
            }
        };
        co_await root.run(std::move(reload));
    }
    if (self) {
        // Cleared after the reload, so a redraw during it still shows the progress bar and a
        // disabled button.
        m_buying = false;
        refresh();
    }
}
