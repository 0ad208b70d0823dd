/*
 * Fills an empty edition 1.9 database with made-up companies, deals, payments and mailings, mixed
 * with deliberate defects (dangling keys, missing names, duplicates) for a converter to deal with.
 * FillSampleSource opens the connection and runs SampleSource, which adds two columns, loads the
 * tables through one BulkLoad, sets the key generators and returns the row counts. Sizes turns the
 * scale into row counts, and random references are drawn from those counts instead of being read
 * back. Ordinary values come from one random stream, while most defects sit at fixed remainders of
 * the row number, so they turn up even at scale 1. The order of draws shapes the data: a draw
 * added or moved changes what follows it.
 */
#include "tools/sample/SampleGenerator.h"

#include <cmath>
#include <fmt/format.h>
#include <optional>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "tools/sample/SampleLexicon.h"
#include "tools/sample/SampleRandom.h"
#include "tools/sample/TableWriter.h"

namespace qx {
namespace {

using sample::BulkLoad;
using sample::SampleRandom;
using sample::TableWriter;

// How many rows each table gets at one scale.
struct Sizes {
    // Most tables grow in step with the scale. Users and lists grow slowly by integer division on
    // top of a minimum: scale 1 gives 6 users, 3 shared and 3 personal lists, scale 25 gives 8, 4
    // and 5. The minimum of 6 users matters, as UsersAndRights gives keys 0, 2, 3 and the last one
    // special roles.
    explicit Sizes(int s)
        : users(6 + s / 10),
          customers(12 * s),
          contacts(18 * s),
          events(250 * s),
          deals(10 * s),
          contracts(4 * s),
          stages(20 * s),
          sales(15 * s),
          payments(20 * s),
          mailings(10 * s),
          mailItems(20 * s),
          sharedLists(3 + s / 20),
          sharedMembers(8 * s),
          personalLists(3 + s / 10),
          personalMembers(8 * s) {}
    // Keys run from 1 to these counts, except for users, whose keys run from 0 to users - 1. That
    // lets other tables draw valid references, and lets count plus an offset stand for a key that
    // is missing.
    int users, customers, contacts, events, deals, contracts, stages, sales, payments, mailings, mailItems;
    int sharedLists, sharedMembers, personalLists, personalMembers;

    // keys that no row has, for dangling references
    int MissingUser() const { return users + 50; }
};

// A classifier row: key, parent key (or none), name (UTF-8, or none for a missing name).
struct RefRow {
    int key;
    // Must be set in each row of a table that has a parent column, because WriteRefTable reads it
    // unchecked there. In a table without one it is ignored.
    std::optional<int> parent;
    const char* name;
};

// Works as a marker because no key in the sample is negative.
constexpr int kNull = -1;  // a reference column left NULL
// Also the length of kProducts and the bound for the price lookup in Sales, so a new product means
// changing this number too.
constexpr int kProductCount = 21;   // tovar keys 1..21; 21 sits in a missing group
constexpr int kMaterialCount = 11;  // item keys 1..11; 11 sits in a missing group

// A single byte, ready to be joined to text that is already in Windows-1251; it must not go
// through ToCp1251. Keeping it as a separate constant also stops the hex escape from swallowing a
// following letter such as "A".
const char kGuillemetOpen[] = "\xAB";  // « in Windows-1251
const char kGuillemetClose[] = "\xBB";

// Right codes of edition 1.9 that users held, and one that no edition knows.
const int kRightCodes[] = {1000, 1001, 1002, 1003, 1004, 1006, 1008, 1011, 1013, 1016, 1020, 1022, 1026,
                           1029, 1032, 1033, 1034, 1038, 1042, 1043, 1044, 1045, 1046, 1050, 1053, 1054};
constexpr int kUnknownRightCode = 999;

// Good for one run. Strings from lex_ are used as they stand, while the Russian literals of this
// source are UTF-8 and pass through ToCp1251 on their way into a row.
class SampleSource {
public:
    SampleSource(Connection& db, const SampleOptions& options)
        : db_(db), rng_(options.seed), size_(options.scale), lex_(sample::Lexicon()) {}

    // The steps depend on each other: the check for an empty database comes before any change, the
    // custom columns must exist before customer rows name them, and the generators need the
    // finished tables.
    std::map<std::string, int64_t> Fill() {
        RequireEmpty();
        AddCustomFields();
        // Begun after AddCustomFields has committed its columns. The object lives in this
        // function, so load_ is good only between here and the reset below; the table methods must
        // not be called outside that stretch.
        BulkLoad load(db_);
        load_ = &load;
        Settings();
        UsersAndRights();
        Classifiers();
        Customers();
        Contacts();
        Events();
        DealReferences();
        Contracts();
        Deals();
        Stages();
        Products();
        Sales();
        Payments();
        Materials();
        Mailings();
        ClientLists();
        // Runs before Finish, inside the load's own transaction, where the newly written rows can
        // already be read.
        SetGenerators(load);
        load.Finish();
        load_ = nullptr;
        return counts_;
    }

private:
    // ---------- helpers ----------

    void Done(const TableWriter& w) { counts_[w.Table()] = w.Rows(); }

    void RequireEmpty() {
        Transaction tr(db_);
        tr.Start();
        Statement st(db_, tr);
        // rdb$database holds a single row, so the three counts come back as one sum. Zero means
        // that all three tables are empty; the other tables are not looked at.
        st.Run("select (select count(*) from ver) + (select count(*) from users) + (select count(*) from customer) "
               "from rdb$database");
        if (st.Column(0).AsInteger() != 0) throw Error("The old database already holds data; the sample fills an empty one");
        st.Close();
        tr.Commit();
    }

    // Two user-defined company fields: columns of customer and their CUSTOMFIELDS rows.
    void AddCustomFields() {
        // Each ALTER TABLE gets its own transaction: Firebird completes such a change at commit,
        // and the bulk load needs both columns. The names and sizes must agree with the
        // customfields rows in Settings and the column list in Customers.
        Transaction tr(db_);
        Statement st(db_, tr);
        for (const char* ddl : {"ALTER TABLE customer ADD INN VARCHAR(12)", "ALTER TABLE customer ADD DIRECTOR VARCHAR(60)"}) {
            tr.Start();
            st.Run(ddl);
            tr.Commit();
        }
    }

    // Writes a small fixed table. An empty parentColumn means that the table has none, and a null
    // name in a row becomes NULL. Nothing is drawn at random here, so editing these rows does not
    // shift the random stream.
    void WriteRefTable(const std::string& table, const std::string& keyColumn, const std::string& parentColumn,
                       const std::string& nameColumn, std::initializer_list<RefRow> rows) {
        std::vector<std::string> columns{keyColumn, nameColumn};
        if (!parentColumn.empty()) columns.push_back(parentColumn);
        TableWriter w(*load_, table, columns);
        for (const auto& r : rows) {
            w.Int(keyColumn, r.key);
            if (r.name)
                w.Text(nameColumn, ToCp1251(r.name));
            else
                w.Null(nameColumn);
            if (!parentColumn.empty()) w.Int(parentColumn, *r.parent);
            w.Write();
        }
        Done(w);
    }

    // A random day counted from 1 January of fromYear. Years count as 365 days, so leap days
    // shorten the span a little: Day(1997, 6) adds at most 2189 days and ends on 30 December 2002.
    DateTime Day(int fromYear, int years) {
        DateTime d = DateTime::FromDate(fromYear, 1, 1);
        d.day += rng_.Range(0, 365 * years - 1);
        return d;
    }
    DateTime DayAndTime(int fromYear, int years) {
        DateTime d = Day(fromYear, years);
        // Time of day is counted in ten-thousandths of a second. The latest value, 19:59, is 71940
        // seconds or 719400000 units, which still fits an int before the cast.
        d.timeOfDay = static_cast<uint32_t>((rng_.Range(8, 19) * 3600 + rng_.Range(0, 59) * 60) * 10000);
        return d;
    }
    // Works on its own copy, so the caller's date stays as it was. A time of day is carried over
    // unchanged.
    static DateTime PlusDays(DateTime d, int days) {
        d.day += days;
        return d;
    }

    // A user that exists and is neither 0 nor the one without a department.
    int SomeUser() { return rng_.Range(1, size_.users - 2); }

    std::string PersonName(bool withPatronymic) {
        // Drawn once and used for each part, so that surname ending, first name and patronymic
        // agree.
        bool female = rng_.Chance(40);
        std::string name = rng_.Pick(lex_.surnames);
        if (female) name += ToCp1251("а");
        name += " " + rng_.Pick(female ? lex_.femaleNames : lex_.maleNames);
        if (withPatronymic) name += " " + rng_.Pick(female ? lex_.femalePatronymics : lex_.malePatronymics);
        return name;
    }

    // Gives one of the company forms and then one or two words in guillemets. The result is
    // Windows-1251 throughout and goes into rows without conversion.
    std::string CompanyName() {
        std::string name = rng_.Pick(lex_.companyForms);
        name += " ";
        name += kGuillemetOpen + rng_.Pick(lex_.companyWords);
        if (rng_.Chance(50)) name += "-" + rng_.Pick(lex_.companyWords);
        return name + kGuillemetClose;
    }

    std::string Domain() {
        std::string domain = rng_.Pick(lex_.companyDomains);
        return domain + (rng_.Chance(80) ? ".ru" : ".com");
    }

    std::string MailBox() {
        // The surname is drawn in a statement of its own, before Domain makes its draws, because
        // C++ does not fix the order in which the operands of + are evaluated.
        std::string box = rng_.Pick(lex_.surnamesLatin) + "@";
        return box + Domain();
    }

    std::string Phone() {
        static const char* kCodes[] = {"495", "812", "383", "343", "843", "044"};
        // one draw per statement: the order of arguments is the compiler's
        const char* code = kCodes[rng_.Range(0, 5)];
        int a = rng_.Range(100, 999);
        int b = rng_.Range(0, 99);
        int c = rng_.Range(0, 99);
        // The groups are padded with zeros: code 495 with 123, 4 and 56 gives "(495) 123-04-56".
        return fmt::format("({}) {}-{:02}-{:02}", code, a, b, c);
    }

    // One to maxSentences notes on separate lines, so maxSentences must be at least 1. Notes(3)
    // draws 0 to 2 extra ones, and the same note may come up twice.
    std::string Notes(int maxSentences) {
        std::string text = rng_.Pick(lex_.eventNotes);
        int more = rng_.Range(0, maxSentences - 1);
        for (int i = 0; i < more; ++i) text += "\r\n" + rng_.Pick(lex_.eventNotes);
        return text;
    }

    // Rounds to two decimals, with halves going away from zero: 10.375 becomes 10.38.
    static double Round2(double v) { return std::round(v * 100.0) / 100.0; }

    // ---------- settings ----------

    void Settings() {
        TableWriter ver(*load_, "ver",
                        {"VER", "BODYTEST", "HOSTINFO", "HOSTTEST", "PORTINFO", "PORTTEST", "SUBJTEST", "VALUTA1",
                         "VALUTA2", "PRIZNAK1", "PRIZNAK2"});
        // The single row of this table. RequireEmpty counts it, so a database that was filled once
        // is refused the next time. HOSTTEST is left NULL while its port is given.
        ver.Int("VER", 9)
            .Text("BODYTEST", ToCp1251("Это тестовое письмо от Tarvik. Отвечать на него не нужно."))
            .Text("HOSTINFO", "mail.firma.ru")
            .Null("HOSTTEST")
            .Int("PORTINFO", 25)
            .Int("PORTTEST", 2525)
            .Text("SUBJTEST", ToCp1251("Проверка почты"))
            .Text("VALUTA1", ToCp1251("руб."))
            .Text("VALUTA2", "USD")
            .Text("PRIZNAK1", ToCp1251("Учебная версия"))
            .Text("PRIZNAK2", ToCp1251("Обновление"))
            .Write();
        Done(ver);

        // These two rows describe the columns made by AddCustomFields; sizes 12 and 60 repeat the
        // VARCHAR lengths used there.
        TableWriter fields(*load_, "customfields", {"FIELDNAME", "CAPTION", "FIELDSIZE"});
        fields.Text("FIELDNAME", "INN").Text("CAPTION", ToCp1251("ИНН")).Int("FIELDSIZE", 12).Write();
        fields.Text("FIELDNAME", "DIRECTOR").Text("CAPTION", ToCp1251("Директор")).Int("FIELDSIZE", 60).Write();
        Done(fields);
    }

    // ---------- users ----------

    void UsersAndRights() {
        WriteRefTable("otdel", "IDOTDEL", "", "OTDEL",
                      {{1, {}, "Дирекция"}, {2, {}, "Отдел продаж"}, {3, {}, "Бухгалтерия"},
                       {4, {}, "Техническая поддержка"}, {5, {}, "Маркетинг"}});

        TableWriter users(*load_, "users", {"IDUSER", "IDOTDEL", "NAME", "PASS", "EMAIL", "PHONE"});
        // User keys start at 0, unlike those of the other big tables. Key 0 is the administrator,
        // key 2 has no password, key 3 has one in Cyrillic letters, and the last user points to
        // department 9, which is not among the five above.
        for (int k = 0; k < size_.users; ++k) {
            users.Int("IDUSER", k);
            // the last user's department is gone
            users.Int("IDOTDEL", k == size_.users - 1 ? 9 : (k == 0 ? 1 : rng_.Range(1, 5)));
            users.Text("NAME", k == 0 ? ToCp1251("Администратор") : PersonName(false));
            if (k == 2)
                users.Null("PASS");
            else if (k == 3)
                users.Text("PASS", ToCp1251("пароль"));
            else
                users.Text("PASS", fmt::format("pw{}{}", rng_.Range(100, 999), k));
            // The key in the address keeps apart users who drew the same surname.
            users.Text("EMAIL", rng_.Pick(lex_.surnamesLatin) + fmt::format("{}@firma.ru", k));
            users.Text("PHONE", fmt::format("{}", 100 + k));
            users.Write();
        }
        Done(users);

        TableWriter prava(*load_, "prava", {"IDUSER", "IDPRAVO"});
        auto right = [&prava](int user, int code) { prava.Int("IDUSER", user).Int("IDPRAVO", code).Write(); };
        constexpr int kCodeCount = static_cast<int>(std::size(kRightCodes));
        for (int k = 0; k < size_.users; ++k) {
            int first = rng_.Range(0, kCodeCount - 1);
            int count = rng_.Range(3, 6);
            // Takes every third code, wrapping round the list of 26. As 3 and 26 share no factor,
            // up to six steps never meet the same code twice: starting at index 24 the indexes are
            // 24, 1, 4, 7 and so on. The intended repeat is written separately below.
            for (int i = 0; i < count; ++i) right(k, kRightCodes[(first + i * 3) % kCodeCount]);
            if (k % 3 == 0) right(k, kRightCodes[first]);  // the same right twice
            if (k == 1) right(k, kUnknownRightCode);
        }
        // Rights of a user without a row: at scale 1 that is key 56.
        right(size_.MissingUser(), kRightCodes[0]);
        right(size_.MissingUser(), kRightCodes[1]);
        Done(prava);
    }

    // ---------- company classifiers ----------

    // region key -> country key and the city of its companies
    struct RegionInfo {
        // Must be the same country as the region's parent in the region table that Classifiers
        // writes; the two lists are kept in step by hand.
        int country;
        const char* city;
    };
    // The position in the array is the region key. Entry 0 stands for "no region" and has an empty
    // city, which Customers uses for companies without a region.
    static constexpr RegionInfo kRegions[] = {
        {0, ""},        {1, "Москва"},       {1, "Химки"},  {1, "Санкт-Петербург"}, {1, "Новосибирск"},
        {1, "Екатеринбург"}, {1, "Казань"},  {2, "Киев"},   {2, "Харьков"},         {3, "Минск"},
        {4, "Алматы"},
    };
    static constexpr int kRealRegions = 10;  // 1..10 have a country and a city

    // Repeats the parent column of the reklama2 rows: sources 1 to 3 belong to group 1, 4 and 5 to
    // group 2, 6 to 8 to group 3, 9 and 10 to group 4. A source moved to another group there has
    // to be moved here too.
    static int ReklamaOf(int reklama2) { return reklama2 <= 3 ? 1 : reklama2 <= 5 ? 2 : reklama2 <= 8 ? 3 : 4; }
    // Segments 1 to 8 belong in pairs to groups 1 to 4, as in the segmentt2 rows: 1 and 2 give 1,
    // 7 and 8 give 4. Integer division does the pairing.
    static int SegmentOf(int segment2) { return (segment2 + 1) / 2; }

    // The keys written here are relied on by Customers, which draws sources 1 to 10, segments 1 to
    // 8 and regions 1 to 10. The rows beyond those, with a missing name or a missing parent, are
    // not drawn for companies.
    void Classifiers() {
        // key 0 present: the clean-up finds its not-specified row
        WriteRefTable("reklama", "IDREKLAMA", "", "REKLAMA",
                      {{0, {}, "*не указано*"}, {1, {}, "Реклама в прессе"}, {2, {}, "Выставки"}, {3, {}, "Интернет"},
                       {4, {}, "Рекомендации"}});
        // no key 0: the clean-up adds it; one source without a name, one of a missing group
        WriteRefTable("reklama2", "IDREKLAMA2", "IDREKLAMA", "REKLAMA2",
                      {{1, 1, "Газета «Коммерсантъ»"}, {2, 1, "Журнал «Эксперт»"}, {3, 1, "Радио"},
                       {4, 2, "Связь-Экспокомм"}, {5, 2, "Softool"}, {6, 3, "Поисковые системы"},
                       {7, 3, "Сайт компании"}, {8, 3, "Рассылка"}, {9, 4, "Клиенты"}, {10, 4, "Партнёры"},
                       {11, 4, nullptr}, {12, 7, "Телевидение"}});
        WriteRefTable("segmentt", "IDSEGMENT", "", "SEGMENTT",
                      {{0, {}, "*не указано*"}, {1, {}, "Торговля"}, {2, {}, "Производство"}, {3, {}, "Госсектор"},
                       {4, {}, "Финансы"}});
        // The last row has a valid group but no name.
        WriteRefTable("segmentt2", "IDSEGMENT2", "IDSEGMENT", "SEGMENTT2",
                      {{0, 0, "*не указано*"}, {1, 1, "Оптовая торговля"}, {2, 1, "Розничная торговля"},
                       {3, 2, "Машиностроение"}, {4, 2, "Пищевая промышленность"}, {5, 3, "Министерства и ведомства"},
                       {6, 3, "Муниципальные учреждения"}, {7, 4, "Банки"}, {8, 4, "Страховые компании"},
                       {9, 4, nullptr}});
        // no key 0; Германия has no region, so its companies lose the country in the clean-up
        WriteRefTable("country", "IDCOUNTRY", "", "COUNTRY",
                      {{1, {}, "Россия"}, {2, {}, "Украина"}, {3, {}, "Беларусь"}, {4, {}, "Казахстан"},
                       {5, {}, "Германия"}});
        // Region 11 has no name, and region 12 belongs to country 8, which does not exist.
        WriteRefTable("region", "IDREGION", "IDCOUNTRY", "REGION",
                      {{0, 0, "*не указано*"}, {1, 1, "Москва"}, {2, 1, "Московская обл."}, {3, 1, "Санкт-Петербург"},
                       {4, 1, "Новосибирская обл."}, {5, 1, "Свердловская обл."}, {6, 1, "Татарстан"},
                       {7, 2, "Киевская обл."}, {8, 2, "Харьковская обл."}, {9, 3, "Минская обл."},
                       {10, 4, "Алматинская обл."}, {11, 1, nullptr}, {12, 8, "Прибалтика"}});
        // There is no key 0, although Customers writes 0 for some companies. Key 4 has no name but
        // is drawn like the others.
        WriteRefTable("persp", "IDPERSP", "", "PERSP",
                      {{1, {}, "Высокая"}, {2, {}, "Средняя"}, {3, {}, "Низкая"}, {4, {}, nullptr}});
    }

    // ---------- companies, contacts, events ----------

    void Customers() {
        // Each company begins with a consistent set of references; the switch then spoils some of
        // them in a set way, and the row is written from the result.
        TableWriter w(*load_, "customer",
                      {"IDCUST", "IDUSER", "DATECR", "COMPANY", "PHONE", "FAX", "EMAIL", "WWW", "ADDRESS", "CITY",
                       "IDREKLAMA", "IDREKLAMA2", "IDSEGMENT", "IDSEGMENT2", "IDCOUNTRY", "IDREGION", "IDPERSP",
                       "OTHER", "INN", "DIRECTOR"});
        for (int k = 1; k <= size_.customers; ++k) {
            int region = rng_.Range(1, kRealRegions);
            int country = kRegions[region].country;
            int reklama2 = rng_.Range(1, 10);
            int segment2 = rng_.Range(1, 8);
            std::optional<int> user = rng_.Chance(10) ? 0 : SomeUser();
            int reklama2Ref = reklama2;  // kNull: no source at all
            // Zero comes up once in five and 1 to 4 share the rest, so each of the five values has
            // a chance of 20 percent.
            int persp = rng_.Range(0, 4) == 0 ? 0 : rng_.Range(1, 4);
            // Worked out before the switch, so the groups stay valid when the switch takes away or
            // breaks the source or segment under them.
            int reklama = ReklamaOf(reklama2), segment = SegmentOf(segment2);
            // One defect for each of the remainders 1 to 10 of 24; the other companies stay as
            // drawn. Scale 1 has 12 companies, so each case occurs at least once there.
            switch (k % 24) {
                case 1: region = 0; break;                    // a country without a region
                case 2: region = 999; break;                  // a region that is gone
                case 3: country = 5; region = 0; break;       // a country without any region
                case 4: reklama2Ref = 0; break;               // a source group without a source
                // No source at all, together with a segment that is gone, while both group columns
                // keep their valid keys.
                case 5: reklama2Ref = kNull; segment2 = 999; break;
                case 6: segment2 = 0; break;                  // a segment group without a segment
                // A missing persp key and a company without a user, written as NULL rather than 0.
                case 7: persp = 9; user.reset(); break;
                case 8: user = size_.MissingUser(); break;
                case 9: user = 0; break;
                case 10: reklama2Ref = 999; break;
                default: break;
            }
            // Drawn once, so the mail address and the web site of a company share their domain.
            std::string domain = Domain();
            w.Int("IDCUST", k);
            user ? w.Int("IDUSER", *user) : w.Null("IDUSER");
            w.Date("DATECR", DayAndTime(1997, 6));
            w.Text("COMPANY", CompanyName());
            w.Text("PHONE", Phone());
            // Phone is called only when the chance succeeds, as with the other optional columns,
            // so the number of draws differs from row to row.
            rng_.Chance(60) ? w.Text("FAX", Phone()) : w.Null("FAX");
            w.Text("EMAIL", "info@" + domain);
            rng_.Chance(70) ? w.Text("WWW", "www." + domain) : w.Null("WWW");
            std::string address = rng_.Pick(lex_.streets) + ", " + lex_.houseWord + " ";
            address += std::to_string(rng_.Range(1, 120));
            if (rng_.Chance(50)) address += ", " + lex_.officeWord + " " + std::to_string(rng_.Range(1, 400));
            w.Text("ADDRESS", address);
            // Region 999 lies outside kRegions and must not be used as an index; such a company
            // gets the city of region 1. Region 0 is within range and gives an empty city.
            w.Text("CITY", ToCp1251(kRegions[region <= kRealRegions ? region : 1].city));
            w.Int("IDREKLAMA", reklama);
            reklama2Ref != kNull ? w.Int("IDREKLAMA2", reklama2Ref) : w.Null("IDREKLAMA2");
            w.Int("IDSEGMENT", segment).Int("IDSEGMENT2", segment2);
            w.Int("IDCOUNTRY", country).Int("IDREGION", region).Int("IDPERSP", persp);
            rng_.Chance(70) ? w.Text("OTHER", Notes(3)) : w.Null("OTHER");
            // Always ten digits: 42 gives 7700000042. That fits the twelve characters of the
            // column.
            rng_.Chance(85) ? w.Text("INN", fmt::format("77{:08}", rng_.Range(0, 99999999))) : w.Null("INN");
            rng_.Chance(80) ? w.Text("DIRECTOR", PersonName(true)) : w.Null("DIRECTOR");
            w.Write();
        }
        Done(w);
    }

    void Contacts() {
        TableWriter w(*load_, "contacts",
                      {"IDCONTACTS", "IDCUST", "IDUSER", "CONTACT_NAME", "CONTACT_TITLE", "CONTACT_DEP",
                       "CONTACT_PHONE", "CONTACT_EMAIL", "CONTACT_NOTE", "DATECR"});
        for (int k = 1; k <= size_.contacts; ++k) {
            // The defects sit at remainders 3, 7, 11 and 13, all within the 18 contacts of scale
            // 1.
            int slot = k % 30;
            // Adding 1000 and the row number to the number of companies gives a key above any real
            // one and different for each row: contact 3 at scale 1 gets company 1015.
            int cust = slot == 3 ? size_.customers + 1000 + k : rng_.Range(1, size_.customers);
            int user = slot == 11 ? size_.MissingUser() : slot == 13 ? 0 : SomeUser();
            w.Int("IDCONTACTS", k).Int("IDCUST", cust).Int("IDUSER", user);
            w.Text("CONTACT_NAME", PersonName(true));
            w.Text("CONTACT_TITLE", rng_.Pick(lex_.titles));
            rng_.Chance(70) ? w.Text("CONTACT_DEP", rng_.Pick(lex_.departments)) : w.Null("CONTACT_DEP");
            w.Text("CONTACT_PHONE", Phone());
            rng_.Chance(60) ? w.Text("CONTACT_EMAIL", MailBox()) : w.Null("CONTACT_EMAIL");
            rng_.Chance(30) ? w.Text("CONTACT_NOTE", rng_.Pick(lex_.eventNotes)) : w.Null("CONTACT_NOTE");
            slot == 7 ? w.Null("DATECR") : w.Date("DATECR", DayAndTime(1998, 6));
            w.Write();
        }
        Done(w);
    }

    void Events() {
        // Type 6 has no name but is drawn for events like the others. Type 17, used further down,
        // is not in the table.
        WriteRefTable("histtype", "IDHISTTYPE", "", "HISTTYPE",
                      {{0, {}, "Звонок"}, {1, {}, "Встреча"}, {2, {}, "Письмо"}, {3, {}, "Факс"},
                       {4, {}, "Коммерческое предложение"}, {5, {}, "Презентация"}, {6, {}, nullptr}});

        TableWriter w(*load_, "history",
                      {"IDHIST", "IDCUST", "IDUSER", "IDCONTACTS", "IDHISTTYPE", "DATECR", "HISTORY", "PRIOR", "BUDIL",
                       "NOTE", "FILEPATH"});
        for (int k = 1; k <= size_.events; ++k) {
            // Scale 1 already has 250 events, so each remainder of 100 occurs at least twice.
            int slot = k % 100;
            w.Int("IDHIST", k);
            w.Int("IDCUST", slot == 5 ? size_.customers + 2000 + k : rng_.Range(1, size_.customers));
            if (slot == 15)
                w.Null("IDUSER");
            else
                w.Int("IDUSER", slot == 20 ? size_.MissingUser() : slot == 35 ? 0 : SomeUser());
            // A contact key beyond the last one, or none in about 40 percent of the rows, or any
            // real contact. The contact is drawn apart from the company, so the two need not
            // belong together.
            if (slot == 10)
                w.Int("IDCONTACTS", size_.contacts + 5000 + k);
            else if (rng_.Chance(40))
                w.Null("IDCONTACTS");
            else
                w.Int("IDCONTACTS", rng_.Range(1, size_.contacts));
            w.Int("IDHISTTYPE", slot == 25 ? 17 : rng_.Range(0, 6));
            slot == 30 ? w.Null("DATECR") : w.Date("DATECR", DayAndTime(1999, 6));
            // One draw decides the mark: below 65 a plus, 65 to 84 a minus, from 85 on NULL. Row
            // 45 of each hundred is NULL whatever was drawn; row 50 holds a single blank, unless
            // its draw already made it NULL.
            int done = rng_.Range(0, 99);
            if (slot == 45 || done >= 85)
                w.Null("HISTORY");
            else
                w.Text("HISTORY", slot == 50 ? " " : done < 65 ? "+" : "-");
            // One draw for three outcomes: 20 percent plus, 10 percent minus, the rest NULL. Two
            // separate chances would not give these shares.
            int prior = rng_.Range(0, 99);
            prior < 20 ? w.Text("PRIOR", "+") : prior < 30 ? w.Text("PRIOR", "-") : w.Null("PRIOR");
            rng_.Chance(10) ? w.Text("BUDIL", "+") : w.Null("BUDIL");
            slot == 55 || rng_.Chance(10) ? w.Null("NOTE") : w.Text("NOTE", Notes(3));
            rng_.Chance(8) ? w.Text("FILEPATH", lex_.docsFolder + fmt::format("letter_{}.doc", k)) : w.Null("FILEPATH");
            w.Write();
        }
        Done(w);
    }

    // ---------- deals ----------

    void DealReferences() {
        WriteRefTable("prichina", "IDPRICHINA", "", "PRICHINA",
                      {{0, {}, "*не указано*"}, {1, {}, "Входящий запрос"}, {2, {}, "Выставка"},
                       {3, {}, "Повторная продажа"}, {4, {}, "Тендер"}});
        // The parents here are repeated by the reason mapping in Deals. Row 6 belongs to group 9,
        // which does not exist, and Deals does not draw it.
        WriteRefTable("prichina2", "IDPRICHINA2", "IDPRICHINA", "PRICHINA2",
                      {{0, 0, "*не указано*"}, {1, 1, "Звонок"}, {2, 1, "Письмо с сайта"}, {3, 2, "Стенд на выставке"},
                       {4, 3, "Расширение лицензии"}, {5, 3, "Продление договора"}, {6, 9, "Холодный звонок"}});
        // Reason 4 has no name but can be drawn by Deals, which also uses the missing key 9.
        WriteRefTable("otkaz", "IDOTKAZ", "", "OTKAZ",
                      {{0, {}, "Нет отказа"}, {1, {}, "Дорого"}, {2, {}, "Выбрали конкурента"}, {3, {}, "Нет бюджета"},
                       {4, {}, nullptr}});
        WriteRefTable("sdelkatype", "IDSDELKATYPE", "", "SDELKATYPE",
                      {{0, {}, "Продажа"}, {1, {}, "Внедрение"}, {2, {}, "Поставка оборудования"},
                       {3, {}, "Сервисный договор"}, {4, {}, "Обучение"}});
        // Stages 1 to 6 are drawn by both Deals and Stages, so a change in the number of rows
        // affects both.
        WriteRefTable("etap", "IDETAP", "", "ETAP",
                      {{1, {}, "Первичный контакт"}, {2, {}, "Выявление потребностей"},
                       {3, {}, "Коммерческое предложение"}, {4, {}, "Переговоры"}, {5, {}, "Заключение договора"},
                       {6, {}, "Оплата"}});
    }

    void Contracts() {
        TableWriter w(*load_, "dog",
                      {"IDDOG", "IDCUST", "IDUSER", "DOGNUMBER", "DATEZAKL", "DATEBEGIN", "DATEEND", "NOTE", "SKIDKA",
                       "FILEPATH"});
        for (int k = 1; k <= size_.contracts; ++k) {
            // Scale 1 has just four contracts, so the two defects sit at the first two remainders.
            int slot = k % 20;
            DateTime signedOn = Day(1999, 5);
            int year = 0, month = 0, day = 0;
            // ToDate hands back the parts through its arguments; only the year is used, for the
            // contract number.
            signedOn.ToDate(year, month, day);
            // Contract 7 signed in 2001 becomes "Д-2001/007". The counter starts again after 999,
            // so contracts 7 and 1007 share a number when they were signed in the same year.
            std::string number = ToCp1251("Д-") + fmt::format("{}/{:03}", year, k % 1000);
            w.Int("IDDOG", k).Int("IDCUST", rng_.Range(1, size_.customers));
            w.Int("IDUSER", slot == 1 ? size_.MissingUser() : slot == 2 ? 0 : SomeUser());
            w.Text("DOGNUMBER", number).Date("DATEZAKL", signedOn).Date("DATEBEGIN", signedOn);
            rng_.Chance(80) ? w.Date("DATEEND", PlusDays(signedOn, 365)) : w.Null("DATEEND");
            // The note quotes the same number as DOGNUMBER, which is already in Windows-1251.
            rng_.Chance(90) ? w.Text("NOTE", lex_.contractWord + number + " (" + rng_.Pick(lex_.dealVerbs) + ")")
                            : w.Null("NOTE");
            w.Double("SKIDKA", rng_.Range(0, 15));
            rng_.Chance(40) ? w.Text("FILEPATH", lex_.docsFolder + fmt::format("dog_{}.doc", k)) : w.Null("FILEPATH");
            w.Write();
        }
        Done(w);
    }

    // A short name is a verb and an object. A long one adds a company and then further objects
    // until it has more than 60 bytes, one byte being one letter in Windows-1251; each round adds
    // at least the comma and blank, so the loop ends.
    std::string DealName(bool longName) {
        std::string name = rng_.Pick(lex_.dealVerbs) + " ";
        name += rng_.Pick(lex_.dealObjects);
        if (!longName) return name;
        name += lex_.forWord + CompanyName();
        while (name.size() <= 60) name += ", " + rng_.Pick(lex_.dealObjects);
        return name;
    }

    void Deals() {
        TableWriter w(*load_, "sdelka",
                      {"IDSDELKA", "IDCUST", "IDUSER", "NAME", "DATE_BEGIN", "DATE_END", "IDSDELKA_ST", "IDSDELKATYPE",
                       "IDDOG", "IDPRICHINA", "IDPRICHINA2", "IDOTKAZ", "IDETAP", "NOSCHET", "DATESCHET", "NOSCHETF",
                       "DATESCHETF", "NODOC", "DATEDOC", "NONAKL", "DATENAKL", "NOTE"});
        for (int k = 1; k <= size_.deals; ++k) {
            // The special cases use remainders 1 to 10, so the ten deals of scale 1 contain each
            // of these rows once.
            int slot = k % 40;
            w.Int("IDSDELKA", k);
            w.Int("IDCUST", slot == 7 ? size_.customers + 3000 + k : rng_.Range(1, size_.customers));
            w.Int("IDUSER", slot == 8 ? 0 : slot == 9 ? size_.MissingUser() : SomeUser());
            slot == 3 ? w.Null("NAME") : w.Text("NAME", DealName(slot == 2 || rng_.Chance(10)));
            DateTime begin = Day(1999, 6);
            w.Date("DATE_BEGIN", begin);
            rng_.Chance(70) ? w.Date("DATE_END", PlusDays(begin, rng_.Range(10, 120))) : w.Null("DATE_END");
            w.Int("IDSDELKA_ST", rng_.Range(1, 3));
            w.Int("IDSDELKATYPE", slot == 1 ? 77 : rng_.Range(0, 4));  // type 77 is missing
            // A contract that is gone, a real one in about 40 percent of the rows, or none.
            if (slot == 6)
                w.Int("IDDOG", size_.contracts + 500 + k);
            else if (rng_.Chance(40))
                w.Int("IDDOG", rng_.Range(1, size_.contracts));
            else
                w.Null("IDDOG");
            int reason2 = rng_.Range(0, 5);
            // Finds the group of the drawn reason as the prichina2 rows have it: 0 gives 0, 1 and
            // 2 give 1, 3 gives 2, 4 and 5 give 3. The two cases below then break that agreement
            // on purpose.
            int reason = reason2 == 0 ? 0 : reason2 <= 2 ? 1 : reason2 == 3 ? 2 : 3;
            if (slot == 4) {  // a reason group without a reason
                reason = rng_.Range(1, 3);
                reason2 = 0;
            } else if (slot == 5) {  // a reason that is gone
                reason = 1;
                reason2 = 99;
            }
            w.Int("IDPRICHINA", reason).Int("IDPRICHINA2", reason2);
            // 9 means NULL, 0 to 5 the key 0 ("no refusal"), and 6 to 8 one of the real reasons.
            // NULL wins over the missing key that slot 3 would get.
            int refusal = rng_.Range(0, 9);
            if (slot == 10 || refusal == 9)
                w.Null("IDOTKAZ");
            else
                w.Int("IDOTKAZ", slot == 3 ? 9 : refusal < 6 ? 0 : rng_.Range(1, 4));  // 9 is missing
            rng_.Chance(85) ? w.Int("IDETAP", rng_.Range(1, 6)) : w.Null("IDETAP");
            // Writes number and date together or leaves both NULL, with the date 1 to 60 days
            // after the deal began. It captures begin and w by reference, so it belongs inside
            // this round of the loop.
            auto docPair = [&](const char* number, const char* date, int percent) {
                if (rng_.Chance(percent)) {
                    w.Text(number, fmt::format("{}", rng_.Range(1, 999)));
                    w.Date(date, PlusDays(begin, rng_.Range(1, 60)));
                } else {
                    w.Null(number).Null(date);
                }
            };
            docPair("NOSCHET", "DATESCHET", 50);
            docPair("NOSCHETF", "DATESCHETF", 40);
            docPair("NODOC", "DATEDOC", 30);
            // Not done through docPair, because here the date may stand without a number, in about
            // one note of ten.
            if (rng_.Chance(40)) {  // a delivery note, now and then without its number
                rng_.Chance(90) ? w.Text("NONAKL", fmt::format("{}", rng_.Range(1, 9999))) : w.Null("NONAKL");
                w.Date("DATENAKL", PlusDays(begin, rng_.Range(5, 90)));
            } else {
                w.Null("NONAKL").Null("DATENAKL");
            }
            rng_.Chance(50) ? w.Text("NOTE", Notes(2)) : w.Null("NOTE");
            w.Write();
        }
        Done(w);
    }

    void Stages() {
        TableWriter w(*load_, "etaps",
                      {"IDETAPS", "IDSDELKA", "IDETAP", "IDUSER", "DATEBEGIN", "DATEPLAN", "DATEFACT", "NOTE"});
        for (int k = 1; k <= size_.stages; ++k) {
            // Remainders 3, 6, 9 and 12 carry the defects, within the 20 rows of scale 1: a
            // missing deal, a missing stage, a missing user and user 0.
            int slot = k % 40;
            w.Int("IDETAPS", k);
            w.Int("IDSDELKA", slot == 3 ? size_.deals + 700 + k : rng_.Range(1, size_.deals));
            w.Int("IDETAP", slot == 6 ? 9 : rng_.Range(1, 6));
            w.Int("IDUSER", slot == 9 ? size_.MissingUser() : slot == 12 ? 0 : SomeUser());
            DateTime begin = Day(1999, 6);
            DateTime plan = PlusDays(begin, rng_.Range(1, 30));
            w.Date("DATEBEGIN", begin).Date("DATEPLAN", plan);
            // The actual date lies between three days before and ten days after the planned one,
            // or is missing.
            rng_.Chance(60) ? w.Date("DATEFACT", PlusDays(plan, rng_.Range(-3, 10))) : w.Null("DATEFACT");
            rng_.Chance(40) ? w.Text("NOTE", rng_.Pick(lex_.eventNotes)) : w.Null("NOTE");
            w.Write();
        }
        Done(w);
    }

    // ---------- products, sales, payments ----------

    struct Product {
        // A key of grtovar; groups 1 to 4 have products, group 5 stays empty.
        int group;
        const char* name;
        double price;
    };
    // The product with key k is entry k - 1. More entries than kProductCount do not compile, but
    // fewer would leave entries at the end with a null name and a price of 0, so list and number
    // must change together.
    static constexpr Product kProducts[kProductCount] = {
        {2, "Сервер HP ProLiant DL380", 4850.00},     {2, "Рабочая станция", 720.50},
        {2, "Ноутбук", 1390.00},                       {2, "Принтер лазерный", 310.00},
        {1, "Лицензия 1С:Предприятие", 450.00},        {1, "Антивирус (годовая лицензия)", 35.90},
        {3, "Монтаж ЛВС (точка)", 42.00},              {3, "Выезд специалиста", 25.00},
        {4, "Картридж", 68.40},                        {4, "Бумага А4 (пачка)", 4.15},
        {2, "ИБП 1500 ВА", 255.00},                    {2, "Коммутатор 24 порта", 380.00},
        {2, "Маршрутизатор", 199.99},                  {2, "Монитор 19\"", 289.00},
        {3, "Обучение (час)", 18.00},                  {3, "Абонентское обслуживание (месяц)", 150.00},
        {1, "Установка ПО", 30.00},                    {3, "Настройка почты", 20.00},
        {4, "Кабель UTP (бухта)", 54.00},              {2, "Сканер", 160.00},
        {9, "Снято с производства", 99.00},  // its group is gone
    };

    void Products() {
        WriteRefTable("grtovar", "IDGRTOVAR", "", "GRTOVAR",
                      {{1, {}, "Программное обеспечение"}, {2, {}, "Оборудование"}, {3, {}, "Услуги"},
                       {4, {}, "Расходные материалы"}, {5, {}, "Архив"}});
        TableWriter w(*load_, "tovar", {"IDTOVAR", "IDGRTOVAR", "TOVAR", "PRICE"});
        for (int k = 1; k <= kProductCount; ++k) {
            const Product& p = kProducts[k - 1];
            w.Int("IDTOVAR", k).Int("IDGRTOVAR", p.group).Text("TOVAR", ToCp1251(p.name)).Double("PRICE", p.price);
            w.Write();
        }
        Done(w);
    }

    void Sales() {
        TableWriter w(*load_, "sales",
                      {"IDSALE", "IDCUST", "IDTOVAR", "IDSDELKA", "SALESCOMPANY", "DATEREG", "KOLVO", "SUMMADP", "KURS",
                       "SERNUM", "SERNUMINT", "UPGRADE", "UCHEB", "BACK", "NOTE"});
        // Takes one draw for the three outcomes. With 15 for UPGRADE, 0 to 14 give a plus, 15 to
        // 24 a minus, and the remaining 75 percent are NULL.
        auto flag = [&](const char* column, int plusPercent) {
            int r = rng_.Range(0, 99);
            r < plusPercent ? w.Text(column, "+") : r < plusPercent + 10 ? w.Text(column, "-") : w.Null(column);
        };
        for (int k = 1; k <= size_.sales; ++k) {
            int slot = k % 30;
            // The upper bound leaves out the last product, the one whose group is gone, so no sale
            // refers to it. 999 is a product that does not exist.
            int product = slot == 8 ? 999 : rng_.Range(1, kProductCount - 1);
            w.Int("IDSALE", k);
            w.Int("IDCUST", slot == 6 ? size_.customers + 4000 + k : rng_.Range(1, size_.customers));
            w.Int("IDTOVAR", product);
            // A deal that is gone, no deal for row 4 and about a quarter of the others, or a real
            // deal drawn apart from the sale's company.
            if (slot == 2)
                w.Int("IDSDELKA", size_.deals + 900 + k);
            else if (slot == 4 || rng_.Chance(25))
                w.Null("IDSDELKA");
            else
                w.Int("IDSDELKA", rng_.Range(1, size_.deals));
            rng_.Chance(30) ? w.Text("SALESCOMPANY", CompanyName()) : w.Null("SALESCOMPANY");
            w.Date("DATEREG", Day(1999, 6));
            // Besides whole amounts from 1 to 12 there is a zero, a fraction and, one line further
            // down, a missing amount. An optional keeps the missing one apart from the zero.
            std::optional<double> amount = slot == 10 ? 0.0 : slot == 14 ? 2.5 : static_cast<double>(rng_.Range(1, 12));
            if (slot == 12) amount.reset();
            amount ? w.Double("KOLVO", *amount) : w.Null("KOLVO");
            // The comparison keeps product 999 from being used as an index into the price list;
            // its sales are priced at 10.
            double price = product <= kProductCount ? kProducts[product - 1].price : 10.0;
            // A missing amount counts as one piece, while an amount of zero gives a sum of zero.
            // Product 10 at 4.15 with an amount of 2.5 gives 10.375, stored as 10.38.
            w.Double("SUMMADP", Round2(price * amount.value_or(1.0)));
            w.Double("KURS", 27.0 + rng_.Range(0, 500) / 100.0);
            rng_.Chance(40) ? w.Text("SERNUM", fmt::format("SN{:07}", rng_.Range(0, 9999999))) : w.Null("SERNUM");
            rng_.Chance(20) ? w.Text("SERNUMINT", fmt::format("{}-{}", k, rng_.Range(10, 99))) : w.Null("SERNUMINT");
            flag("UPGRADE", 15);
            flag("UCHEB", 10);
            flag("BACK", 5);
            rng_.Chance(20) ? w.Text("NOTE", rng_.Pick(lex_.paymentNotes)) : w.Null("NOTE");
            w.Write();
        }
        Done(w);
    }

    // The rate of the second currency on a day: every payment of one day carries the same one.
    static double RateOfDay(const DateTime& d) { return 28.0 + ((d.day * 37) % 400) / 100.0; }

    void Payments() {
        TableWriter w(*load_, "oplata",
                      {"IDOPLATA", "IDSALE", "IDUSER", "DATEOPL", "SUMMAR", "SUMMAD", "KURS", "NOTE"});
        // The starting values are never written: the first row that repeats its predecessor is
        // number 2, and by then row 1 has replaced them.
        int prevSale = 1;
        DateTime prevDate = DateTime::FromDate(2001, 1, 1);
        for (int k = 1; k <= size_.payments; ++k) {
            int slot = k % 40;
            int sale = rng_.Range(1, size_.sales);
            DateTime date = Day(2001, 2);
            // About a tenth of the payments carry a full hour from 9 to 18, the rest have no time.
            // RateOfDay looks at the day alone, so the time does not change the rate.
            if (rng_.Chance(10)) date.timeOfDay = static_cast<uint32_t>(rng_.Range(9, 18) * 3600 * 10000);
            // Rows 2, 6, 10 and so on copy the sale and date of the row before, time included. The
            // values drawn above are dropped, but the draws still happen, which keeps the stream
            // in step.
            if (k % 4 == 2) {  // a second payment on the same sale and date
                sale = prevSale;
                date = prevDate;
            }
            // Comes after the copying, so the missing sale stays in place. Row 7 of each forty is
            // neither a copying row nor followed by one, so its key is not passed on.
            if (slot == 7) sale = size_.sales + 800 + k;
            w.Int("IDOPLATA", k).Int("IDSALE", sale);
            w.Int("IDUSER", slot == 9 ? size_.MissingUser() : slot == 11 ? 0 : SomeUser());
            w.Date("DATEOPL", date);
            // Derived from the day number instead of drawn, so two payments of one day cannot
            // disagree. Day number 1000 gives 37000 modulo 400, which is 200, and so a rate of
            // 30.00.
            double rate = RateOfDay(date);
            double inCurrency = rng_.Range(100, 5000);
            inCurrency += rng_.Range(0, 99) / 100.0;
            // The second sum is the first times the rate: 100.00 at 30.00 gives 3000.00. Slot 13
            // leaves the rate NULL but still uses it for this product.
            w.Double("SUMMAD", inCurrency).Double("SUMMAR", Round2(inCurrency * rate));
            slot == 13 ? w.Null("KURS") : w.Double("KURS", rate);
            rng_.Chance(30) ? w.Text("NOTE", rng_.Pick(lex_.paymentNotes)) : w.Null("NOTE");
            w.Write();
            prevSale = sale;
            prevDate = date;
        }
        Done(w);
    }

    // ---------- materials and mailings ----------

    void Materials() {
        WriteRefTable("gritem", "IDGRITEM", "", "GRITEM",
                      {{1, {}, "Прайс-листы"}, {2, {}, "Презентации"}, {3, {}, "Договоры"}, {4, {}, "Архив"}});
        // Item 10 has no name and item 11 belongs to group 7, which does not exist. Group 4 has no
        // items.
        WriteRefTable("item", "IDITEM", "IDGRITEM", "ITEM",
                      {{1, 1, "Прайс-лист (розница)"}, {2, 1, "Прайс-лист (опт)"}, {3, 2, "Презентация компании"},
                       {4, 2, "Презентация продукта"}, {5, 3, "Типовой договор поставки"},
                       {6, 3, "Договор на обслуживание"}, {7, 1, "Каталог оборудования"},
                       {8, 2, "Коммерческое предложение"}, {9, 3, "Анкета клиента"}, {10, 1, nullptr},
                       {11, 7, "Старый каталог"}});
        // File k - 1 belongs to item k, so the list needs kMaterialCount entries in the order of
        // the items above.
        static const char* kFiles[] = {"price_retail.xls", "price_opt.xls",    "company.ppt", "product.ppt",
                                       "dogovor.doc",      "service.doc",      "catalog.pdf", "kp.doc",
                                       "anketa.doc",       "price_old.xls",    "catalog_1999.pdf"};
        TableWriter w(*load_, "itempath", {"IDPATH", "IDITEM", "PATH"});
        for (int k = 1; k <= kMaterialCount; ++k)
            w.Int("IDPATH", k).Int("IDITEM", k).Text("PATH", ToCp1251("C:\\Материалы\\") + kFiles[k - 1]).Write();
        // Path keys go on after those of the loop: 12 gives item 1 a second path, on a network
        // share, and 13 gives item 5 an extra row without a path.
        w.Int("IDPATH", kMaterialCount + 1).Int("IDITEM", 1).Text("PATH", "\\\\server\\docs\\price.xls").Write();
        w.Int("IDPATH", kMaterialCount + 2).Int("IDITEM", 5).Null("PATH").Write();
        Done(w);
    }

    std::string MailAddress(int slot) {
        std::string address = MailBox();
        std::string first = rng_.Pick(lex_.maleNames), last = rng_.Pick(lex_.surnames);
        // Slots 1, 3 and 5 force the quoted form, the bare address and the broken one; the others
        // draw among the first three forms. The broken form therefore occurs in slot 5 and nowhere
        // else.
        int form = slot == 1 ? 0 : slot == 3 ? 2 : slot == 5 ? 3 : rng_.Range(0, 2);
        switch (form) {
            case 0: return "\"" + first + " " + last + "\" <" + address + ">";
            case 1: return last + " " + first + " <" + address + ">";
            case 2: return address;
            default: return last + " <" + address;  // the closing bracket got lost
        }
    }

    void Mailings() {
        TableWriter w(*load_, "orders", {"IDORDER", "IDUSER", "IDCUST", "EMAIL", "SUBJECT", "DATECR", "IDORDERSTATUS"});
        for (int k = 1; k <= size_.mailings; ++k) {
            // The special rows use remainders 1, 3, 5, 7, 8 and 9, which the ten mailings of scale
            // 1 cover. In row 7 MailAddress is not called at all.
            int slot = k % 20;
            w.Int("IDORDER", k);
            w.Int("IDUSER", slot == 8 ? size_.MissingUser() : slot == 9 ? 0 : SomeUser());
            w.Int("IDCUST", rng_.Range(1, size_.customers));
            slot == 7 ? w.Null("EMAIL") : w.Text("EMAIL", MailAddress(slot));
            w.Text("SUBJECT", rng_.Pick(lex_.mailSubjects));
            rng_.Chance(90) ? w.Date("DATECR", DayAndTime(2000, 4)) : w.Null("DATECR");
            w.Int("IDORDERSTATUS", rng_.Range(0, 3));
            w.Write();
        }
        Done(w);

        TableWriter items(*load_, "items", {"IDORDER", "IDITEM"});
        // Kept outside the loop so that a row can repeat the pair before it. Row 1 draws a new
        // pair, so these starting values are not written.
        int order = 1, item = 1;
        for (int k = 1; k <= size_.mailItems; ++k) {
            int slot = k % 40;
            if (slot != 4 && slot != 16) {  // those repeat the pair before
                order = rng_.Range(1, size_.mailings);
                item = rng_.Range(1, kMaterialCount);
            }
            // Set after the draw, so each of these rows has one wrong half: a missing mailing in
            // row 8, a missing item in row 12. The rows that repeat a pair, 4 and 16, do not
            // follow them and so copy neither.
            if (slot == 8) order = size_.mailings + 300 + k;
            if (slot == 12) item = 99;
            items.Int("IDORDER", order).Int("IDITEM", item).Write();
        }
        Done(items);
    }

    // ---------- client lists ----------

    void ClientLists() {
        static const char* kShared[] = {"VIP-клиенты", "Дилеры", "Госзаказчики", "Новогодняя рассылка", "Потенциальные",
                                        "Должники"};
        static const char* kPersonal[] = {"Мои клиенты", "Перезвонить", "Горячие", "На контроле"};

        TableWriter lists(*load_, "grklient", {"IDGRKLIENT", "GRKLIENT"});
        for (int k = 1; k <= size_.sharedLists; ++k) {
            std::string name = ToCp1251(kShared[(k - 1) % std::size(kShared)]);
            // From the seventh list on the names start again, and the key is added to keep them
            // apart: list 7 takes the first name followed by " 7". Scale 80 is the first to have
            // that many.
            if (k > static_cast<int>(std::size(kShared))) name += fmt::format(" {}", k);
            lists.Int("IDGRKLIENT", k).Text("GRKLIENT", name).Write();
        }
        Done(lists);

        TableWriter members(*load_, "gr_kl", {"IDGRKLIENT", "IDCUST"});
        // Both member loops below use these two variables. Each loop draws a new pair in its first
        // row, so nothing is carried from the shared lists to the personal ones.
        int list = 1, cust = 1;
        for (int k = 1; k <= size_.sharedMembers; ++k) {
            int slot = k % 40;
            if (slot != 2) {  // slot 2 enters a company twice
                list = rng_.Range(1, size_.sharedLists);
                cust = rng_.Range(1, size_.customers);
            }
            // A list that is missing, and in slot 7 a company that is missing. All three special
            // rows fall within the eight members of scale 1.
            if (slot == 5) list = size_.sharedLists + 5;
            if (slot == 7) cust = size_.customers + 5000 + k;
            members.Int("IDGRKLIENT", list).Int("IDCUST", cust).Write();
        }
        Done(members);

        TableWriter personal(*load_, "locgrkl", {"IDLOCGRKL", "IDUSER", "LOCGRKL"});
        for (int k = 1; k <= size_.personalLists; ++k) {
            // user 0 keeps two lists; the last list's owner is gone
            int owner = k <= 2 ? 0 : k == size_.personalLists ? size_.MissingUser() : SomeUser();
            // Same numbering as for the shared lists, here from the fifth list on. At scale 1
            // there are three lists, two of user 0 and one of the missing user, so ordinary owners
            // appear only from scale 10.
            std::string name = ToCp1251(kPersonal[(k - 1) % std::size(kPersonal)]);
            if (k > static_cast<int>(std::size(kPersonal))) name += fmt::format(" {}", k);
            personal.Int("IDLOCGRKL", k).Int("IDUSER", owner).Text("LOCGRKL", name).Write();
        }
        Done(personal);

        TableWriter personalMembers(*load_, "loc_kl", {"IDLOCGRKL", "IDCUST"});
        for (int k = 1; k <= size_.personalMembers; ++k) {
            int slot = k % 40;
            if (slot != 2) {
                list = rng_.Range(1, size_.personalLists);
                cust = rng_.Range(1, size_.customers);
            }
            // The offset only has to lead past the last personal list; the company keys in slot 6
            // are made missing in the same way.
            if (slot == 4) list = size_.personalLists + 7;
            if (slot == 6) cust = size_.customers + 6000 + k;
            personalMembers.Int("IDLOCGRKL", list).Int("IDCUST", cust).Write();
        }
        Done(personalMembers);
    }

    // ---------- generators ----------

    void SetGenerators(BulkLoad& load) {
        struct Gen {
            const char* generator;
            const char* table;
            const char* key;
        };
        // Generator, table and key column for the tables of the sample that have a key of their
        // own; pairing tables such as prava or items have none here. The generator is not always
        // named after the column (idusers, idhitype), so a new table needs its entry written out.
        static const Gen kGenerators[] = {
            {"idotdel", "otdel", "idotdel"},          {"idusers", "users", "iduser"},
            {"idreklama", "reklama", "idreklama"},    {"idreklama2", "reklama2", "idreklama2"},
            {"idsegment", "segmentt", "idsegment"},   {"idsegment2", "segmentt2", "idsegment2"},
            {"idcountry", "country", "idcountry"},    {"idregion", "region", "idregion"},
            {"idpersp", "persp", "idpersp"},          {"idcustomer", "customer", "idcust"},
            {"idcontacts", "contacts", "idcontacts"}, {"idhist", "history", "idhist"},
            {"idhitype", "histtype", "idhisttype"},   {"idprichina", "prichina", "idprichina"},
            {"idprichina2", "prichina2", "idprichina2"}, {"idotkaz", "otkaz", "idotkaz"},
            {"idsdelkatype", "sdelkatype", "idsdelkatype"}, {"iddog", "dog", "iddog"},
            {"idsdelka", "sdelka", "idsdelka"},       {"idetap", "etap", "idetap"},
            {"idetaps", "etaps", "idetaps"},          {"idgrtovar", "grtovar", "idgrtovar"},
            {"idtovar", "tovar", "idtovar"},          {"idsale", "sales", "idsale"},
            {"idoplata", "oplata", "idoplata"},       {"idgritem", "gritem", "idgritem"},
            {"iditem", "item", "iditem"},             {"idpath", "itempath", "idpath"},
            {"idorder", "orders", "idorder"},         {"IDGLGRKL", "grklient", "idgrklient"},
            {"IDLOCGRKL", "locgrkl", "idlocgrkl"},
        };
        // Uses the load's transaction, since rows that are not yet committed would be invisible to
        // another one.
        Statement st(db_, load.Trans());
        for (const auto& g : kGenerators) {
            // Each listed table has at least one row even at scale 1, so max gives a number and
            // not NULL.
            st.Run(fmt::format("select max({}) from {}", g.key, g.table));
            int highest = st.Column(0).AsInteger();
            // Sets the generator to the highest key in use, so the next step of one gives a free
            // key: with 12 companies the next one gets 13. Without this the first new record could
            // collide with a sample row.
            st.Run(fmt::format("SET GENERATOR {} TO {}", g.generator, highest));
        }
        st.Close();
    }

    Connection& db_;
    SampleRandom rng_;
    Sizes size_;
    const sample::SampleLexicon& lex_;
    // Points to the BulkLoad in Fill and is null before and after the load; the table methods use
    // it unchecked.
    BulkLoad* load_ = nullptr;
    // Rows written per table, entered by Done once a table is complete. A second Done for the same
    // table name would replace the first count.
    std::map<std::string, int64_t> counts_;
};

}  // namespace

// SampleSource is a temporary that refers to db, so it is gone before the connection is closed.
// The returned counts are by table name.
std::map<std::string, int64_t> FillSampleSource(const ConnectionParams& source, const SampleOptions& options) {
    // Checked before connecting. A scale of 0 would leave no companies, deals or sales, and the
    // random references would have no valid range to draw from.
    if (options.scale < 1) throw Error(fmt::format("The sample scale must be 1 or more, not {}", options.scale));
    Connection db(source);
    db.Open();
    auto counts = SampleSource(db, options).Fill();
    db.Close();
    return counts;
}

}  // namespace qx
