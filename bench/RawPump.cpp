/*
 * Copies rows from a converted database into a fresh one with plain selects and inserts, timing
 * each table. It first aligns the columns and works out a load order that suits the foreign keys.
 * Then for each table it reads the columns, the primary key and the keys already present, and
 * pumps the rows whose keys are not among them. One read and one write transaction serve the whole
 * pump, with a retaining commit after each table.
 */
#include "bench/RawPump.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "bench/TargetCatalog.h"
#include "bench/TcpSegments.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Columns that the conversion added to the converted target (custom attributes) are added alike.
void AddMissingColumns(Connection& from, Transaction& fromTr, Connection& to, Transaction& toTr,
                       const std::string& table) {
    // Read once before the loop; the columns added below come from the other database's list, so
    // this one need not be refreshed.
    const std::vector<ColumnInfo> have = Columns(to, toTr, table);
    Statement ddl(to, toTr);
    for (const ColumnInfo& c : Columns(from, fromTr, table)) {
        const bool present =
            std::any_of(have.begin(), have.end(), [&](const ColumnInfo& h) { return h.name == c.name; });
        if (present) continue;
        ddl.Run(fmt::format("ALTER TABLE {} ADD {} {}", table, c.name, c.type));
        // Commits each new column at once, so that the statements prepared later can name it.
        toTr.CommitRetaining();
    }
}

// Referenced tables first, else the foreign key refuses the referring rows.
std::vector<std::string> LoadOrder(std::vector<std::string> tables,
                                   const std::vector<std::pair<std::string, std::string>>& foreignKeys) {
    // Takes one foreign key at a time and moves the referenced table to just before the referring
    // one. With tables A, B and a key from A to B, the order becomes B, A.
    for (const auto& [referring, referenced] : foreignKeys) {
        // A table that refers to itself sets no order between tables.
        if (referring == referenced) continue;
        auto from = std::find(tables.begin(), tables.end(), referring);
        auto to = std::find(tables.begin(), tables.end(), referenced);
        // Nothing to move when either table is not being pumped or the referenced one already
        // comes first.
        if (from == tables.end() || to == tables.end() || to < from) continue;
        // The name is copied because erase destroys the element and invalidates the iterators,
        // which is also why the referring table is searched for again.
        std::string moved = *to;
        tables.erase(to);
        tables.insert(std::find(tables.begin(), tables.end(), referring), moved);
    }
    return tables;
}

std::string KeyText(std::vector<Field>& keyColumns) {
    std::string key;
    for (Field& f : keyColumns) {
        key += f.AsText();
        // The separator keeps composite keys apart: without it ("1", "23") and ("12", "3") would
        // both read "123".
        key += '\x1f';
    }
    return key;
}

std::unordered_set<std::string> ExistingKeys(Connection& db, Transaction& tr, const std::string& table,
                                             const std::vector<std::string>& keyColumns) {
    std::unordered_set<std::string> keys;
    // Without a primary key the initial rows can't be recognised; the empty set makes the caller
    // pump every row.
    if (keyColumns.empty()) return keys;
    std::string list;
    for (const std::string& k : keyColumns) list += (list.empty() ? "" : ", ") + k;
    Statement st(db, tr);
    st.Run(fmt::format("select {} from {}", list, table));
    std::vector<Field> fields;
    // The fields are fetched once and read again after each Next, when they give the values of the
    // current row.
    for (size_t i = 0; i < keyColumns.size(); ++i) fields.push_back(st.Column(static_cast<int>(i)));
    for (; !st.Eof(); st.Next()) keys.insert(KeyText(fields));
    st.Close();
    return keys;
}

}  // namespace

std::vector<TableFigure> RawPump(const ConnectionParams& convertedParams, const ConnectionParams& freshParams,
                                 const std::vector<std::string>& tables) {
    Connection converted(convertedParams);
    Connection fresh(freshParams);
    converted.Open();
    fresh.Open();
    Transaction readTr(converted);
    Transaction writeTr(fresh);
    readTr.Start();
    writeTr.Start();

    // Has to finish before the loop below, which takes its column list from the fresh target; a
    // column still missing there would not be copied.
    for (const std::string& table : tables) AddMissingColumns(converted, readTr, fresh, writeTr, table);
    // The keys are read from the fresh target, since it is the one that checks the inserted rows.
    const std::vector<std::string> order = LoadOrder(tables, ForeignKeys(fresh, writeTr));

    std::vector<TableFigure> figures;
    Statement select(converted, readTr);
    Statement insert(fresh, writeTr);
    for (const std::string& table : order) {
        // Untimed: what the table needs to be told apart from the fresh target's own rows.
        const std::vector<ColumnInfo> columns = Columns(fresh, writeTr, table);
        const std::vector<std::string> keyColumns = PrimaryKey(fresh, writeTr, table);
        // Collected before the first insert into this table, so the set holds only rows the pump
        // did not write there.
        const std::unordered_set<std::string> initialKeys = ExistingKeys(fresh, writeTr, table, keyColumns);
        std::string names, markers;
        // Both lists come from the same columns in the same order: ID and NAME give "ID, NAME" and
        // ":ID, :NAME".
        for (const ColumnInfo& c : columns) {
            names += (names.empty() ? "" : ", ") + c.name;
            markers += (markers.empty() ? ":" : ", :") + c.name;
        }

        TableFigure figure{table};
        const int64_t segmentsBefore = TcpSegmentsSent();
        // The timed part covers the select, preparing the insert, the row loop and the commit.
        const Clock::time_point start = Clock::now();
        select.Run(fmt::format("select {} from {}", names, table));
        insert.SetText(fmt::format("insert into {} ({}) values ({})", table, names, markers));
        // Fields are looked up once per table, so the row loop does no searching by name. sources
        // and targets run in parallel: entry i of both is the same column.
        std::vector<Field> sources, targets, keys;
        for (size_t i = 0; i < columns.size(); ++i) {
            sources.push_back(select.Column(static_cast<int>(i)));
            targets.push_back(insert.Param(columns[i].name));
        }
        for (const std::string& k : keyColumns) keys.push_back(select.Column(k));
        for (; !select.Eof(); select.Next()) {
            // The emptiness test comes first, so a table that started empty builds no key text for
            // its rows.
            if (!initialKeys.empty() && initialKeys.count(KeyText(keys))) continue;
            for (size_t i = 0; i < sources.size(); ++i) targets[i].SetVariant(sources[i].AsVariant());
            insert.Execute();
            ++figure.rows;
        }
        select.Close();
        // Inside the timed part, so each table bears the cost of its own commit. The transaction
        // stays usable for the next table's catalogue queries and inserts.
        writeTr.CommitRetaining();
        figure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        figure.segments = TcpSegmentsSent() - segmentsBefore;
        figures.push_back(figure);
    }
    // The insert is reused for all tables, so it is closed only here, before its transaction ends.
    insert.Close();
    writeTr.Commit();
    readTr.Commit();
    return figures;
}

}  // namespace qx::bench
