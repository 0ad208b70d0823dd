/*
 * Gathers the facts of one run and turns them into a text report in Russian. While the run goes
 * on, copies, clean-up statements and refused rows add to the counters of a RunReport, and
 * ReportingReporter puts the steps and warnings it passes on into the same object. ReportText then
 * only reads that object, so the times, the result and the row counts must be set before it is
 * called; WriteReport saves its text to a file. Texts kept in the report as Windows-1251 become
 * UTF-8 only when printed, while the literals printed here are UTF-8 already.
 */
#include "run/RunReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "platform/System.h"

namespace qx {

namespace {

// Core text for people: UTF-8, one line break per "\r".
std::string Readable(const std::string& cp1251) {
    // Converted before the scan: in UTF-8 the bytes of '\r' and '\n' never occur inside a longer
    // character, so going byte by byte is enough.
    std::string text = ToUtf8(cp1251);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // The '\r' of a "\r\n" pair is dropped and its '\n' copied on the next turn, so
            // "a\r\nb" and "a\rb" both give one line break.
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string IndentedBy(const std::string& text, size_t spaces) {
    const std::string margin(spaces, ' ');
    std::string out = margin;
    for (char c : text) {
        out += c;
        // The margin follows every line break, so continuation lines of a long message stay under
        // its first line.
        if (c == '\n') out += margin;
    }
    return out;
}

std::string Indented(const std::string& text) { return IndentedBy(text, 2); }

std::string LocalTime(RunReport::Clock::time_point t) {
    const std::time_t seconds = RunReport::Clock::to_time_t(t);
    const std::optional<std::tm> local = os::LocalTime(seconds);
    if (!local) return "?";  // the system could not say it; the rest of the report still stands
    // The format gives 19 characters for a four-digit year, and the closing zero fits as well.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &*local);
    return buffer;
}

// A negative number stands for a count that was not taken, which must not be printed as if it were
// a number of rows.
std::string Count(int64_t n) { return n < 0 ? "?" : std::to_string(n); }

}  // namespace

void RunReport::AddCopy(const std::string& sourceTable, const std::string& targetTable, int64_t rowsRead) {
    TargetTable& t = targetTables[AsciiUpper(targetTable)];
    const std::string source = AsciiLower(sourceTable);
    if (t.sources.find(source) == std::string::npos) t.sources += (t.sources.empty() ? "" : ", ") + source;
    // Rows add up over every copy into the table, also when the source is already named: two
    // copies of 100 and 50 rows give 150.
    t.rowsRead += rowsRead;
}

void RunReport::AddCleanup(const std::string& sql, int64_t rowsAffected) {
    std::istringstream words(sql);
    std::string verb, table;
    words >> verb >> table;
    verb = AsciiLower(verb);
    // In "update t set ..." the second word is the table already; in "delete from t ..." it is
    // "from", so one more word is read.
    if (verb == "delete" || verb == "insert") words >> table;  // past "from" / "into"
    if (table.empty() || (verb != "delete" && verb != "update" && verb != "insert")) return;
    Cleanup& c = cleanup[AsciiLower(table)];
    // A negative count is taken as 0, so that it cannot lower the sum of earlier statements.
    const int64_t rows = std::max<int64_t>(rowsAffected, 0);
    (verb == "delete" ? c.deleted : verb == "update" ? c.updated : c.added) += rows;
}

void RunReport::RefusedRows::Add(RefusedRow row) {
    Count& count = perTable[AsciiLower(row.sourceTable)];
    // A row goes into one of the two columns, but always into the total: a refused row with three
    // rows that belong to it gives refused 1, following 3, total 4.
    ++(row.follows.empty() ? count.refused : count.following);
    ++total;
    if (!row.follows.empty()) ++following;
    // Last, because the move empties the row whose fields the counters above read. Past kListed
    // rows only the counters grow, which bounds the memory a trial with very many refusals takes.
    if (listed.size() < kListed) listed.push_back(std::move(row));
}

std::string OpenedAs(const std::string& path) {
    // "host:path" or "host/port:path"; "C:\\..." is a drive letter and "/a/b" a local file.
    const size_t colon = path.find(':');
    // A colon at index 1 follows a single drive letter, so a host name needs at least two
    // characters before it.
    if (colon != std::string::npos && colon >= 2) {
        const std::string prefix = path.substr(0, colon);
        // One slash is allowed in the prefix for "host/port"; a leading slash, a backslash or a
        // second slash means the colon is part of a local path.
        if (prefix[0] != '/' && prefix.find('\\') == std::string::npos &&
            std::count(prefix.begin(), prefix.end(), '/') <= 1)
            return ToCp1251("сервер ") + prefix;
    }
    return ToCp1251("встроенный движок");
}

namespace {

// Which engine served a database and what the run took it to be.
std::string Engine(const RunReport::Database& d) {
    // The version is printed as it came, while the profile is Windows-1251 and goes through
    // Readable.
    return "  сервер: " + (d.serverVersion.empty() ? std::string("не сообщил версию") : d.serverVersion) +
           "; работа как с " + (d.profile.empty() ? std::string("-") : Readable(d.profile));
}

// A trial's refused rows: how many, per old table, and the first `listed` of them with their place.
void RefusedRowsText(const RunReport::RefusedRows& refused, size_t listed, std::string& out) {
    auto line = [&](const std::string& text) { out += text + "\n"; };
    line("");
    line(fmt::format("Строки, которые новая база не примет: {}", refused.total));
    if (refused.following > 0)
        line(fmt::format("  из них не записаны, так как не принята строка, к которой они относятся: {}",
                         refused.following));
    line("  по таблицам старой базы (отказ; из-за отказа в родительской строке):");
    for (const auto& [table, count] : refused.perTable)
        line(fmt::format("  {:<16} {:>9} {:>9}", table, count.refused, count.following));
    // The caller's limit may be above what was kept, so the smaller of the two bounds the loop.
    const size_t shown = std::min(listed, refused.listed.size());
    for (size_t i = 0; i < shown; ++i) {
        const RunReport::RefusedRow& row = refused.listed[i];
        line(fmt::format("  {}. {}", i + 1, Readable(row.where)));
        if (!row.follows.empty())
            line("     не записана: не принята строка, к которой она относится: " + Readable(row.follows));
        if (!row.failure.empty()) line(IndentedBy(Readable(row.failure), 5));
    }
    // Two different remainders: with 1500 refused, 1000 kept and 20 shown, the first line speaks
    // of 980 more in the report's file and the second says only the first 1000 are there. With all
    // 1000 shown, only the second line appears.
    if (static_cast<int64_t>(shown) < refused.total) {
        if (shown < refused.listed.size())
            line(fmt::format("  ... остальные {} перечислены в файле отчёта", refused.listed.size() - shown));
        if (static_cast<int64_t>(refused.listed.size()) < refused.total)
            line(fmt::format("  (в отчёт записаны первые {}, остальные только посчитаны по таблицам)",
                             refused.listed.size()));
    }
}

}  // namespace

std::string ReportText(const RunReport& r, size_t refusedListed) {
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    if (r.trial) {
        line("Отчёт о пробной конвертации базы данных Tarvik 1.9 в Tarvik 2.0");
        line(r.sourceAsFound
                 ? "Пробный запуск (--check): конвертация шла в рабочей копии новой базы, копия удалена; обе базы "
                   "данных остались как были."
                 : "Пробный запуск (--check): конвертация шла в рабочей копии новой базы, копия удалена; новая база "
                   "осталась как была, а генераторы старой базы не все возвращены к прежним значениям (см. "
                   "предупреждения).");
    } else {
        line("Отчёт о конвертации базы данных Tarvik 1.9 в Tarvik 2.0");
    }
    line("");
    line("Начало: " + LocalTime(r.start));
    line("Конец:  " + LocalTime(r.end));
    line("Старая база: " + r.source.path + " (" + Readable(r.source.openedAs) + ")");
    line(Engine(r.source));
    line("Новая база:  " + r.target.path + " (" + Readable(r.target.openedAs) + ")");
    line(Engine(r.target));
    line("Клиентская библиотека: " + (r.clientLibrary.empty() ? std::string("-") : r.clientLibrary) +
         (r.clientVersion.empty() ? std::string() : " (версия " + r.clientVersion + ")"));
    // Success is asked first, then whether the failure has a step to name; without one, only the
    // error text follows the result.
    if (r.succeeded) {
        line(r.trial ? "Результат: конвертация пройдёт успешно" : "Результат: успешно");
    } else if (r.errorStep.empty()) {
        line(r.trial ? "Результат: конвертация не пройдёт" : "Результат: ошибка");
        line(Indented(Readable(r.error)));
    } else {
        line("Результат: ошибка на шаге «" + Readable(r.errorStep) + "»");
        line(Indented(Readable(r.error)));
        // A kept converted file comes before the untouched-target message, since the operator then
        // has to replace a file by hand. A trial skips the second message because its heading has
        // told of the removed copy.
        if (!r.keptConverted.empty())
            line("Сконвертированная база сохранена в файле " + r.keptConverted + ", а файл " + r.target.path +
                 " остался свежей базой. Закройте программы, которые открыли " + r.target.path +
                 ", и замените его файлом " + r.keptConverted + " вручную.");
        else if (r.targetUntouched && !r.trial)
            line("Новая база не изменена: конвертация шла в её рабочей копии, копия удалена.");
    }

    line("");
    line("Этапы (секунды):");
    for (const auto& p : r.phases) line(fmt::format("  {:<45} {:>9.1f}", Readable(p.name), p.seconds));

    line("");
    line("Таблицы новой базы: записано строк; откуда; прочитано строк");
    line("  («-»: таблицу заполняют запросы самого этапа, не копирование таблицы)");
    if (!r.countsNotTaken.empty()) line(Indented(Readable(r.countsNotTaken)));
    for (const auto& [name, t] : r.targetTables) {
        // A table neither counted nor copied into says nothing the line above does not.
        if (t.before < 0 && t.after < 0 && t.sources.empty() && !r.countsNotTaken.empty()) continue;
        // The growth of the table during the run: 3 rows before and 10 after give 7. If either
        // count is missing the result is -1, which Count prints as "?".
        const int64_t written = t.before < 0 || t.after < 0 ? -1 : t.after - t.before;
        // Without a copied source there is no number of rows read to show, so a dash stands alone.
        line(fmt::format("  {:<16} {:>9}   {}{}", name, Count(written), t.sources.empty() ? "-" : t.sources,
                         t.sources.empty() ? "" : "; " + std::to_string(t.rowsRead)));
    }

    line("");
    line("Чистка старой базы: удалено; исправлено; добавлено строк");
    for (const auto& [name, c] : r.cleanup) {
        // AddCleanup makes an entry even for a statement that changed nothing; such tables are
        // left out here.
        if (c.deleted == 0 && c.updated == 0 && c.added == 0) continue;
        line(fmt::format("  {:<16} {:>9} {:>9} {:>9}", name, c.deleted, c.updated, c.added));
    }

    if (!r.writtenOneAtATime.empty()) {
        line("");
        line("Таблицы новой базы, записанные по одной строке (их триггеры могут брать значения генераторов, "
             "а повторная отправка отклонённого пакета взяла бы их снова):");
        for (const auto& [name, why] : r.writtenOneAtATime) line("  " + name + ": " + Readable(why));
    }

    // Appends to the same text, so the order of the calls is the order of the sections.
    if (r.refused.total > 0) RefusedRowsText(r.refused, refusedListed, out);

    line("");
    if (r.warnings.empty()) {
        line("Предупреждения: нет");
    } else {
        line(fmt::format("Предупреждения ({}):", r.warnings.size()));
        for (const std::string& w : r.warnings) line(Indented(Readable(w)));
    }
    return out;
}

std::string WriteReport(const std::filesystem::path& file, const RunReport& report) {
    // A plain create: the file gets the folder's usual permissions.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // With the default limit, every refused row the report kept is written.
    if (out) out << ReportText(report);
    // Flushed before the check, since buffered text may meet a full disk only now; left to the
    // destructor, that failure would go unnoticed and an empty string, meaning success, be
    // returned.
    if (out) out.flush();
    if (out) return {};
    return ToCp1251("Не удалось записать отчёт о конвертации в файл ") + file.string() +
           ToCp1251(". Проверьте права на папку и место на диске.");
}

// The step is kept before it is passed on, so the report has it even if the inner reporter throws.
// With no report attached the text is only passed on; an attached one is not owned and must
// outlive its use here.
void ReportingReporter::ShowProgress(const std::string& t) {
    if (report_) report_->currentStep = t;
    ForwardingReporter::ShowProgress(t);
}

void ReportingReporter::SetStepLabel(const std::string& t) {
    if (report_) report_->currentStep = t;
    ForwardingReporter::SetStepLabel(t);
}

// Shares one list with Warning, so the report shows both kinds in the order they came.
void ReportingReporter::ShowAttributeError(const std::string& t) {
    if (report_) report_->warnings.push_back(t);
    ForwardingReporter::ShowAttributeError(t);
}

void ReportingReporter::Warning(const std::string& t) {
    if (report_) report_->warnings.push_back(t);
    ForwardingReporter::Warning(t);
}

}  // namespace qx
