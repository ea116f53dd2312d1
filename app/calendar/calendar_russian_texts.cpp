#include "calendar/calendar_russian_texts.h"

namespace {

// The Russian of the texts the calendars and the owner's own bookings show beyond the dictionary.
// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Kirish va chiqish vaqti 12:00.", u"Приход и уход — в 12:00."},
    {u"Menyu", u"Меню"},
    {u"Taom yoki miqdor noto‘g‘ri", u"Неверное блюдо или количество"},
    {u"Izoh", u"Комментарий"},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> calendarRussianTexts() {
    return texts;
}
