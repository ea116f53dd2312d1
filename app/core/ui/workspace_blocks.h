#pragma once

class QVBoxLayout;

#include <QFrame>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

struct Theme;

class OwnerMobile;
class QAbstractScrollArea;
class QComboBox;
class QLabel;

// Building blocks the workspace pages share.
namespace workspace_blocks {

// An ordered list of choices: key → text.
using Options = QList<QPair<QString, QString>>;

// The management theme the root shows now (made once per theme name).
const Theme& currentTheme(const OwnerMobile& root);

// A card holding the children one under another at full width, inner margin 14.
QFrame* panel(const QList<QWidget*>& children, QWidget* parent = nullptr);

// A button with an icon and the translated label: filled when primary,
// outlined otherwise. It cannot be pressed while the root is busy.
QPushButton* action(OwnerMobile& root, const QString& label, const QString& icon,
                    std::function<void()> onPress, bool primary = false, QWidget* parent = nullptr);

// A labelled drop-down. See `select`.
class SelectField : public QWidget {
    Q_OBJECT
public:
    SelectField(OwnerMobile& root, const QString& label, const QString& value,
                const Options& options, std::function<void(const QString&)> onChange,
                bool translateOptions, QWidget* parent);

    // The pair this field was made for; a field for another pair is a new field.
    QString key() const { return slotKey(m_label, m_value); }
    static QString slotKey(const QString& label, const QString& value);

    QComboBox* comboBox() const { return m_combo; }

private:
    void followRoot();

    OwnerMobile& m_root;
    QString m_label;
    QString m_value;
    QLabel* m_caption;
    QComboBox* m_combo;
};

// A drop-down labelled with the translated label, listing the options (texts
// translated unless `translateOptions` is false) with the current value chosen;
// a value that is not among the keys shows no choice. Choosing an entry calls
// `onChange` with its key. Disabled while the root is busy.
SelectField* select(OwnerMobile& root, const QString& label, const QString& value,
                    const Options& options, std::function<void(const QString&)> onChange,
                    bool translateOptions = true, QWidget* parent = nullptr);

// Holds one child that lives as long as its key stays the same: `place` with
// the same key keeps the child, another key replaces it with a new one.
class KeyedSlot : public QWidget {
    Q_OBJECT
public:
    explicit KeyedSlot(QWidget* parent = nullptr);

    // Returns the child shown after the call.
    QWidget* place(const QString& key, const std::function<QWidget*(QWidget* parent)>& build);
    QWidget* child() const { return m_child; }
    QString key() const { return m_key; }

private:
    QWidget* m_child = nullptr;
    QString m_key;
};

// Keeps the vertical scroll position of `area` under `storageKey` for the life
// of the process: every area with that key starts where the last one was left,
// also when its content is rebuilt.
void rememberScroll(QAbstractScrollArea* area, const QString& storageKey);

// Fills `page` with a scrolling area holding one centred column at most
// `columnWidth` wide (margin 14, spacing 12) whose scroll position is kept
// under `storageKey`; answers the column's layout.
QVBoxLayout* centredScrollColumn(QWidget* page, int columnWidth, const QString& storageKey);
// The position last stored under the key (0 when none).
int rememberedScroll(const QString& storageKey);

} // namespace workspace_blocks
