#include "plan/ConversionPhases.h"

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "source_prep/SourceCleanup.h"

namespace qx {

const std::vector<Phase>& ConversionPhases() {
    // Each phase names every old table it reads (tests/plan/ConversionPhases_test.cpp checks this against
    // the engine's own counts). First the tables whose rows it copies: their rows pass through the
    // program, so, counted once at the start, they weigh the phase's share of the progress bar, which
    // moves as the rows are copied. Then the tables it reads only inside the server's statements, in
    // joins or in repairs: far quicker per row, they weigh nothing beyond the share every phase has.
    // The clean-up reads almost every table that way, copies none, and so weighs only that share.
    static const std::vector<Phase> phases = {
        {ToCp1251("Чистка старой базы"), SourceCleanup, {},
         {"contacts", "country", "customer", "dog", "etap", "etaps", "gr_kl", "grklient", "history", "histtype",
          "item", "items", "loc_kl", "locgrkl", "oplata", "orders", "otkaz", "persp", "prava", "prichina",
          "prichina2", "region", "reklama", "reklama2", "sales", "sdelka", "sdelkatype", "segmentt", "segmentt2",
          "tovar", "users"}},
        {ToCp1251("Пользователи и права"), UsersAndRights, {"otdel", "users", "prava"}},
        {ToCp1251("Справочники"), Classifiers,
         {"reklama", "reklama2", "country", "region", "segmentt", "segmentt2", "persp"}},
        {ToCp1251("Компании и дополнительные поля"), CompaniesAndCustomFields, {"customfields", "customer"}},
        {ToCp1251("Контактные лица и события"), ContactsAndEvents, {"contacts", "histtype", "history"}, {"customer"}},
        {ToCp1251("Сделки и их справочники"), DealsAndReferences,
         {"prichina", "prichina2", "otkaz", "sdelkatype", "dog", "sdelka"}, {"etap", "etaps"}},
        {ToCp1251("Товары и продажи"), ProductsAndSales, {"grtovar", "tovar", "sales"}},
        {ToCp1251("Этапы и шаблоны этапов"), StagesAndTemplates, {"etap", "etaps"}, {"sdelka"}},
        {ToCp1251("Платежи, курсы и документы"), PaymentsRatesAndDocuments, {"oplata", "sdelka", "sales"}},
        {ToCp1251("Материалы и рассылки"), MaterialsAndMailings, {"gritem", "item", "itempath", "orders", "items"}},
        {ToCp1251("Списки клиентов и связи"), ClientListsAndLinks, {"grklient", "gr_kl", "locgrkl", "loc_kl"}},
        {ToCp1251("Настройки, валюты и отметка о завершении"), SettingsCurrenciesAndFinalMark, {"ver"}},
    };
    return phases;
}

}  // namespace qx
