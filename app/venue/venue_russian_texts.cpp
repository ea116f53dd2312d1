/*
 * Keeps a fixed table of phrase pairs, the Uzbek source text on the left and its Russian on the
 * right, and hands it out as a read-only view. The table is built at compile time and is local to
 * this source, so venueRussianTexts is the way to reach it. The left side has to stay the same,
 * character for character, as the text used elsewhere, including the curved apostrophe. For
 * example, "Yuqoriga ko‘tarish" and "Joylar katalogining yuqori qismida" are the title and
 * description of the "boost" plan in adPlans(), so rewording one there means rewording it here
 * too.
 */
#include "venue/venue_russian_texts.h"

namespace {

// The Russian of the texts the venue picker and the venue profile show beyond the dictionary.
// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Muassasani tanlash", u"Выбор заведения"},
    {u"Hozircha muassasa yo‘q.", u"Заведений пока нет."},
    {u"Muassasa qo‘shish", u"Добавить заведение"},
    {u"Muassasa turlari yuklanmadi.", u"Типы заведений не загрузились."},
    {u"Joy turi", u"Тип места"},
    {u"Xonalar soni", u"Количество комнат"},
    {u"Maydon (m²)", u"Площадь (м²)"},
    {u"Sanuzellar soni", u"Количество санузлов"},
    {u"TV", u"Телевизор"},
    {u"Konditsioner", u"Кондиционер"},
    {u"Sauna", u"Сауна"},
    {u"Yozgi basseyn", u"Летний бассейн"},
    {u"Qishki basseyn", u"Зимний бассейн"},
    {u"Yozgi oshxona", u"Летняя кухня"},
    {u"Ayvon", u"Веранда"},
    {u"Avtoturargoh", u"Парковка"},
    {u"Hayvonlar bilan kirish", u"Можно с животными"},
    {u"Mening joylashuvim", u"Моё местоположение"},
    {u"Geopozitsiya aniqlanmadi. Xaritada nuqtani belgilang.", u"Не удалось определить местоположение. Отметьте точку на карте."},
    {u"Dacha ish vaqtlari mijozlarga ma’lumot uchun ko‘rsatiladi.", u"Часы работы дачи показываются клиентам для сведения."},
    {u"Reklama paketi", u"Рекламный пакет"},
    {u"kun", u"дн."},
    {u"Bu joy uchun reklama paketi mavjud emas.", u"Для этого места нет рекламных пакетов."},
    {u"Yuqoriga ko‘tarish", u"Поднять выше"},
    {u"Tavsiya", u"Рекомендация"},
    {u"TOP joy", u"ТОП-место"},
    {u"Joylar katalogining yuqori qismida", u"В верхней части каталога мест"},
    {u"Bosh sahifadagi tavsiyalar ichida", u"Среди рекомендаций на главной странице"},
    {u"Katalog tepasida va bosh sahifada", u"Вверху каталога и на главной странице"},
    {u"Narx tarkibi", u"Состав цены"},
    {u"+1 soat uchun chegirma (%)", u"Скидка за +1 час (%)"},
    {u"Lokatsiya administrator tasdig‘ini kutmoqda.", u"Местоположение ждёт подтверждения администратора."},
    {u"Lokatsiya so‘rovi rad etildi.", u"Запрос на местоположение отклонён."},
    {u"Mehmonlar uchun kirish nuqtasi", u"Точка въезда для гостей"},
    {u"Kirish nuqtasini belgilash", u"Отметить точку въезда"},
    {u"Darvoza", u"Ворота"},
    {u"Nuqtani olib tashlash", u"Убрать точку"},
    {u"Lokatsiya so‘rovi yuborildi.", u"Запрос на местоположение отправлен."},
    {u"Lokatsiya saqlandi.", u"Местоположение сохранено."},
    {u"Lokatsiya so‘rovini yuborib bo‘lmadi.", u"Не удалось отправить запрос на местоположение."},
    {u"Xaritada nuqtani tanlang.", u"Выберите точку на карте."},
    {u"Bugun bo‘sh", u"Свободно сегодня"},
    {u"PNG faylga saqlash…", u"Сохранить в файл PNG…"},
    {u"Faylni saqlab bo‘lmadi.", u"Не удалось сохранить файл."},
    // The media tab: the video file chooser's title and the player's seek bar.
    {u"Video tanlash", u"Выбор видео"},
    {u"Video o‘rni", u"Позиция видео"},
};
// clang-format on

} // namespace

std::span<const OwnerPhrase> venueRussianTexts() {
    // The span copies nothing: it points at the static table, so it stays valid for the program's
    // run. Its length comes from the array itself, so a pair added to the table needs no count
    // changed.
    return texts;
}
