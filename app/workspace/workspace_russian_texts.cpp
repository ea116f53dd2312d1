#include "workspace/workspace_russian_texts.h"

namespace {

// The Russian of the texts the workspace, the booking list and details and the front desk show
// beyond the dictionary.
// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Demo balans", u"Демо-баланс"},
    {u"Yangi bronlar", u"Новые брони"},
    {u"Hozircha bronlar yo‘q.", u"Броней пока нет."},
    {u"Bu hafta", u"Эта неделя"},
    {u"Bu oy", u"Этот месяц"},
    {u"Saralash", u"Сортировка"},
    {u"Filtrlar ochiq", u"Фильтры открыты"},
    {u"Filtrlar yopiq", u"Фильтры скрыты"},
    {u"Eganing bronlari", u"Брони владельца"},
    {u"Yolvora bronlari", u"Брони Yolvora"},
    {u"Kishi", u"Гостей"},
    {u"Vaqtini ko‘chirish", u"Перенести время"},
    {u"Qo‘lda yakunlash mumkin", u"Можно завершить вручную"},
    {u"Qo‘lda", u"Вручную"},
    {u"Istaklarga javob berish", u"Ответить на пожелания"},
    {u"Javob yuborish", u"Отправить ответ"},
    {u"Bron komissiyasi", u"Комиссия за бронь"},
    {u"Komissiya qaytdi", u"Комиссия возвращена"},
    {u"Zaklad tushumi", u"Поступление залога"},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> workspaceRussianTexts() {
    return texts;
}
