#include "shell/core/GeneratorPutBack.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/RunDatabases.h"

namespace qx {

namespace {

// What the run did to it: it only ever raises a generator of the old database.
std::string RunMoved(const std::optional<int64_t>& runLeft) {
    if (!runLeft)
        return ToCp1251("конвертация брала из него ключи оператором, который не выполнился, поэтому неизвестно, "
                        "докуда она его подняла");
    return ToCp1251(fmt::format("конвертация подняла его до {}", *runLeft));
}

std::string Why(const SourceGenerators::Left& left) {
    using Why = SourceGenerators::Left::Why;
    switch (left.why) {
        case Why::MovedByOthers:
            return ToCp1251("конвертация его не двигала, его сдвинула другая программа");
        case Why::OthersAttached:
            return RunMoved(left.runLeft) +
                   ToCp1251("; к базе подключены другие программы, которые могли за это время взять из него ключи, "
                            "поэтому он не возвращён назад: возвращённый, он выдал бы их ключи снова");
        case Why::DrawFailed:
            return RunMoved(left.runLeft) + ToCp1251("; поэтому он не возвращён назад");
        case Why::DrawnByOthers: break;
    }
    return RunMoved(left.runLeft) + ToCp1251(", а другая программа тоже брала из него ключи; он не возвращён назад, "
                                             "чтобы выданные ей ключи не выдавались снова");
}

std::string LeftText(const SourceGenerators::Left& left) {
    return fmt::format("\r  {}: {} {}, {} {} ({})", left.name, ToCp1251("был"), left.before, ToCp1251("сейчас"),
                       left.now, Why(left));
}

std::string Header(const std::filesystem::path& sourceFile) {
    return ToCp1251("Генераторы базы данных Tarvik 1 (файл ") + PathText(sourceFile) +
           ToCp1251(") не все возвращены к значениям, которые были до запуска; строки старой базы не изменены.");
}

}  // namespace

void PutBackSourceGenerators(const SourceGenerators& found, RunContext& run, const RunSettings& settings,
                             const std::filesystem::path& sourceFile) {
    const GeneratorMoves& moves = run.sourceGeneratorMoves;
    std::string text;
    try {
        // Our own attachments: the run's, while it lasts, and the one that puts the values back.
        const SourceGenerators::Outcome outcome =
            found.PutBack(SourceConnection(settings, sourceFile), moves, run.db1.IsOpen() ? 2 : 1);
        if (outcome.left.empty()) return;
        text = Header(sourceFile);
        for (const SourceGenerators::Left& left : outcome.left) text += LeftText(left);
    } catch (const Error& e) {
        // Where they stand now is not known: what the run did is all there is to say.
        std::string moved;
        for (const auto& [name, span] : moves.Spans()) {
            if (!span.failed && span.last == span.first) continue;  // only read
            const auto before = found.Values().find(name);
            moved += fmt::format("\r  {}: {} {}, {}", name, ToCp1251("был"),
                                 before == found.Values().end() ? "?" : std::to_string(before->second),
                                 RunMoved(moves.Last(name)));
        }
        if (moved.empty()) return;  // the run moved none of them
        text = Header(sourceFile) + ToCp1251(" Проверить, где они стоят, не удалось; конвертация двигала:") + moved +
               "\r" + e.what();
    }
    run.report.sourceAsFound = false;
    run.reporter.Warning(text);
}

}  // namespace qx
