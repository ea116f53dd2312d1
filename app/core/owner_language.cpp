/*
 * Translates interface texts whose Uzbek Latin wording is itself the lookup key. A call to
 * ownerTranslate branches on the language code: Russian is looked up, first in the built-in
 * dictionary and then in the tables an OwnerRussianTexts has collected, while Uzbek Cyrillic is
 * computed letter by letter and needs no table. Any other code gives the text back as it came, and
 * a text with no Russian entry also stays Uzbek. The hashes refer to the characters of the phrase
 * tables without copying them, so these tables must stay in memory as long as the hashes do.
 */
#include "core/owner_language.h"

#include "core/owner_mobile.h"

#include <QHash>

namespace {

// The Russian dictionary: Uzbek Latin source text → Russian text. Product and
// brand names (Yolvora, Game Club, Tuvalik, Booking.com, Airbnb, iCal,
// Telegram, SMS) stay as they are inside the Russian texts.
// clang-format off
constexpr OwnerPhrase russianPhrases[] = {
    {u"So‘nggi bronlar", u"Недавние бронирования"},
    {u"Barcha muassasalar jadvali", u"Календарь всех заведений"},
    {u"Tariflar, xonalar va kanallar", u"Тарифы, комнаты и каналы"},
    {u"Tashqi bandlik", u"Внешняя занятость"},
    {u"Band", u"Занято"},
    {u"Katakni bosib, shu kundagi bandliklarni ko‘ring.", u"Нажмите на ячейку, чтобы увидеть занятость в этот день."},
    {u"Xona tayyorligi", u"Готовность комнат"},
    {u"Xona tayyor", u"Комната готова"},
    {u"Tozalash kerak", u"Нужна уборка"},
    {u"Tozalanmoqda", u"Идёт уборка"},
    {u"Tekshiruvda", u"На проверке"},
    {u"Holat belgilanmagan", u"Статус не указан"},
    {u"Holatni o‘zgartirish", u"Изменить статус"},
    {u"Sana bo‘yicha tarif", u"Тариф на дату"},
    {u"Asosiy tarifga qaytarish", u"Вернуть основной тариф"},
    {u"Tarif qo‘shish", u"Добавить тариф"},
    {u"Kanallar", u"Каналы"},
    {u"Kanal havolasini ulash", u"Подключить ссылку канала"},
    {u"Platforma", u"Платформа"},
    {u"iCal havolasi", u"Ссылка iCal"},
    {u"iCal havolasini yangilash", u"Обновить ссылку iCal"},
    {u"iCal faylini yuklash", u"Загрузить файл iCal"},
    {u"iCal faylini tanlang", u"Выберите файл iCal"},
    {u"Kanal nomi", u"Название канала"},
    {u"Kanalni uzish", u"Отключить канал"},
    {u"Kanalni yangilash", u"Обновить канал"},
    {u"Bandliklar ustma-ust tushdi", u"Брони пересекаются"},
    {u"Bandlik har 30 daqiqada tekshiriladi.", u"Занятость проверяется каждые 30 минут."},
    {u"Oxirgi yangilanish amalga oshmadi.", u"Последнее обновление не удалось."},
    {u"Havolani faqat ulaydigan platformangizga bering.", u"Передавайте ссылку только платформе, которую подключаете."},
    {u"Booking.com, Airbnb yoki boshqa iCal platformasi. Faqat band sanalar almashiladi.", u"Booking.com, Airbnb или другая платформа с iCal. Передаются только занятые даты."},
    {u"Nusxa olish", u"Копировать"},
    {u"Nusxa olindi", u"Скопировано"},
    {u"Havolani tashqi platformaning kalendariga qo‘shing.", u"Добавьте ссылку в календарь внешней платформы."},
    {u"Eski havola o‘chadi. Yangi havolani platformalarda almashtiring.", u"Старая ссылка перестанет работать. Замените её на платформах новой ссылкой."},
    {u"Qabulxona", u"Ресепшен"},
    {u"Bugun keladiganlar", u"Сегодня придут"},
    {u"Bugun chiqadiganlar", u"Сегодня уйдут"},
    {u"Hozir joylashganlar", u"Сейчас в заведении"},
    {u"Mehmon keldi", u"Гость пришёл"},
    {u"Mehmon chiqdi", u"Гость ушёл"},
    {u"Kelishni belgilash", u"Отметить приход"},
    {u"Chiqishni belgilash", u"Отметить уход"},
    {u"Ichki izoh", u"Внутренний комментарий"},
    {u"Mehmon kelganini tasdiqlang.", u"Подтвердите приход гостя."},
    {u"Mehmon chiqib ketganini tasdiqlang.", u"Подтвердите уход гостя."},
    {u"Kalendar yopiq", u"Календарь закрыт"},
    {u"Vaqtni yopish", u"Закрыть время"},
    {u"Bu vaqt mijozlarga band ko‘rinadi.", u"Для клиентов это время будет показано как занятое."},
    {u"Yopish sababi", u"Причина закрытия"},
    {u"Yopish sababini yozing.", u"Укажите причину закрытия."},
    {u"Kalendarni qayta ochish", u"Снова открыть календарь"},
    {u"Tanlangan vaqtni bron uchun ochasizmi?", u"Открыть выбранное время для бронирования?"},
    {u"Qabulxona amali", u"Действие ресепшена"},
    {u"Vaqt yopildi", u"Время закрыто"},
    {u"Hudud bo‘yicha talab", u"Спрос в регионе"},
    {u"O‘xshash joylarning umumlashtirilgan statistikasi", u"Обобщённая статистика похожих заведений"},
    {u"Radar uchun muassasa manzilida viloyat va tuman aniq ko‘rsatilishi kerak.", u"Для радара в адресе заведения должны быть точно указаны область и район."},
    {u"Katalogdagi odatiy boshlang‘ich narx", u"Обычная начальная цена в каталоге"},
    {u"So‘nggi 8 to‘liq hafta", u"Последние 8 полных недель"},
    {u"Hudud bo‘yicha bronlar statistikasi uchun ma’lumot yetarli emas.", u"Недостаточно данных для статистики броней по региону."},
    {u"Natija uchun kamida 5 ta mustaqil muassasa egasining bronlari kerak.", u"Для результата нужны брони не менее чем 5 независимых владельцев заведений."},
    {u"Daraja yakunlangan platforma bronlariga asoslanadi. Bu bandlik foizi emas.", u"Уровень основан на завершённых бронях платформы. Это не процент занятости."},
    {u"Ish kunlari", u"Будние дни"},
    {u"Dam olish kunlari", u"Выходные дни"},
    {u"Ma’lumot yetarli emas", u"Недостаточно данных"},
    {u"Past", u"Низкий"},
    {u"O‘rtacha", u"Средний"},
    {u"Yuqori", u"Высокий"},
    {u"Eng yuqori", u"Самый высокий"},
    {u"Avvalgi tashriflar", u"Прошлые визиты"},
    {u"Doimiy mijoz", u"Постоянный клиент"},
    {u"So‘nggi 12 oy", u"Последние 12 месяцев"},
    {u"Tasdiqlangan avvalgi tashrif topilmadi.", u"Подтверждённых прошлых визитов не найдено."},
    {u"Ko‘p tanlagan xona", u"Чаще всего выбираемая комната"},
    {u"So‘nggi tashriflar", u"Последние визиты"},
    {u"Tashrif tarixini qayta yuklash", u"Перезагрузить историю визитов"},
    {u"Vaqtincha yopiq", u"Временно закрыто"},
    {u"Vaqtincha yopish", u"Временно закрыть"},
    {u"Bron uchun ochish", u"Открыть для бронирования"},
    {u"Xona vaqtincha bron uchun yopiq", u"Комната временно закрыта для бронирования"},
    {u"Xonani o‘chirish", u"Удалить комнату"},
    {u"Taomni o‘chirish", u"Удалить блюдо"},
    {u"Nom va birlikni tekshiring.", u"Проверьте название и единицу измерения."},
    {u"Rasm hajmini kamaytirib qayta tanlang.", u"Уменьшите размер фото и выберите его снова."},
    {u"Rasm ochilmadi. JPG yoki PNG faylni tanlang.", u"Не удалось открыть фото. Выберите файл JPG или PNG."},
    {u"Rasm ochilmadi.", u"Не удалось открыть фото."},
    {u"Tariflar va rasm", u"Тарифы и фото"},
    {u"Ma’lumotlar", u"Данные"},
    {u"Media", u"Медиа"},
    {u"Kelmadi", u"Неявка"},
    {u"Kelmadi deb belgilash", u"Отметить неявку"},
    {u"Belgini olib tashlash", u"Снять отметку"},
    {u"Belgi olib tashlandi", u"Отметка снята"},
    {u"Kelish holati yangilandi", u"Отметка о неявке обновлена"},
    {u"Mijoz bron qilingan vaqtda kelmadimi?", u"Клиент не пришёл в забронированное время?"},
    {u"Kelmaganlik belgisi olib tashlansinmi?", u"Снять отметку о неявке?"},
    {u"18 MB gacha MP4 video tanlang.", u"Выберите видео MP4 размером до 18 МБ."},
    {u"Media saqlandi.", u"Медиа сохранены."},
    {u"Media yuklanmadi. Qayta urinib ko‘ring.", u"Не удалось загрузить медиа. Попробуйте ещё раз."},
    {u"Hozircha rasm yo‘q.", u"Фотографий пока нет."},
    {u"Hozircha video yo‘q.", u"Видео пока нет."},
    {u"Hozircha media yo‘q.", u"Медиа пока нет."},
    {u"Rasmni almashtirish", u"Заменить фото"},
    {u"Rasm qo‘shish", u"Добавить фото"},
    {u"Video · 1 ta, 30 soniyagacha", u"Видео · 1 шт., до 30 секунд"},
    {u"Video qo‘shish", u"Добавить видео"},
    {u"Videoni almashtirish", u"Заменить видео"},
    {u"Videoni o‘chirish", u"Удалить видео"},
    {u"Videoni ko‘rish", u"Смотреть видео"},
    {u"Video ochilmadi.", u"Не удалось открыть видео."},
    {u"Video yuklanmadi.", u"Не удалось загрузить видео."},
    {u"Pauza", u"Пауза"},
    {u"Reklamani faollashtirish", u"Включить рекламу"},
    {u"Bron ID", u"ID брони"},
    {u"Manba", u"Источник"},
    {u"Jami summa", u"Общая сумма"},
    {u"Summa", u"Сумма"},
    {u"Zaklad", u"Залог"},
    {u"Zaklad holati", u"Статус залога"},
    {u"Xizmat haqi holati", u"Статус сервисного сбора"},
    {u"Yechilgan", u"Списано"},
    {u"Ushlangan", u"Заблокировано"},
    {u"O‘tkazilgan", u"Переведено"},
    {u"Olinmagan", u"Не взимается"},
    {u"Qaytarilgan", u"Возвращено"},
    {u"Ushlab qolingan", u"Удержано"},
    {u"Eganing bronlari jami", u"Всего броней владельца"},
    {u"Bron uchun xizmat haqi", u"Сервисный сбор за бронь"},
    {u"Bron uchun zaklad", u"Залог за бронь"},
    {u"Minimum summa", u"Минимальная сумма"},
    {u"Maksimum summa", u"Максимальная сумма"},
    {u"Davrni tozalash", u"Сбросить период"},
    {u"soniya", u"сек."},
    {u"Xodimlar", u"Сотрудники"},
    {u"Xodim yaratish", u"Создать сотрудника"},
    {u"Xodimlar va rollar", u"Сотрудники и роли"},
    {u"Xodim sifatida kirish", u"Войти как сотрудник"},
    {u"Xodim hisobiga kirish", u"Вход в аккаунт сотрудника"},
    {u"Vaqtinchalik parol", u"Временный пароль"},
    {u"Vaqtinchalik parolni almashtirish", u"Сменить временный пароль"},
    {u"Xodim uchun kirish ma’lumotlari", u"Данные для входа сотрудника"},
    {u"Vaqtinchalik parol 24 soat amal qiladi. Xodim birinchi kirishda uni almashtiradi.", u"Временный пароль действует 24 часа. При первом входе сотрудник сменит его."},
    {u"Parol tiklansa, xodimning barcha faol sessiyalari tugaydi.", u"При сбросе пароля все активные сеансы сотрудника завершатся."},
    {u"Xodim", u"Сотрудник"},
    {u"Rol", u"Роль"},
    {u"Ruxsat yo‘q", u"Нет доступа"},
    {u"Manager", u"Менеджер"},
    {u"Cashier", u"Кассир"},
    {u"Employee", u"Работник"},
    {u"Audit jurnali", u"Журнал аудита"},
    {u"Xodim akkaunti sozlamalari", u"Настройки аккаунта сотрудника"},
    {u"Bajargan", u"Кто выполнил"},
    {u"Obyekt", u"Объект"},
    {u"Tafsilotlar", u"Подробности"},
    {u"Amallar", u"Действия"},
    {u"Amal", u"Действие"},
    {u"Muassasa", u"Заведение"},
    {u"Faol", u"Активен"},
    {u"Oldingi sahifa", u"Предыдущая страница"},
    {u"Keyingi sahifa", u"Следующая страница"},
    {u"Tozalash", u"Очистить"},
    {u"So‘nggi 100 ta yozuv ko‘rsatiladi.", u"Показаны последние 100 записей."},
    {u"Hozircha xodimlar yo‘q.", u"Сотрудников пока нет."},
    {u"Xodim yaratildi", u"Сотрудник создан"},
    {u"Xodim roli yangilandi", u"Роль сотрудника обновлена"},
    {u"Xodim ruxsati bekor qilindi", u"Доступ сотрудника отозван"},
    {u"Xodim paroli almashtirildi", u"Пароль сотрудника изменён"},
    {u"Xodim paroli tiklandi", u"Пароль сотрудника сброшен"},
    {u"Yo‘nalishni tanlash", u"Выбор направления"},
    {u"Ko‘ngilochar maskanlar", u"Развлекательные заведения"},
    {u"Game Club", u"Game Club"},
    {u"Bron jadvali", u"Календарь броней"},
    {u"Bronlash", u"Забронировать"},
    {u"Buyurtmachining ismi", u"Имя заказчика"},
    {u"Familiya (ixtiyoriy)", u"Фамилия (необязательно)"},
    {u"Jami summa (so‘m)", u"Общая сумма (сум)"},
    {u"Olingan zaklad (so‘m)", u"Полученный залог (сум)"},
    {u"Qolgan summa", u"Остаток к оплате"},
    {u"Rezident jismoniy shaxs ijarasi · 12%", u"Аренда у физического лица — резидента · 12%"},
    {u"Daromad solig‘i taxmini (12%)", u"Оценка подоходного налога (12%)"},
    {u"Hududiy eng kam ijara bazasi hisobga olinmagan.", u"Региональная минимальная база арендной платы не учтена."},
    {u"Summa va zakladni tekshiring. Zaklad jami summadan oshmasin.", u"Проверьте сумму и залог. Залог не должен превышать общую сумму."},
    {u"Buyurtmachining ism va familiyasini tekshiring.", u"Проверьте имя и фамилию заказчика."},
    {u"Kunlik", u"День"},
    {u"Haftalik", u"Неделя"},
    {u"Kun tafsilotlari", u"Подробности дня"},
    {u"Bu kunda bron yo‘q.", u"В этот день броней нет."},
    {u"Jadvalda boshlanish va tugash vaqtlarini bosing.", u"Нажмите в календаре на время начала и окончания."},
    {u"Soat", u"Час"},
    {u"Dachada kirish va chiqish vaqti 12:00.", u"На даче приход и уход — в 12:00."},
    {u"Eganing broni", u"Бронь владельца"},
    {u"O‘zim uchun bron", u"Бронь для себя"},
    {u"Bron qilish uchun joy topilmadi.", u"Не найдено заведение для бронирования."},
    {u"Bron qilish uchun xona yoki o‘rin qo‘shing.", u"Добавьте комнату или место для бронирования."},
    {u"Jadvalda avval kirish, keyin chiqish sanasini bosing.", u"В календаре нажмите сначала дату прихода, затем дату ухода."},
    {u"Jadvalda avval boshlanish, keyin oxirgi soatni bosing.", u"В календаре нажмите сначала на начальный час, затем на последний."},
    {u"Tanlangan oraliq band.", u"Выбранный интервал занят."},
    {u"Oldingi davr", u"Предыдущий период"},
    {u"Keyingi davr", u"Следующий период"},
    {u"Kirish sanasi", u"Дата прихода"},
    {u"Chiqish sanasi", u"Дата ухода"},
    {u"Jadval sanasi", u"Дата в календаре"},
    {u"Bu xona tanlangan vaqtda band. Boshqa vaqt yoki xona tanlang.", u"Эта комната занята в выбранное время. Выберите другое время или комнату."},
    {u"Kelajakdagi to‘g‘ri sana va vaqtni tanlang", u"Выберите корректные дату и время в будущем"},
    {u"Choyxona broni 12 soatdan oshmasin", u"Бронь в чайхане не может превышать 12 часов"},
    {u"Tanlangan vaqt choyxonaning ish vaqtiga mos emas", u"Выбранное время не совпадает с часами работы чайханы"},
    {u"Dacha 1–30 kechaga bron qilinadi", u"Дачу можно забронировать на 1–30 ночей"},
    {u"O‘yin joyi 1–12 soatga bron qilinadi", u"Игровое место можно забронировать на 1–12 часов"},
    {u"Tanlangan vaqt klubning ish vaqtiga mos emas", u"Выбранное время не совпадает с часами работы клуба"},
    {u"Karta", u"Карта"},
    {u"Joy qidirish", u"Поиск заведения"},
    {u"Barchasini xaritada", u"Все на карте"},
    {u"Koordinatalar kiritilmagan.", u"Координаты не указаны."},
    {u"Tasdiqlash muddati", u"Срок подтверждения"},
    {u"Avtomatik rad etildi", u"Автоматически отклонено"},
    {u"Zaklad hisobga qaytarildi.", u"Залог возвращён на счёт."},
    {u"Joyni tahrirlash", u"Редактировать заведение"},
    {u"O‘rinlar", u"Места"},
    {u"O‘rin", u"Место"},
    {u"O‘rin qo‘shish", u"Добавить место"},
    {u"O‘rinni tahrirlash", u"Редактировать место"},
    {u"O‘rin nomi", u"Название места"},
    {u"O‘rin turi", u"Тип места"},
    {u"Kompyuter", u"Компьютер"},
    {u"Paintbol", u"Пейнтбол"},
    {u"Bir sahifada", u"На странице"},
    {u"Moliya", u"Финансы"},
    {u"Umumiy", u"Общее"},
    {u"Bron to‘lovlari", u"Оплаты броней"},
    {u"Filtrlar", u"Фильтры"},
    {u"Demo hisob-kitoblari", u"Демо-расчёты"},
    {u"Pul harakatlari", u"Движение средств"},
    {u"Tasdiqlangan va yakunlangan bronlar", u"Подтверждённые и завершённые брони"},
    {u"Sof xizmat haqi", u"Чистый сервисный сбор"},
    {u"Ushlangan zaklad", u"Заблокированные залоги"},
    {u"Premium zaklad", u"Премиум-залог"},
    {u"Zaklad qaytarildi", u"Залог возвращён"},
    {u"+998 dan keyingi 9 ta raqamni kiriting.", u"Введите 9 цифр после +998."},
    {u"0 — o‘chiq", u"0 — выключено"},
    {u"0 dan 120 gacha daqiqa kiriting.", u"Введите от 0 до 120 минут."},
    {u"1 ta asosiy va 10 ta qo‘shimcha", u"1 основное и 10 дополнительных"},
    {u"1 ta asosiy va 14 ta qo‘shimcha", u"1 основное и 14 дополнительных"},
    {u"6 xonali kodni kiriting.", u"Введите 6-значный код."},
    {u"9 xonali ID", u"9-значный ID"},
    {u"Administrator bu joy uchun reklama narxini belgilashi kerak.", u"Администратор должен установить цену рекламы для этого заведения."},
    {u"Akkaunt", u"Аккаунт"},
    {u"Akkauntdan chiqasizmi?", u"Выйти из аккаунта?"},
    {u"Akkauntdan chiqish", u"Выйти из аккаунта"},
    {u"Amal bajarilmadi. Qayta urinib ko‘ring.", u"Не удалось выполнить действие. Попробуйте ещё раз."},
    {u"Amalni tasdiqlang", u"Подтвердите действие"},
    {u"Arxivda", u"В архиве"},
    {u"Asosiy rasm", u"Основное фото"},
    {u"Asosiy rasm qilish", u"Сделать основным фото"},
    {u"Avtomatik", u"Автоматически"},
    {u"Avtomatik qulflash (daqiqa)", u"Автоблокировка (минуты)"},
    {u"Barchasi", u"Все"},
    {u"Bekor qilingan", u"Отменено"},
    {u"Bekor qilish", u"Отменить"},
    {u"Belgilanmagan", u"Не указано"},
    {u"Bildirishnomalar", u"Уведомления"},
    {u"Bir kecha narxi", u"Цена за ночь"},
    {u"Birinchi kirish", u"Первый вход"},
    {u"Birlik", u"Единица"},
    {u"Bor", u"Есть"},
    {u"Bosh sahifada 7 kunlik reklama", u"Реклама на главной странице на 7 дней"},
    {u"Boshlanish", u"Начало"},
    {u"Bron holatini o‘zgartirasizmi?", u"Изменить статус брони?"},
    {u"Bron qoidasi bo‘yicha ogohlantirish", u"Предупреждение о правилах бронирования"},
    {u"Bron summasi (so‘m)", u"Сумма брони (сум)"},
    {u"Bron tafsilotlari", u"Подробности брони"},
    {u"Bronlar", u"Брони"},
    {u"Bronlar haqida bildirishnoma", u"Уведомления о бронях"},
    {u"Bronlar ro‘yxati", u"Список броней"},
    {u"Bronlarda yangilik", u"Обновления броней"},
    {u"Bugun", u"Сегодня"},
    {u"Butun dacha", u"Вся дача"},
    {u"Chiqish", u"Выйти"},
    {u"Chop etish", u"Печать"},
    {u"Chorshanba", u"Среда"},
    {u"Choyxona", u"Чайхана"},
    {u"Tuvalik", u"Tuvalik"},
    {u"Yolvora", u"Yolvora"},
    {u"Yolvora · Bronlar hisoboti", u"Yolvora · Отчёт по бронированиям"},
    {u"Choyxonalar", u"Чайханы"},
    {u"Choyxonalarim", u"Мои чайханы"},
    {u"Muassasam", u"Моё заведение"},
    {u"Muassasa formati", u"Формат заведения"},
    {u"Davra uchun", u"Для компаний"},
    {u"Oilaviy", u"Семейный"},
    {u"Davra va oila uchun", u"Для компаний и семей"},
    {u"Oilaviy formatdagi joylar mijozga «Oilaviy» filtrida ko‘rinadi.", u"Заведения в семейном формате видны клиентам в фильтре «Семейный»."},
    {u"Boshqa tashrif turlari", u"Другие виды визитов"},
    {u"Tashrif turlari", u"Виды визитов"},
    {u"Krug bilan", u"Компанией"},
    {u"2–3 kishi", u"2–3 человека"},
    {u"Ikki kishilik", u"Для двоих"},
    {u"Muassasalarim", u"Мои заведения"},
    {u"Yuridik nomi", u"Юридическое название"},
    {u"Xaritadagi joylashuv", u"Расположение на карте"},
    {u"Xaritadan belgilash", u"Отметить на карте"},
    {u"Nuqtani tanlash", u"Выбрать точку"},
    {u"Muassasa joylashgan nuqtani xaritada bosing.", u"Нажмите на карте точку, где находится заведение."},
    {u"Yaqinlashtirish", u"Приблизить"},
    {u"Uzoqlashtirish", u"Отдалить"},
    {u"Muassasa ma’lumotlari saqlandi.", u"Данные заведения сохранены."},
    {u"Choyxonani tahrirlash", u"Редактировать чайхану"},
    {u"Dacha", u"Дача"},
    {u"Dachalar", u"Дачи"},
    {u"Dachalarim", u"Мои дачи"},
    {u"Dam olish · soatdan keyin", u"Выходные · после часа смены тарифа"},
    {u"Dam olish · soatgacha", u"Выходные · до часа смены тарифа"},
    {u"Dashboard", u"Панель управления"},
    {u"Dastur mavzusi", u"Тема приложения"},
    {u"Dastur tili", u"Язык приложения"},
    {u"Davom etish", u"Продолжить"},
    {u"Davr", u"Период"},
    {u"Dushanba", u"Понедельник"},
    {u"Ega hisobiga kirish", u"Вход в аккаунт владельца"},
    {u"Ekran rejimi", u"Режим экрана"},
    {u"eksport", u"экспорт"},
    {u"Eksport", u"Экспорт"},
    {u"Eng ko‘p buyurtma qilingan taomlar", u"Самые заказываемые блюда"},
    {u"Fayl saqlanmadi.", u"Не удалось сохранить файл."},
    {u"Format", u"Формат"},
    {u"Har qatorga bitta qulaylik", u"По одному удобству в строке"},
    {u"Hisob", u"Аккаунт"},
    {u"Hisobga bog‘langan raqam", u"Номер, привязанный к аккаунту"},
    {u"Hisobni qayta yuklash", u"Перезагрузить данные аккаунта"},
    {u"Hisobot va statistika", u"Отчёты и статистика"},
    {u"Holat", u"Статус"},
    {u"Hozircha yozuv topilmadi.", u"Записей пока нет."},
    {u"Ikki bosqichli himoya", u"Двухэтапная защита"},
    {u"Ikki bosqichli himoyani o‘chirish", u"Отключить двухэтапную защиту"},
    {u"Ikki bosqichli himoyani yoqish", u"Включить двухэтапную защиту"},
    {u"Interfeys o‘lchami", u"Масштаб интерфейса"},
    {u"Interfeys o‘lchami (%)", u"Масштаб интерфейса (%)"},
    {u"Ish kuni · soatdan keyin", u"Будни · после часа смены тарифа"},
    {u"Ish kuni · soatgacha", u"Будни · до часа смены тарифа"},
    {u"Ish vaqtini hisobga olish", u"Учитывать часы работы"},
    {u"Ish vaqtlari", u"Часы работы"},
    {u"Ism", u"Имя"},
    {u"Ism va familiya", u"Имя и фамилия"},
    {u"Jami bronlar", u"Всего броней"},
    {u"Joriy lokal parol", u"Текущий локальный пароль"},
    {u"Joriy parol", u"Текущий пароль"},
    {u"Joy", u"Заведение"},
    {u"Joy egasi", u"Владелец заведения"},
    {u"Joy ma’lumotlari yangilandi", u"Данные заведения обновились"},
    {u"Joy ma’lumotlari yangilanganda xabar", u"Уведомление об обновлении данных заведения"},
    {u"Joy nomi", u"Название заведения"},
    {u"Joylar", u"Заведения"},
    {u"Joylarim", u"Мои заведения"},
    {u"Juma", u"Пятница"},
    {u"Kamayish bo‘yicha", u"По убыванию"},
    {u"Kenglik (lat)", u"Широта (lat)"},
    {u"Kenglik va uzunlik koordinatalarini kiriting.", u"Введите координаты: широту и долготу."},
    {u"Kimning tashabbusi?", u"По чьей инициативе?"},
    {u"Kirish", u"Войти"},
    {u"kishi", u"чел."},
    {u"Ko‘rinadi", u"Опубликовано"},
    {u"Krug", u"Компания"},
    {u"Kulrang", u"Серая"},
    {u"Kutilayotgan", u"Ожидают"},
    {u"Kutilmoqda", u"Ожидает"},
    {u"Login", u"Логин"},
    {u"Login va parolni almashtirish", u"Сменить логин и пароль"},
    {u"Lokal parol bilan ochish", u"Открыть локальным паролем"},
    {u"Lokal parolni o‘chirish", u"Удалить локальный пароль"},
    {u"Lokal parolni sozlash", u"Настроить локальный пароль"},
    {u"Manzil", u"Адрес"},
    {u"Mas’ul shaxs telefoni", u"Телефон ответственного лица"},
    {u"Maxsus davr", u"Свой период"},
    {u"Mehmonlar", u"Гости"},
    {u"Mijoz · administrator tekshiradi", u"Клиент · проверит администратор"},
    {u"Mobil raqam", u"Мобильный номер"},
    {u"Narx (so‘m)", u"Цена (сум)"},
    {u"O‘chiq", u"Выключено"},
    {u"O‘chirilgan", u"Выключено"},
    {u"O‘chirish", u"Удалить"},
    {u"O‘sish bo‘yicha", u"По возрастанию"},
    {u"Ochilish", u"Открытие"},
    {u"Ochish", u"Открыть"},
    {u"Orqaga", u"Назад"},
    {u"Oylar", u"Месяцы"},
    {u"Oylar bo‘yicha bronlar", u"Брони по месяцам"},
    {u"Parol", u"Пароль"},
    {u"Parol kamida 10 belgidan iborat bo‘lsin va takroriy parolga mos kelsin.", u"Пароль должен содержать не менее 10 символов и совпадать с повтором."},
    {u"Parol noto‘g‘ri.", u"Неверный пароль."},
    {u"Parol yangilandi. Yangi parol bilan kiring.", u"Пароль обновлён. Войдите с новым паролем."},
    {u"Parollar mos kelmadi.", u"Пароли не совпадают."},
    {u"Parolni takrorlang", u"Повторите пароль"},
    {u"Parolni tiklash", u"Восстановить пароль"},
    {u"Parolni unutdingizmi?", u"Забыли пароль?"},
    {u"Payshanba", u"Четверг"},
    {u"Planshet", u"Планшет"},
    {u"Qidirish", u"Поиск"},
    {u"Qoralama", u"Черновик"},
    {u"Qorong‘i", u"Тёмная"},
    {u"Qulayliklar", u"Удобства"},
    {u"Qulflash", u"Заблокировать"},
    {u"Rad etilgan", u"Отклонено"},
    {u"Rad etish", u"Отклонить"},
    {u"Raqamni almashtirish", u"Сменить номер"},
    {u"Raqamni tasdiqlash", u"Подтвердить номер"},
    {u"Rasm", u"Фото"},
    {u"Rasm tanlash", u"Выбрать фото"},
    {u"Rasmlar", u"Фотографии"},
    {u"Rasmni tekshiring", u"Проверьте фото"},
    {u"Reklama", u"Реклама"},
    {u"Reklama faol", u"Реклама активна"},
    {u"Sana", u"Дата"},
    {u"Sana va vaqt", u"Дата и время"},
    {u"Saqlash", u"Сохранить"},
    {u"Server bilan aloqa uzildi. Qayta urinib ko‘ring.", u"Соединение с сервером потеряно. Попробуйте ещё раз."},
    {u"Seshanba", u"Вторник"},
    {u"Shanba", u"Суббота"},
    {u"Sig‘im", u"Вместимость"},
    {u"Sig‘im va narxni butun raqamda kiriting.", u"Введите вместимость и цену целыми числами."},
    {u"SMS kodi", u"Код из SMS"},
    {u"SMS orqali kod olish", u"Получить код по SMS"},
    {u"so‘m", u"сум"},
    {u"Sozlamalar", u"Настройки"},
    {u"Standart", u"Стандартная"},
    {u"Stol", u"Стол"},
    {u"Summa (so‘m)", u"Сумма (сум)"},
    {u"Tafsilotlarni ko‘rish uchun bronni tanlang.", u"Выберите бронь, чтобы увидеть подробности."},
    {u"Tahrirlash", u"Редактировать"},
    {u"Taom nomi", u"Название блюда"},
    {u"Taom qo‘shish", u"Добавить блюдо"},
    {u"Taomlar", u"Блюда"},
    {u"Taomni tahrirlash", u"Редактировать блюдо"},
    {u"Tapchan", u"Топчан"},
    {u"Tarif almashish soati", u"Час смены тарифа"},
    {u"Tasdiqlangan", u"Подтверждено"},
    {u"Tasdiqlash", u"Подтвердить"},
    {u"Tasdiqlash kodi", u"Код подтверждения"},
    {u"Tasdiqlash usuli", u"Способ подтверждения"},
    {u"Tavsif", u"Описание"},
    {u"Telefon", u"Телефон"},
    {u"Telegram botda Start va kontaktni ulashish tugmalarini bosing. So‘ng bu oynada tasdiqni tekshiring.", u"В Telegram-боте нажмите кнопки Start и «Поделиться контактом». Затем проверьте подтверждение в этом окне."},
    {u"Telegram botni ochish", u"Открыть Telegram-бот"},
    {u"Telegram kodi", u"Код из Telegram"},
    {u"Telegramdan kod olish", u"Получить код в Telegram"},
    {u"Terassa", u"Терраса"},
    {u"Toshkent vaqti. Bir xil ochilish va yopilish vaqti 24 soatni bildiradi.", u"Время по Ташкенту. Одинаковое время открытия и закрытия означает работу 24 часа."},
    {u"Tugash", u"Окончание"},
    {u"Urinishlar ko‘paydi. Biroz kuting.", u"Слишком много попыток. Подождите немного."},
    {u"Uzunlik (lon)", u"Долгота (lon)"},
    {u"Xona", u"Комната"},
    {u"Xona nomi", u"Название комнаты"},
    {u"Xona qo‘shish", u"Добавить комнату"},
    {u"Xona turi", u"Тип комнаты"},
    {u"Xonalar", u"Комнаты"},
    {u"Xonani tahrirlash", u"Редактировать комнату"},
    {u"Yakshanba", u"Воскресенье"},
    {u"Yakunlangan", u"Завершено"},
    {u"Yakunlash", u"Завершить"},
    {u"Yangi bronlar cheklangan", u"Новые бронирования ограничены"},
    {u"Yangi lokal parol", u"Новый локальный пароль"},
    {u"Yangi parol", u"Новый пароль"},
    {u"Yangi parol (ixtiyoriy)", u"Новый пароль (необязательно)"},
    {u"Yangi raqam", u"Новый номер"},
    {u"Yangi raqam hali tasdiqlanmadi.", u"Новый номер ещё не подтверждён."},
    {u"Yangi sana", u"Новая дата"},
    {u"Yangi va bekor qilingan bronlar haqida Telegram xabari", u"Сообщения в Telegram о новых и отменённых бронях"},
    {u"Yangi vaqt (Toshkent)", u"Новое время (Ташкент)"},
    {u"Yangilash", u"Обновить"},
    {u"Yopilish", u"Закрытие"},
    {u"Yopish", u"Закрыть"},
    {u"Yoqilgan", u"Включено"},
};
// clang-format on

QString staticText(QStringView text) {
    // The QString borrows the characters instead of copying them, so it is valid only while the
    // memory behind the view exists. String literals meet this because they live until the program
    // ends; a view of a temporary or a local buffer would leave a dangling key in a hash.
    return QString::fromRawData(text.data(), text.size());
}

// Built once, on the first Russian lookup, and only read afterwards.
const QHash<QString, QString>& russianDictionary() {
    // A static inside a function is built by the first caller while other threads wait. It is
    // therefore also ready when an OwnerRussianTexts is constructed during static initialisation,
    // since the constructor reaches this function through add().
    static const QHash<QString, QString> dictionary = [] {
        QHash<QString, QString> built;
        // One slot per row, so the hash does not grow and rehash while it is filled.
        built.reserve(std::size(russianPhrases));
        for (const OwnerPhrase& phrase : russianPhrases) {
            // insert() replaces the value of a key that is already there: if an Uzbek text stood
            // in the table twice, the later row would win. OwnerRussianTexts::add keeps the
            // earlier row instead.
            built.insert(staticText(phrase.uzbek), staticText(phrase.russian));
        }
        return built;
    }();
    // Callers keep pointers to values inside this hash, which holds only because nothing changes
    // it once it is built.
    return dictionary;
}

// The spaces belong to the separator: a text is split at a middle dot only where a space stands on
// both sides of it. The view is three characters long, and russian() skips that many to reach the
// next piece.
constexpr QStringView pieceSeparator = u" · ";

// The Russian of `text` from the dictionary, then from `more`; null when none.
const QString* russianEntry(const QString& text, const OwnerRussianTexts& more) {
    // The built-in dictionary is asked first, so an added table can supply missing texts but
    // cannot override a built-in one.
    const QHash<QString, QString>& dictionary = russianDictionary();
    const auto entry = dictionary.constFind(text);
    // The pointer leads into one of the two hashes. One from `more` can become invalid when a
    // table is added later, so the caller should copy the value at once, as russian() does.
    return entry != dictionary.constEnd() ? &entry.value() : more.find(text);
}

// Translates the text as a whole if it can, otherwise piece by piece between the separators. For
// example, "Bronlar · Xonalar" has no entry of its own and becomes "Брони · Комнаты".
QString russian(const QString& text, const OwnerRussianTexts& more) {
    // The whole text has to come first because some entries contain the separator themselves. "Dam
    // olish · soatgacha" is one such entry; split up, neither of its halves would be found in the
    // built-in dictionary.
    if (const QString* whole = russianEntry(text, more)) {
        return *whole;
    }
    // Without a separator there is nothing smaller to look up, so an unknown text is returned in
    // Uzbek rather than as an empty string or an error.
    qsizetype separator = text.indexOf(pieceSeparator);
    if (separator < 0) {
        return text;
    }
    QString out;
    // This is only an estimate of the room needed, made because Russian wordings are often longer;
    // a longer result still fits, at the price of another allocation.
    out.reserve(text.size() * 2);
    qsizetype from = 0;
    while (true) {
        // When no separator is left, the length -1 makes mid() take everything up to the end. A
        // text that ends in a separator gives an empty last piece here, and the separator before
        // it is still kept in the result.
        const QString piece = text.mid(from, separator < 0 ? -1 : separator - from);
        const QString* entry = russianEntry(piece, more);
        // A piece without an entry, such as a name or a number joined into the text, passes
        // through unchanged while the pieces around it are translated. Pieces are looked up
        // singly, so an entry that contains the separator is not recognised inside a longer text.
        out += entry == nullptr ? piece : *entry;
        // The test stands after the piece has been added, so that the last piece, which no
        // separator follows, is not lost.
        if (separator < 0) {
            break;
        }
        out += pieceSeparator;
        from = separator + pieceSeparator.size();
        separator = text.indexOf(pieceSeparator, from);
    }
    return out;
}

// --- Uzbek Cyrillic ---------------------------------------------------------

constexpr char16_t turnedComma = u'‘'; // the ‘ of o‘ and g‘ (U+2018)
// The two signs look alike but do different work. The turned comma changes the letter before it
// and counts as a word character; the apostrophe is a sign of its own and belongs to a word only
// between two letters, which wordEnd() checks.
constexpr char16_t apostrophe = u'’';  // the sign of "ma’lumot" (U+2019)

// Only the 26 basic letters count. Accented Latin letters, Cyrillic and digits end a word and are
// later copied as they are, and the range also guarantees a valid index into the letters table.
constexpr bool isLatinLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The turned comma is included so that o‘ and g‘ are not cut in two: "So‘nggi" has to reach
// transliterateWord() as one word.
constexpr bool isLatinWordChar(char16_t c) {
    return isLatinLetter(c) || c == turnedComma;
}

// Signs such as ‘ and ’ are never upper case, so the case of a unit has to be read from its first
// letter.
constexpr bool isUpperLatin(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// In this range a lower-case letter lies 32 places after its capital: Q is 81 and q is 113.
// Everything else comes back unchanged, so the signs ‘ and ’ can be passed through here too.
constexpr char16_t lowerLatin(char16_t c) {
    return isUpperLatin(c) ? char16_t(c + 32) : c;
}

// The Cyrillic text of one unit, in both cases; at most two letters.
struct Cyrillic {
    // Places left out of an initialiser are zero. A zero second place means the unit has one
    // letter, and a zero first place means it has none at all, as for c and w.
    char16_t lower[2];
    char16_t upper[2];
};

// The single letters a … z; c and w have no letter of their own.
constexpr Cyrillic letters[26] = {
    {{u'а'}, {u'А'}}, {{u'б'}, {u'Б'}}, {{}, {}},         {{u'д'}, {u'Д'}}, {{u'е'}, {u'Е'}},
    {{u'ф'}, {u'Ф'}}, {{u'г'}, {u'Г'}}, {{u'ҳ'}, {u'Ҳ'}}, {{u'и'}, {u'И'}}, {{u'ж'}, {u'Ж'}},
    {{u'к'}, {u'К'}}, {{u'л'}, {u'Л'}}, {{u'м'}, {u'М'}}, {{u'н'}, {u'Н'}}, {{u'о'}, {u'О'}},
    {{u'п'}, {u'П'}}, {{u'қ'}, {u'Қ'}}, {{u'р'}, {u'Р'}}, {{u'с'}, {u'С'}}, {{u'т'}, {u'Т'}},
    {{u'у'}, {u'У'}}, {{u'в'}, {u'В'}}, {{}, {}},         {{u'х'}, {u'Х'}}, {{u'й'}, {u'Й'}},
    {{u'з'}, {u'З'}},
};
// Stands for an apostrophe, and for a turned comma that is not part of o‘ or g‘: "ma’lumot"
// becomes "маълумот".
constexpr Cyrillic hardSign = {{u'ъ'}, {u'Ъ'}};
// Used for an e at the start of a word, while the letters table gives the е for every other
// position: "Ega" becomes "Эга", but "Bekor" becomes "Бекор".
constexpr Cyrillic initialE = {{u'э'}, {u'Э'}};

// The two-letter unit starting with the lower-case pair (a, b), if any.
const Cyrillic* twoLetterUnit(char16_t a, char16_t b) {
    // The units are static because the function returns pointers to them, which must outlive the
    // call.
    static constexpr Cyrillic oTurned = {{u'ў'}, {u'Ў'}};
    static constexpr Cyrillic gTurned = {{u'ғ'}, {u'Ғ'}};
    static constexpr Cyrillic sh = {{u'ш'}, {u'Ш'}};
    static constexpr Cyrillic ch = {{u'ч'}, {u'Ч'}};
    static constexpr Cyrillic ya = {{u'я'}, {u'Я'}};
    static constexpr Cyrillic yu = {{u'ю'}, {u'Ю'}};
    static constexpr Cyrillic yo = {{u'ё'}, {u'Ё'}};
    static constexpr Cyrillic ye = {{u'е'}, {u'Е'}};
    // The only unit that yields two letters. For the sound alone n and g could be converted one by
    // one with the same result, but as a pair they both take the case of the n.
    static constexpr Cyrillic ng = {{u'н', u'г'}, {u'Н', u'Г'}};
    // Both arguments must already be lower case, since the cases list no capitals. The turned
    // comma has no case and is compared as it stands.
    switch (a) {
    case u'o':
        return b == turnedComma ? &oTurned : nullptr;
    case u'g':
        return b == turnedComma ? &gTurned : nullptr;
    case u's':
        return b == u'h' ? &sh : nullptr;
    case u'c':
        return b == u'h' ? &ch : nullptr;
    case u'n':
        return b == u'g' ? &ng : nullptr;
    // These four pairs give one Cyrillic letter each, and the test at the start of a word does not
    // apply to them: "Yechilgan" begins with the pair ye and becomes "Ечилган", not a word with й
    // or э in front. Before any other letter y is converted alone, as in "keyingi", which becomes
    // "кейинги".
    case u'y':
        switch (b) {
        case u'a':
            return &ya;
        case u'u':
            return &yu;
        case u'o':
            return &yo;
        case u'e':
            return &ye;
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// The unit must have a first letter: it is written without a test, so transliterateWord() checks
// the empty entries of c and w before it calls this.
void append(QString& out, const Cyrillic& unit, bool upper) {
    // One flag decides the case of the whole unit, so "Sh" and "SH" both give "Ш", and a capital N
    // at the start of ng makes both Cyrillic letters capital.
    const char16_t* chars = upper ? unit.upper : unit.lower;
    out += QChar(chars[0]);
    // Zero marks an unused place; writing it would put a null character into the text.
    if (chars[1] != 0) {
        out += QChar(chars[1]);
    }
}

// Words that read the same in both scripts: names and abbreviations.
bool keptUnchanged(QStringView word) {
    // The entries must be written in lower case, because only the letters of the word are lowered
    // for the comparison. A new entry with a capital in it would never match.
    static constexpr QStringView kept[] = {u"sadorik",     u"tuvalik", u"zemaron", u"sms",  u"telegram",
                                           u"id",          u"csv",     u"xlsx",    u"pdf",  u"lat",
                                           u"lon",         u"mb",      u"ical",    u"http", u"https",
                                           u"playstation"};
    for (QStringView candidate : kept) {
        // Only whole words are kept. "Telegram" stays Latin, but "Telegramdan" is longer than the
        // entry and is transliterated to "Телеграмдан". The equal length also makes it valid to
        // index both views with the same i below.
        if (candidate.size() != word.size()) {
            continue;
        }
        bool same = true;
        for (qsizetype i = 0; same && i < word.size(); ++i) {
            // The case of the word is ignored, so "iCal", "ICAL" and "ical" are all kept, each in
            // the spelling it came with.
            same = lowerLatin(word[i].unicode()) == candidate[i].unicode();
        }
        if (same) {
            return true;
        }
    }
    return false;
}

// Whether a two-letter unit o‘ or g‘ starts at `at`.
bool turnedUnitAt(QStringView word, qsizetype at) {
    // The length is tested before the sign is read, so the last letter of a word, or a position
    // past its end, gives false without reading outside the view.
    if (at + 1 >= word.size() || word[at + 1].unicode() != turnedComma) {
        return false;
    }
    // A turned comma after another letter does not form a unit, and transliterateWord() then
    // writes it as a hard sign.
    const char16_t letter = lowerLatin(word[at].unicode());
    return letter == u'o' || letter == u'g';
}

// Appends the Cyrillic form of one Latin word (a run of a–z, A–Z and ‘, with
// ’ between two of its letters).
void transliterateWord(QStringView word, QString& out) {
    // This word is translated rather than transliterated, since its letters would give "Дашбоард".
    // The comparison is exact: "dashboard" in lower case does go letter by letter.
    if (word == u"Dashboard") {
        out += u"Бошқарув панели";
        return;
    }
    // This has to come before the loop, as otherwise "SMS" would become "СМС".
    if (keptUnchanged(word)) {
        out += word;
        return;
    }
    // The step depends on what was read: two characters for a pair, one for anything else.
    // "So‘nggi" is taken as s, o‘, ng, g, i and becomes "Сўнгги".
    for (qsizetype i = 0; i < word.size();) {
        const char16_t first = word[i].unicode();
        // Read from the original character, because the lookups below work on lowered letters and
        // no longer show the case.
        const bool upper = isUpperLatin(first);
        // A pair is a unit unless its second letter starts o‘ or g‘: "yo‘q"
        // reads y + o‘ + q, "Qorong‘i" reads … n + g‘ + i.
        if (i + 1 < word.size() && !turnedUnitAt(word, i + 1)) {
            // Pairs are tried before single letters; the other way round "sh" would come out as
            // "сҳ". An apostrophe between the two letters keeps them apart, so s’h does give с, ъ
            // and ҳ.
            if (const Cyrillic* unit =
                    twoLetterUnit(lowerLatin(first), lowerLatin(word[i + 1].unicode()))) {
                append(out, *unit, upper);
                // Both characters are used up, and `continue` skips the single-letter step, which
                // would write the second one again.
                i += 2;
                continue;
            }
        }
        const char16_t lower = lowerLatin(first);
        // This test precedes the letters table, which would give е. It looks at the position in
        // the word, so an e after an apostrophe inside a word is still written е.
        if (i == 0 && lower == u'e') {
            append(out, initialE, upper);
        } else if (lower == turnedComma || lower == apostrophe) {
            // The sign in the source carries no case from which to choose, so the lower form is
            // written whatever letters surround it.
            append(out, hardSign, false);
        } else if (isLatinLetter(lower) && letters[lower - u'a'].lower[0] != 0) {
            // The order of the conditions matters: the letter test keeps the index within 0 to 25,
            // and only then is the entry read. For q the index is 16, which gives қ.
            append(out, letters[lower - u'a'], upper);
        } else {
            // Reached by a c that no h follows and by w, which have no Cyrillic entry. They stay
            // Latin so that no character of the word is dropped.
            out += QChar(first);
        }
        ++i;
    }
}

// The end of the Latin word that starts at `start`: a run of word characters,
// joined across an apostrophe ’ that stands between two Latin letters.
qsizetype wordEnd(const QChar* data, qsizetype size, qsizetype start) {
    // `start` must be the position of a word character. The first pass then moves `end` forward,
    // so the look at data[end - 1] further down never goes before the start of the word, and the
    // result is always greater than `start`.
    qsizetype end = start;
    while (end < size) {
        const char16_t c = data[end].unicode();
        if (isLatinWordChar(c)) {
            ++end;
        } else if (c == apostrophe && end + 1 < size && isLatinLetter(data[end - 1].unicode()) &&
                   isLatinLetter(data[end + 1].unicode())) {
            // In "ma’lumot" the sign stands between a and l, so the word goes on. One that closes
            // a quotation or ends the text has no letter after it; it stays outside the word and
            // is copied unchanged instead of turning into ъ.
            ++end;
        } else {
            break;
        }
    }
    return end;
}

// Alternates between Latin words, which are converted, and the text between them, which is copied.
// In "18 MB gacha" the digits and spaces are copied, "MB" is a kept word and "gacha" becomes
// "гача".
QString uzbekCyrillic(const QString& text) {
    const QChar* const data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size && !isLatinWordChar(data[start].unicode())) {
        ++start;
    }
    // An empty text, or one made up of digits, punctuation or Cyrillic alone, is returned without
    // building a new string. Because of this, text that is already Cyrillic can be passed in again
    // without change.
    if (start == size) {
        return text;
    }
    QString out;
    // Letters and pairs never become longer than they were; the one word that grows is
    // "Dashboard", from 9 characters to 15. On its own it gets 9 + 2 + 16 = 27 places, so the
    // fixed part covers even a very short text.
    out.reserve(size + size / 4 + 16);
    // What stands before the first word, such as "+998 " in "+998 dan", is copied here, because
    // the loop below copies only what follows a word.
    out.append(data, start);
    // At the top of each pass `start` is either at a word character, as wordEnd() requires, or at
    // the end of the text. Every pass uses up at least one character, so the loop ends.
    while (start < size) {
        const qsizetype end = wordEnd(data, size, start);
        transliterateWord(QStringView(data + start, end - start), out);
        qsizetype next = end;
        while (next < size && !isLatinWordChar(data[next].unicode())) {
            ++next;
        }
        // Spaces, digits, punctuation and line breaks keep their exact form. An apostrophe that
        // wordEnd() left out of the word is copied here as well.
        out.append(data + end, next - end);
        start = next;
    }
    return out;
}

} // namespace

// Makes a stored setting usable: a code from the list is returned as it is, and anything else,
// such as an empty or outdated value, is replaced by a default. The comparison is exact, so a code
// in different capitals counts as unknown.
QString ownerLanguageCode(const QString& stored) {
    for (const OwnerLanguage& language : ownerLanguages) {
        if (language.code == stored) {
            return stored;
        }
    }
    // The first entry of ownerLanguages is the default, so reordering that list changes the
    // language of everyone whose stored code is not recognised. The list must not be empty.
    return ownerLanguages[0].code.toString();
}

// The core texts go in before any other table. As add() keeps the first translation of a text, a
// table added later cannot replace a core one.
OwnerRussianTexts::OwnerRussianTexts() {
    add(coreRussianTexts());
}

// Merges a table into the lookup hash. The characters are not copied, so the table must outlive
// this object and every string taken from it; a constant array of literals does.
void OwnerRussianTexts::add(std::span<const OwnerPhrase> table) {
    // A table is recognised by its address and length, not by its contents, so adding the same
    // array again costs no second pass. An equal table at another address goes through the loop
    // below, where the tests for known keys leave the hash as it was.
    for (const std::span<const OwnerPhrase>& held : std::as_const(m_tables)) {
        if (held.data() == table.data() && held.size() == table.size()) {
            return;
        }
    }
    m_tables.append(table);
    const QHash<QString, QString>& dictionary = russianDictionary();
    // Room for the case that every row is new; rows skipped below merely leave some of it unused.
    // The cast is needed because a span counts in an unsigned type and Qt in a signed one.
    m_texts.reserve(m_texts.size() + qsizetype(table.size()));
    for (const OwnerPhrase& phrase : table) {
        const QString uzbek = staticText(phrase.uzbek);
        // A text the built-in dictionary knows would never be read from here, as russianEntry()
        // asks the dictionary first, so it is not stored. The second test lets the first
        // translation win, both between tables and between rows of one table.
        if (!dictionary.contains(uzbek) && !m_texts.contains(uzbek)) {
            m_texts.insert(uzbek, staticText(phrase.russian));
        }
    }
}

// Answers only from the added tables, not from the built-in dictionary, so null does not mean that
// the text has no Russian at all. The pointer is meant for immediate use: a later add() may move
// the entries.
const QString* OwnerRussianTexts::find(const QString& text) const {
    const auto entry = m_texts.constFind(text);
    return entry != m_texts.constEnd() ? &entry.value() : nullptr;
}

// `more` matters for Russian alone, since the Cyrillic form is computed from the spelling. The
// codes must match exactly, as ownerLanguageCode() also demands.
QString ownerTranslate(const QString& text, const QString& languageCode,
                       const OwnerRussianTexts& more) {
    if (languageCode == u"ru") {
        return russian(text, more);
    }
    if (languageCode == u"uz-Cyrl") {
        return uzbekCyrillic(text);
    }
    // The source texts are already Uzbek Latin, so that language needs no work. An unknown code
    // ends here too and shows the source text.
    return text;
}

// For callers that have no OwnerMobile at hand. It knows the built-in and core texts only; tables
// given to OwnerMobile::addRussianTexts are not seen here, so their texts stay Uzbek in Russian.
QString ownerTranslate(const QString& text, const QString& languageCode) {
    // Built once and only read afterwards.
    static const OwnerRussianTexts coreTexts;
    return ownerTranslate(text, languageCode, coreTexts);
}

// Gives the built-in table alone, in its written order and without the core or added texts. The
// span stays valid for the whole run because the array is a constant of the program.
std::span<const OwnerPhrase> ownerRussianPhrases() {
    return russianPhrases;
}

// Translates afresh at each call with the language in force at that moment, so a string obtained
// before a language change keeps its old wording until it is asked for again.
QString OwnerMobile::t(const QString& text) const {
    return ownerTranslate(text, language(), m_russianTexts);
}

// Nothing is announced here: t() finds the new texts from its next call on, so a table should be
// added before the screens that need it ask for their texts. Adding the same table twice has no
// effect.
void OwnerMobile::addRussianTexts(std::span<const OwnerPhrase> table) {
    m_russianTexts.add(table);
}
