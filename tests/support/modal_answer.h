#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the next modal dialog as a user would, for a step that opens one
// inside a nested event loop (a save or print dialog). `answer` gets the
// dialog once it is shown and must accept or reject it. When no dialog shows
// before the deadline, whatever modal widget is open is closed so the waiting
// step ends, and the flag stays false. The returned flag tells whether the
// dialog was answered.
inline std::shared_ptr<bool> answerNextDialog(std::function<void(QDialog*)> answer,
                                              int timeoutMs = 20000) {
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, answered, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            *answered = true;
            poll->stop();
            poll->deleteLater();
            answer(dialog);
            return;
        }
        if (deadline.hasExpired()) {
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
