#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class OwnerMobile;

// The panel "Bugun bo‘sh" of one country house or resort: discounts on free
// nights that start within the next 72 hours. Its texts are shown as written
// (never translated). Views follow `changed()`.
class ManagementStayDeals : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAheadSeconds = 72 * 3600;

    // `venue` is the venue record of the dashboard; `now` the Tashkent wall clock.
    ManagementStayDeals(OwnerMobile& root, QJsonObject venue, QDateTime now,
                        QObject* parent = nullptr);

    bool isResort() const;
    QString path() const;
    QDateTime now() const { return m_now; }
    const QList<QJsonObject>& rooms() const { return m_rooms; }
    std::optional<QString> roomId() const { return m_roomId; }
    void setRoomId(const QString& id);
    QDateTime date() const { return m_date; }
    // A day chosen in the picker; the first night begins that day.
    void setDate(const QDate& day);
    // The picker's bounds: now's day to the day 72 hours after now.
    QDate firstDay() const { return m_now.date(); }
    QDate lastDay() const { return m_now.addSecs(kAheadSeconds).date(); }
    QString nightsText() const { return m_nights; }
    void setNightsText(const QString& text) { m_nights = text; }
    QString percentText() const { return m_percent; }
    void setPercentText(const QString& text) { m_percent = text; }

    const QList<QJsonObject>& deals() const { return m_deals; }
    bool enabled() const { return m_enabled; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }

    // The body of a new deal ("from", "nights", "percent", and "roomId" for a
    // resort), or none when the inputs are not valid.
    std::optional<QJsonObject> publishBody() const;

    QCoro::Task<> load();
    // Checks the inputs (the message says what is wrong) and posts the deal.
    QCoro::Task<> publish();
    // "POST" with the body, or "DELETE" of the deal `id`; then `load`.
    QCoro::Task<> change(QString method, QJsonObject body, QString id);

    // The calendar day of a date as "2026-03-01".
    static QString day(const QDateTime& date);
    // "−<percent>% · <roomName>" over "<day of start> · <nights> kecha · Bo‘sh|Band".
    static QString dealTitle(const QJsonObject& deal);
    static QString dealSubtitle(const QJsonObject& deal);

Q_SIGNALS:
    void changed();

private:
    OwnerMobile& m_root;
    QJsonObject m_venue;
    QDateTime m_now;
    QList<QJsonObject> m_rooms;
    std::optional<QString> m_roomId;
    QDateTime m_date;
    QString m_nights = QStringLiteral("1");
    QString m_percent = QStringLiteral("20");
    QList<QJsonObject> m_deals;
    bool m_enabled = false;
    bool m_loading = true;
    bool m_busy = false;
    QString m_message;
};
