/*
 * Reads the SQL dialect and a version text out of raw answer bytes through InfoBuffer; a missing
 * dialect is an error, a missing version only an empty string.
 */
#include "db/ServerFacts.h"

#include <algorithm>

#include "db/ClientApi.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/InfoBuffer.h"

namespace qx {

int DialectFromAnswer(std::string_view answer, const std::string& nameForMessages) {
    const auto dialect = InfoBuffer(answer.data(), answer.size()).IntegerItem(isc_info_db_sql_dialect);
    if (!dialect || *dialect < 1 || *dialect > 3)
        throw Error(ToCp1251("Сервер не сообщил диалект SQL базы данных ") + nameForMessages +
                    ToCp1251(".\rПроверьте, что это база данных InterBase или Firebird и что сервер работает."));
    return static_cast<int>(*dialect);
}

std::string VersionFromAnswer(std::string_view answer, unsigned char item) {
    const auto found = InfoBuffer(answer.data(), answer.size()).Find(item);
    if (!found || found->value.size() < 2) return {};
    // The byte after the count is the first text's length. The value {1, 3, 'a', 'b', 'c'} gives
    // "abc"; a length of 9 there is cut to the three bytes that follow.
    const std::size_t length = static_cast<unsigned char>(found->value[1]);
    return std::string(found->value.substr(2, std::min(length, found->value.size() - 2)));
}

}  // namespace qx
