#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// What the server behind a connection can take beyond the SQL of InterBase 6: statements and
// parameter forms the program uses only where the profile allows them.
struct EngineProfile {
    enum class Family { InterBase, Firebird };
    Family family = Family::InterBase;
    int major = 6;
    int minor = 0;

    // The most careful profile: InterBase 6.
    static EngineProfile InterBase6() { return {}; }
    // Firebird 3 and later: every form the program knows.
    static EngineProfile Firebird3() { return {Family::Firebird, 3, 0}; }
    // From the server's own version texts (isc_info_firebird_version first where there is one); the
    // careful profile when they cannot be read.
    static EngineProfile FromVersionText(std::string_view firebirdVersion, std::string_view version);
    // A kind named in a setting: "interbase6" or "firebird"; nothing for anything else.
    static std::optional<EngineProfile> FromSetting(std::string_view kind);

    // CASE, COALESCE and NULLIF: Firebird 1.5 and later.
    bool TakesCaseAndCoalesce() const { return family == Family::Firebird && (major > 1 || minor >= 5); }
    // EXECUTE BLOCK with parameters: several inserts in one statement; Firebird 2.0 and later.
    bool TakesExecuteBlock() const { return family == Family::Firebird && major >= 2; }
    // Text sent into a blob parameter is made into the blob by the engine: Firebird 2.5 and later;
    // elsewhere the client writes the blob first.
    bool MakesBlobsFromText() const { return family == Family::Firebird && (major > 2 || (major == 2 && minor >= 5)); }

    // The monitoring table MON$ATTACHMENTS: Firebird 2.1 and later. From Firebird 3 it lists the
    // server's own workers too (MON$SYSTEM_FLAG 1).
    bool ShowsAttachments() const { return family == Family::Firebird && (major > 2 || (major == 2 && minor >= 1)); }
    bool ListsSystemAttachments() const { return family == Family::Firebird && major >= 3; }

    // CAST of a text blob to VARCHAR: Firebird 2.1 on; taken from 2.5, where text into blobs is sure too.
    bool CastsBlobsToText() const { return MakesBlobsFromText(); }

    // "InterBase 6", "Firebird 1.5", "Firebird 2.5", "Firebird 3+", for the report.
    std::string Name() const;

    friend bool operator==(const EngineProfile&, const EngineProfile&) = default;
};

}  // namespace qx
