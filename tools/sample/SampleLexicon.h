#pragma once
#include <string>
#include <vector>

namespace qx::sample {

// Words the sample builds its business texts from, as Windows-1251 bytes.
struct SampleLexicon {
    SampleLexicon();

    std::vector<std::string> companyForms;  // ООО, ЗАО, ...
    std::vector<std::string> companyWords;  // Альфа, Вектор, ...
    std::vector<std::string> companyDomains;  // latin twins of companyWords, for mail and web
    std::vector<std::string> surnames;      // male forms ending in -ов/-ев
    std::vector<std::string> surnamesLatin;
    std::vector<std::string> maleNames, femaleNames;
    std::vector<std::string> malePatronymics, femalePatronymics;
    std::vector<std::string> titles, departments, streets;
    std::vector<std::string> eventNotes;
    std::vector<std::string> dealVerbs, dealObjects;
    std::vector<std::string> mailSubjects;
    std::vector<std::string> paymentNotes;
    std::string forWord;      // " для "
    std::string officeWord;   // "оф."
    std::string houseWord;    // "д."
    std::string contractWord; // "Договор №"
    std::string docsFolder;   // "C:\Документы\Клиенты\"
};

const SampleLexicon& Lexicon();

}  // namespace qx::sample
