#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

class OwnerMobile;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The one kind of edit dialog of the program.
//
// A caller keeps its input in a draft record of its own, builds the body from
// `field`s (and any other widgets) that write into the draft, and gives a save
// action. For example:
//
//     QJsonObject draft{{"name", venue["name"]}};
//     const std::optional<bool> saved = co_await showForm<bool>(
//         root, "Muassasa nomi",
//         [&](const FormRefresh&) { return QList<QWidget*>{field(root, draft, "name", "Nomi")}; },
//         [&]() -> QCoro::Task<bool> {
//             co_await root.call("venues/" + id, draft, "PATCH");
//             co_return true;
//         });
//
// The result is none when the dialog was closed without saving ("Yopish",
// Escape, the window's close button, or the workspace lock).

// Applies `change` (may be empty) and builds the body again from the draft.
// Used by switches and choices inside a dialog that add or remove items.
using FormRefresh = std::function<void(const std::function<void()>& change)>;

// Makes the body items, top to bottom; called when the dialog opens and on
// every refresh. The dialog takes ownership of the widgets.
using FormBody = std::function<QList<QWidget*>(const FormRefresh& refresh)>;

struct FormOptions {
    // false: the dialog shows only "Yopish".
    bool save = true;
    // The save button's text (source text; the dialog translates it).
    QString saveLabel = QStringLiteral("Saqlash");
    // A wide dialog (up to 780 instead of 590) gives its body the extra width.
    bool wide = false;
};

// What a dialog is made of; titles and labels are source texts.
struct FormSpec {
    QString title;
    FormBody body;
    // The save action; without one the save button is disabled. It answers the
    // dialog's result, or fails with ApiError / ValidationError / anything else.
    std::function<QCoro::Task<QVariant>()> onSave;
    FormOptions options;
};

// Opens the dialog and answers its result, or none when it was closed without
// saving. The count of open dialogs is raised and activity marked on opening,
// and lowered and marked again on closing, also when opening fails (the failure
// is then passed on).
QCoro::Task<std::optional<QVariant>> openForm(OwnerMobile& root, FormSpec formSpec);

// openForm with a result of the caller's type.
template <class R>
QCoro::Task<std::optional<R>> showForm(OwnerMobile& root, QString title, FormBody body,
                                       std::function<QCoro::Task<R>()> onSave = {},
                                       FormOptions options = {}) {
    FormSpec formSpec{std::move(title), std::move(body), {}, std::move(options)};
    if (onSave) {
        formSpec.onSave = [onSave = std::move(onSave)]() -> QCoro::Task<QVariant> {
            co_return QVariant::fromValue(co_await onSave());
        };
    }
    std::optional<QVariant> answer = co_await openForm(root, std::move(formSpec));
    if (!answer) {
        co_return std::nullopt;
    }
    co_return answer->template value<R>();
}

// The kind of keyboard a field asks the input method for.
enum class FieldKeyboard { Text, Number, Phone, Url, Email };

struct FieldOptions {
    bool enabled = true;
    FieldKeyboard keyboard = FieldKeyboard::Text;
    // Digits grouped by three as they are typed; the draft keeps digits only.
    bool moneyInput = false;
    // 3 to 5 lines, growing with the text.
    bool multiline = false;
    // Called after every change has been written into the draft.
    std::function<void()> onChanged = {};
    // Shown before the text inside the input, as written (not translated).
    QString prefix = {};
    // Hidden text, no prediction or correction.
    bool secret = false;
};

// One labelled input for a dialog body. The input starts with value(draft, key)
// and writes draft[key] on every change. `draft` must outlive the dialog. The
// input's object name is `key` and its accessible name the translated label.
QWidget* field(OwnerMobile& root, QJsonObject& draft, const QString& key, const QString& label,
               FieldOptions options = {});

// The dialog itself. Opened through openForm / showForm.
class OwnerForm : public QDialog {
    Q_OBJECT
public:
    OwnerForm(OwnerMobile& root, FormSpec formSpec, QWidget* parent = nullptr);
    ~OwnerForm() override;

    bool saving() const { return m_saving; }
    // The failure message shown (source text), "" when none.
    QString error() const { return m_error; }
    // The result once the dialog has closed; none unless a save succeeded.
    const std::optional<QVariant>& answer() const { return m_answer; }

    // Called once with the answer when the dialog closes or is destroyed.
    void setAnswerListener(std::function<void(std::optional<QVariant>)> listener);
    // Called when a save that runs at the moment has ended (or the dialog is
    // destroyed while it runs).
    void setSaveEndListener(std::function<void()> listener);

    // Closes with no result even while saving (the workspace lock).
    void dismiss();
    // Applies `change` and builds the body again from the draft.
    void refresh(const std::function<void()>& change = {});

    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> save();
    void buildBody();
    void setSaving(bool saving);
    void updateState();
    void fitToBody();
    void notifyAnswer();

    OwnerMobile& m_root;
    FormSpec m_spec;
    bool m_saving = false;
    QString m_error;
    std::optional<QVariant> m_answer;
    std::function<void(std::optional<QVariant>)> m_listener;
    std::function<void()> m_saveEndListener;
    bool m_answered = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QList<QWidget*> m_items;
    QProgressBar* m_busy = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};
