/*
 * Holds a fixed table of Uzbek phrases paired with their Russian and hands it out as a span, which
 * stays valid because the table has static storage.
 */
#include "staff/staff_russian_texts.h"

namespace {

// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Hozircha joylar yo‘q.", u"Заведений пока нет."},
    {u"Bron yaratildi", u"Бронь создана"},
    {u"Bron holati yangilandi", u"Статус брони обновлён"},
    {u"Bron vaqti ko‘chirildi", u"Время брони перенесено"},
    {u"Tayyorgarlik istaklariga javob berildi", u"Дан ответ на пожелания к подготовке"},
    {u"Reklama faollashtirildi", u"Реклама активирована"},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> staffRussianTexts() {
    return texts;
}
