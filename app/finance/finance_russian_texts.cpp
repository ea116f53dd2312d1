/*
 * Holds fixed Uzbek and Russian text pairs in a constant table and hands them out through one
 * function as a read-only view.
 */
#include "finance/finance_russian_texts.h"

namespace {

// clang-format off
constexpr OwnerPhrase texts[] = {
    {u"Dam olish maskani", u"База отдыха"},
    {u"Xizmat haqi", u"Сервисный сбор"},
    {u"Jami", u"Итого"},
    {u"Xizmat haqi qaytarildi", u"Сервисный сбор возвращён"},
    {u"Zaklad ushlandi", u"Залог заблокирован"},
    {u"Zaklad joy egasiga qoldi", u"Залог остался у владельца"},
    {u"Zaklad hisobga o‘tkazildi", u"Залог зачислен на счёт"},
    {u"Premium zaklad zaxiraga qaytdi", u"Премиум-залог возвращён в резерв"},
    {u"Qayta yuklash", u"Загрузить снова"},
    {u"kecha", u"ночь"},
    {u"soat", u"час"},
    {u"xona", u"комната"},
};
// clang-format on

} // namespace

// The span points into static storage and takes its length from the array, so a new pair needs no
// other change here.
std::span<const OwnerPhrase> financeRussianTexts() {
    return texts;
}
