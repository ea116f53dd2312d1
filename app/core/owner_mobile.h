#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

// The root state of the program: the session, the dashboard, the selections,
// the busy flag and the message line. Views follow it through `changed()` and
// refresh in place.
class OwnerMobile : public QObject {
    Q_OBJECT
public:
    // The screens of the root, in order of precedence.
    enum class Screen {
        Start,        // until the start-up has read the stored state
        Unlock,       // while the workspace is locked
        SignIn,       // without a dashboard
        VenuePicker,  // while no venue is managed
        Workspace,
    };
    Q_ENUM(Screen)

    explicit OwnerMobile(QObject* parent = nullptr);
    ~OwnerMobile() override;

    Screen screen() const;
    // The precedence of the root's screens.
    static Screen screenFor(bool ready, bool locked, bool hasDashboard, bool hasManagedVenue);

    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    bool ready() const { return m_ready; }
    bool locked() const { return m_locked; }
    const std::optional<QJsonObject>& dashboard() const { return m_dashboard; }
    QString managementVenue() const { return m_managementVenue; }
    // The management theme name ("owner-theme").
    QString appearance() const { return m_appearance; }
    // The interface language ("owner-language").
    QString language() const { return m_language; }

    // The text in the interface language (defined beside the translation).
    QString t(const QString& text) const;
    // "so‘m" in the interface language, and a sum of money with it (defined
    // beside the formatting helpers).
    QString currency() const;
    QString amount(double sum) const;

    // One screen update: every field change of an operation is followed by one call.
    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

protected:
    bool m_busy = false;
    QString m_message;
    bool m_ready = false;
    bool m_locked = false;
    std::optional<QJsonObject> m_dashboard;
    QString m_managementVenue;
    QString m_appearance = QStringLiteral("standard");
    QString m_language = QStringLiteral("uz");
};
