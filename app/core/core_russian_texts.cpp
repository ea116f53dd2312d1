#include "core/owner_language.h"

namespace {

// The Russian of the texts the core's own screens (sign-in, account, start page, API failures) show
// beyond the dictionary.
// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Server javobi juda katta.", u"Ответ сервера слишком большой."},
    {u"Server manzili noto‘g‘ri sozlangan.", u"Адрес сервера настроен неверно."},
    {u"Server manzili xavfsiz emas: https:// manzil kerak (http:// faqat shu kompyuter uchun).", u"Адрес сервера небезопасен: нужен адрес https:// (http:// — только для этого компьютера)."},
    {u"Yuklanmoqda", u"Загрузка"},
    {u"Yangi login", u"Новый логин"},
    {u"Parolni almashtirish", u"Сменить пароль"},
    {u"Tanlash", u"Выбрать"},
    {u"Faylni bu joyga yozib bo‘lmadi. Boshqa papkani tanlang.", u"Не удалось записать файл в это место. Выберите другую папку."},
    {u"Bu papkaga yozishga ruxsat yo‘q. Boshqa papkani tanlang.", u"Нет прав на запись в эту папку. Выберите другую папку."},
    {u"Diskda joy yetarli emas.", u"Недостаточно места на диске."},
    {u"Hisobotni chop etib bo‘lmadi.", u"Не удалось напечатать отчёт."},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> coreRussianTexts() {
    return texts;
}
