#include "transfer/TransferFixture.h"

#include <fmt/format.h>

namespace qx::test {

void TransferFixture::SourceDdl(std::string_view sql) {
    ExecSource(sql);
    run.tr1.CommitRetaining();
}

void TransferFixture::TargetDdl(std::string_view sql) {
    ExecTarget(sql);
    run.tr2.CommitRetaining();
}

void TransferFixture::SetMap(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    run.columns.Clear();
    for (const auto& [source, target] : pairs) run.columns.Add(source, target);
}

int64_t TransferFixture::GeneratorValue(std::string_view generator) {
    return TargetInt(fmt::format("select gen_id({}, 0) from rdb$database", generator));
}

}  // namespace qx::test
