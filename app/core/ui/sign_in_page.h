#pragma once

#include "core/owner_sign_in.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class OwnerMobile;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The sign-in screen: one centred column with the logo, the step's title, the
// step's inputs and buttons, a thin busy bar while an action runs and the
// message line. Every input writes its sign-in field as the user types;
// refresh() brings the page in line with the state without disturbing what is
// being typed (inputs of a step live as long as the page).
class SignInPage : public QWidget {
    Q_OBJECT
public:
    explicit SignInPage(OwnerMobile& root, QWidget* parent = nullptr);

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Step = OwnerSignIn::Step;
    using Field = QString OwnerSignIn::*;

    struct Input {
        Step step;
        QWidget* row;
        QLineEdit* edit;
        Field field;
    };
    struct Text {
        QWidget* widget; // a QLabel or a button
        std::function<QString()> source;
    };
    struct Shown {
        QWidget* widget;
        std::function<bool()> when;
    };

    QWidget* panel(Step step) const { return m_panels[static_cast<std::size_t>(step)]; }
    QLineEdit* addInput(Step step, const QString& label, Field field,
                        std::function<QString()> labelSource = {});
    QLineEdit* addSecretInput(Step step, const QString& label, Field field);
    QPushButton* addButton(Step step, const QString& text, const char* variant,
                           std::function<void()> onClick);
    void addChannelButtons(Step step);
    void addBackButton(Step step);
    void shownWhen(QWidget* widget, std::function<bool()> when);
    void setText(QWidget* widget, std::function<QString()> source);
    void chainReturn(Step step, QPushButton* main);
    void start(std::function<QCoro::Task<>()> action);
    void focusFirstInput();

    OwnerMobile& m_root;
    OwnerSignIn& m_signIn;

    QLabel* m_logo = nullptr;
    QLabel* m_title = nullptr;
    QBoxLayout* m_column = nullptr;
    std::array<QWidget*, 6> m_panels{};
    QCheckBox* m_staffSwitch = nullptr;
    QProgressBar* m_busyBar = nullptr;
    QLabel* m_message = nullptr;

    std::vector<Input> m_inputs;
    std::vector<Text> m_texts;
    std::vector<Shown> m_shown;
    // Everything that starts or changes something: disabled while busy.
    std::vector<QWidget*> m_controls;

    bool m_hasShownStep = false;
    Step m_shownStep = Step::Login;
    bool m_focusPending = true;
    // The input that had the focus when an action started: it gets it back
    // when the action has ended on the same step.
    bool m_wasBusy = false;
    QPointer<QWidget> m_focusBeforeBusy;
};
