#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the next modal dialog as a user would, for a step that opens one
// inside a nested event loop (a save or print dialog). `answer` gets the
// dialog once it is shown and should accept or reject it. Whatever modal
// widget is still open at the deadline is closed so the waiting step ends.
// The returned flag tells whether a dialog was answered.
inline std::shared_ptr<bool> answerNextDialog(std::function<void(QDialog*)> answer,
                                              int timeoutMs = 20000) {
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, answered, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = dialog != nullptr && dialog->isVisible();
        if (shown && !*answered) {
            *answered = true;
            answer(dialog);
            return;
        }
        // Done once the answered dialog is gone; a dialog still open at the
        // deadline (the answer did not close it) is closed.
        if (*answered && !shown) {
            poll->stop();
            poll->deleteLater();
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    poll->start(20);
    return answered;
}

// Saves in a file dialog as a user does: the whole path typed into its file
// name field, then Save.
inline void saveAs(QFileDialog* dialog, const QString& path) {
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(path);
    } else {
        dialog->selectFile(path);
    }
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as its Save button does
}
