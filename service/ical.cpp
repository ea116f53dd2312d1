/*
 * Turns iCalendar text into busy periods within a time window, and lists of day events into
 * iCalendar text; libical does the parsing, the expansion of recurring events and the writing.
 * Reading goes from readIcal() through readCalendar() to collect(), which libical calls for an
 * occurrence and which appends to one shared list up to a limit. Periods come out in UTC, with
 * whole days running from noon to noon in Tashkent.
 */
#include "ical.h"

#include "api_types.h"

#include <QHash>
#include <QSet>

extern "C" {
#include <libical/ical.h>
}

#include <cstdlib>
#include <memory>

namespace {

// 18000 seconds, taken off a Tashkent wall-clock time to get UTC.
constexpr qint64 kTashkentSeconds = 5 * 3600;
// Nights begin and end at noon in Tashkent (07:00 UTC).
constexpr qint64 kNoonUtcSeconds = 7 * 3600;

// Freeing a component also frees what was added to it, so owning the root is enough and early
// returns need no cleanup.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype utcTime(const QDateTime& t) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(t.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

QDateTime noonOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(kNoonUtcSeconds);
}

QDate utcDate(time_t t) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC).date();
}

enum class TimeKind { Date, Floating, Fixed };

// The date test comes first, because a plain date has no zone either and would pass for a floating
// time.
TimeKind kindOf(const icaltimetype& t) {
    if (t.is_date) {
        return TimeKind::Date;
    }
    if (t.zone == nullptr && !icaltime_is_utc(t)) {
        return TimeKind::Floating;
    }
    return TimeKind::Fixed;
}

struct Expansion {
    TimeKind kind = TimeKind::Fixed;
    QSet<qint64> skipped; // instance starts replaced by an exception
    // Bounds the whole output list, which the events of several calendars share.
    int limit = 0;
    QList<IcalPeriod>* out = nullptr;
};

void collect(icalcomponent*, struct icaltime_span* span, void* data) {
    auto* e = static_cast<Expansion*>(data);
    // Returning drops this occurrence but does not end libical's walk, so the test is repeated for
    // the next one.
    if (e->out->size() >= e->limit || e->skipped.contains(static_cast<qint64>(span->start))) {
        return;
    }
    IcalPeriod p;
    switch (e->kind) {
    case TimeKind::Date: {
        const QDate first = utcDate(span->start);
        QDate end = utcDate(span->end);
        // The end day is exclusive: 1 May to 3 May blocks two nights. An event ending on its first
        // day still blocks one.
        if (end <= first) {
            end = first.addDays(1);
        }
        p.start = noonOf(first);
        p.end = noonOf(end);
        break;
    }
    case TimeKind::Floating:
        // The wall-clock time was read as if it were UTC, so 14:00 becomes 09:00 UTC, which is
        // 14:00 in Tashkent.
        p.start = QDateTime::fromSecsSinceEpoch(span->start - kTashkentSeconds, Qt::UTC);
        p.end = QDateTime::fromSecsSinceEpoch(span->end - kTashkentSeconds, Qt::UTC);
        break;
    case TimeKind::Fixed:
        p.start = QDateTime::fromSecsSinceEpoch(span->start, Qt::UTC);
        p.end = QDateTime::fromSecsSinceEpoch(span->end, Qt::UTC);
        break;
    }
    // Drops occurrences of no length, which would block nothing.
    if (p.end > p.start) {
        e->out->append(p);
    }
}

// An event without TRANSP counts as busy, which is the standard's default; a cancelled or
// transparent one does not block.
bool busy(icalcomponent* event) {
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
        return false;
    }
    icalproperty* transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY);
    return transp == nullptr || icalproperty_get_transp(transp) != ICAL_TRANSP_TRANSPARENT;
}

QString uidOf(icalcomponent* event) {
    const char* uid = icalcomponent_get_uid(event);
    return uid != nullptr ? QString::fromUtf8(uid) : QString();
}

// A time without a zone is read as UTC, so the result can be compared with the span starts in
// collect().
qint64 instantOf(const icaltimetype& t) {
    return static_cast<qint64>(icaltime_as_timet_with_zone(
        t, t.zone != nullptr ? t.zone : icaltimezone_get_utc_timezone()));
}

// Goes through the events twice, because an exception may stand before or after the event it
// changes; the instances to skip must be known before the first expansion.
void readCalendar(icalcomponent* calendar, const icaltimetype& from, const icaltimetype& to,
                  int limit, QList<IcalPeriod>& out) {
    // Exceptions to a recurring event (RECURRENCE-ID) replace its instance.
    QHash<QString, QSet<qint64>> replaced;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         e != nullptr; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype rid = icalcomponent_get_recurrenceid(e);
        if (!icaltime_is_null_time(rid)) {
            replaced[uidOf(e)].insert(instantOf(rid));
        }
    }
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         e != nullptr; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(e);
        // A cancelled exception adds no period here, yet the first pass has noted its instance, so
        // that occurrence disappears from the series as it should.
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start) || !busy(e)) {
            continue;
        }
        Expansion expansion;
        expansion.kind = kindOf(start);
        expansion.limit = limit;
        expansion.out = &out;
        const bool exception = !icaltime_is_null_time(icalcomponent_get_recurrenceid(e));
        // An exception gets no skip list: one that keeps its original start would find itself
        // there and be lost.
        if (!exception) {
            expansion.skipped = replaced.value(uidOf(e));
        }
        icalcomponent_foreach_recurrence(e, from, to, collect, &expansion);
        if (out.size() >= limit) {
            return;
        }
    }
}

void quietErrors() {
    // The static initializer runs once per process. Without this setting libical may abort the
    // program on malformed input.
    static const bool once = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)once;
}

} // namespace

IcalRead readIcal(const QByteArray& text, const QDateTime& from, const QDateTime& to, int limit) {
    quietErrors();
    IcalRead result;
    if (!text.trimmed().startsWith("BEGIN:VCALENDAR")) {
        result.error = QStringLiteral("iCal fayl o‘qilmadi: VCALENDAR topilmadi.");
        return result;
    }
    Component root(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    if (!root) {
        result.error = QStringLiteral("iCal fayl o‘qilmadi.");
        return result;
    }
    const icaltimetype windowStart = utcTime(from);
    const icaltimetype windowEnd = utcTime(to);
    // Text with several top-level components is returned under one XROOT node, while a lone
    // calendar is itself the root.
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    if (kind == ICAL_VCALENDAR_COMPONENT) {
        readCalendar(root.get(), windowStart, windowEnd, limit, result.periods);
    } else if (kind == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c != nullptr;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            readCalendar(c, windowStart, windowEnd, limit, result.periods);
        }
    } else {
        result.error = QStringLiteral("iCal fayl o‘qilmadi: VCALENDAR topilmadi.");
        return result;
    }
    // An empty list together with ok means a readable calendar with nothing busy in the window.
    result.ok = true;
    return result;
}

IcalDayEvent dayEvent(const QString& uid, const QDateTime& start, const QDateTime& end,
                      const QString& summary) {
    IcalDayEvent e;
    e.uid = uid;
    e.summary = summary;
    e.first = tashkentDay(start);
    e.end = tashkentDay(end);
    // The end day is exclusive, so start and end both on 1 May give an end of 2 May, one whole
    // day.
    if (e.end <= e.first) {
        e.end = e.first.addDays(1);
    }
    return e;
}

QByteArray writeIcal(const QList<IcalDayEvent>& events, const QDateTime& stamp) {
    quietErrors();
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Yolvora//Demo booking service//UZ"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
    const icaltimetype stampTime = utcTime(stamp);
    for (const IcalDayEvent& e : events) {
        // Belongs to the calendar once added at the end of the loop, and is freed with it.
        icalcomponent* event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(e.uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stampTime));
        // A null date carries the date flag, so the day is written without a time or zone.
        icaltimetype first = icaltime_null_date();
        first.year = e.first.year();
        first.month = e.first.month();
        first.day = e.first.day();
        icaltimetype end = icaltime_null_date();
        end.year = e.end.year();
        end.month = e.end.month();
        end.day = e.end.day();
        icalcomponent_add_property(event, icalproperty_new_dtstart(first));
        icalcomponent_add_property(event, icalproperty_new_dtend(end));
        icalcomponent_add_property(event, icalproperty_new_summary(e.summary.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_OPAQUE));
        icalcomponent_add_component(calendar.get(), event);
    }
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray out(text != nullptr ? text : "");
    // The _r variant hands the string to the caller, so it is freed here, after its bytes were
    // copied; freeing null does nothing.
    std::free(text);
    return out;
}
