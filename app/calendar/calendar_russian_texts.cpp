/*
 * Keeps a constant table that pairs Uzbek phrases with their Russian and hands it out as a span
 * over static storage, which stays valid for the whole run. The left-hand phrases repeat texts
 * written elsewhere in the code, such as the price error of tariffBody and the file notices of
 * readIcalFile, so a text reworded there has to be reworded here too.
 */
#include "calendar/calendar_russian_texts.h"

namespace {

// The Russian of the texts the calendars and the owner's own bookings show beyond the dictionary.
// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Kirish va chiqish vaqti 12:00.", u"Приход и уход — в 12:00."},
    {u"Menyu", u"Меню"},
    {u"Taom yoki miqdor noto‘g‘ri", u"Неверное блюдо или количество"},
    {u"Izoh", u"Комментарий"},
    {u"Qayta urinish", u"Повторить"},
    {u"Narxni tekshiring.", u"Проверьте цену."},
    {u"Shu nom bilan qayta yuklasangiz, eski bandliklar yangilanadi.", u"Если загрузить файл снова под тем же названием, прежняя занятость обновится."},
    {u"Bu kanaldan olingan bandliklar olib tashlanadi.", u"Занятость, полученная из этого канала, будет удалена."},
    {u"Bor bronlar saqlandi. Ikkala platformadagi sanalarni tekshiring.", u"Существующие брони сохранены. Проверьте даты на обеих платформах."},
    {u"iCal fayl hajmi 1 MB dan oshmasin.", u"Размер файла iCal не должен превышать 1 МБ."},
    {u"iCal fayl UTF-8 matn emas.", u"Файл iCal не является текстом UTF-8."},
    {u"Xizmat nomi va narxini tekshiring. Masalan, Sauna | 50000.", u"Проверьте название и цену услуги. Например, Sauna | 50000."},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> calendarRussianTexts() {
    // The span takes its length from the array, so adding a pair needs no count changed.
    return texts;
}
