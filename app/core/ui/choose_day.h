#pragma once

#include <QDate>
#include <QTime>

#include <QCoroTask>

#include <optional>

class OwnerMobile;
class QWidget;

// The small picker dialogs the booking screens open over themselves. Both
// count as open dialogs while shown (the live refresh waits) and close when
// the workspace locks.

// A month calendar at `initial` (today in Tashkent by the root's clock when
// none), bounded from 1 January of the smaller of its year and 2020 to
// 31 December of the larger of its year and 2100, in Russian when the
// interface is Russian and in Uzbek otherwise. Answers the chosen day, or none
// when the picker was dismissed.
QCoro::Task<std::optional<QDate>> chooseDay(OwnerMobile& root, std::optional<QDate> initial,
                                            QWidget* parent = nullptr);

// A range of days: two month calendars for the first and the last day, preset
// with `first` and `last` (today when unset), bounded by `earliest` and
// `latest`, in the interface's language. Answers the two days in order, or
// none when dismissed.
struct DayRange {
    QDate first;
    QDate last;
};
QCoro::Task<std::optional<DayRange>> chooseDayRange(OwnerMobile& root, std::optional<QDate> first,
                                                    std::optional<QDate> last, QDate earliest,
                                                    QDate latest, QWidget* parent = nullptr);

// A month calendar at `initial`, bounded to first … last; none when dismissed.
QCoro::Task<std::optional<QDate>> chooseDayBetween(OwnerMobile& root, QDate initial, QDate first,
                                                   QDate last, QWidget* parent = nullptr);

// Hours and minutes at `initial`; none when dismissed.
QCoro::Task<std::optional<QTime>> chooseTime(OwnerMobile& root, QTime initial,
                                             QWidget* parent = nullptr);
