#include "plan/ConversionPhases.h"

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "source_prep/SourceCleanup.h"

namespace qx {

const std::vector<Phase>& ConversionPhases() {
    // The clean-up repairs the old tables in place and copies none of them.
    static const std::vector<Phase> phases = {
        {ToCp1251("Чистка старой базы"), SourceCleanup, {}},
        {ToCp1251("Пользователи и права"), UsersAndRights, {"otdel", "users", "prava"}},
        {ToCp1251("Справочники"), Classifiers,
         {"reklama", "reklama2", "country", "region", "segmentt", "segmentt2", "persp"}},
        {ToCp1251("Компании и дополнительные поля"), CompaniesAndCustomFields, {"customfields", "customer"}},
        {ToCp1251("Контактные лица и события"), ContactsAndEvents, {"contacts", "histtype", "history"}},
        {ToCp1251("Сделки и их справочники"), DealsAndReferences,
         {"prichina", "prichina2", "otkaz", "sdelkatype", "dog", "sdelka"}},
        {ToCp1251("Товары и продажи"), ProductsAndSales, {"grtovar", "tovar", "sales"}},
        {ToCp1251("Этапы и шаблоны этапов"), StagesAndTemplates, {"etap", "etaps"}},
        {ToCp1251("Платежи, курсы и документы"), PaymentsRatesAndDocuments, {"oplata"}},
        {ToCp1251("Материалы и рассылки"), MaterialsAndMailings, {"gritem", "item", "itempath", "orders", "items"}},
        {ToCp1251("Списки клиентов и связи"), ClientListsAndLinks, {"grklient", "gr_kl", "locgrkl", "loc_kl"}},
        {ToCp1251("Настройки, валюты и отметка о завершении"), SettingsCurrenciesAndFinalMark, {}},
    };
    return phases;
}

}  // namespace qx
