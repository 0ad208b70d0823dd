#pragma once

namespace qx {

struct RunContext;

// The phases of the migration, each one step of the run, in the order the run calls them.
void UsersAndRights(RunContext& run);
void Classifiers(RunContext& run);
void CompaniesAndCustomFields(RunContext& run);
void ContactsAndEvents(RunContext& run);
void DealsAndReferences(RunContext& run);
void ProductsAndSales(RunContext& run);
void StagesAndTemplates(RunContext& run);
void PaymentsRatesAndDocuments(RunContext& run);
void MaterialsAndMailings(RunContext& run);
void ClientListsAndLinks(RunContext& run);
void SettingsCurrenciesAndFinalMark(RunContext& run);

}  // namespace qx
