#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class OwnerMobile;
class OwnerWorkspace;
class LanguageMenuButton;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The list of workspace sections: a compact rail of icons, an extended rail
// with names, or the content of the drawer. Entries follow the root in place;
// the list is rebuilt only when the offered sections or the form change, and
// its scroll position is kept under "management-navigation".
class WorkspaceNavigation : public QFrame {
    Q_OBJECT
public:
    enum class Mode { Compact, Extended, Drawer };
    static constexpr const char* kStorageKey = "management-navigation";

    WorkspaceNavigation(OwnerMobile& root, OwnerWorkspace& workspace, Mode mode,
                        QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void refresh();

    QScrollArea* scrollArea() const { return m_scroll; }
    // The entry of a section; null when the section is not listed.
    QAbstractButton* entry(const QString& key) const;
    // The keys listed, in order.
    QStringList keys() const { return m_keys; }
    // The keys that have a divider above them.
    QStringList dividedKeys() const { return m_dividers; }

Q_SIGNALS:
    void entryChosen(const QString& key);

private:
    struct Entry {
        QString key;
        QAbstractButton* button;
    };

    void rebuild();
    void updateEntries();
    QWidget* divider(QWidget* parent) const;
    QWidget* header(QWidget* parent);

    OwnerMobile& m_root;
    OwnerWorkspace& m_workspace;
    Mode m_mode;
    QScrollArea* m_scroll = nullptr;
    QList<Entry> m_entries;
    QStringList m_keys;
    QStringList m_dividers;
    bool m_built = false;
    LanguageMenuButton* m_language = nullptr;
};
