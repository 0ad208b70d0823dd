/*
 * Builds the paths of two schema scripts under the compile-time folder QX_SCHEMA_DIR.
 */
#include "schema/SchemaFolder.h"

namespace qx {

std::filesystem::path SourceSchemaScript() { return std::filesystem::path(QX_SCHEMA_DIR) / "qx19_source.sql"; }

std::filesystem::path TargetSchemaScript() { return std::filesystem::path(QX_SCHEMA_DIR) / "qx20_target.sql"; }

}  // namespace qx
