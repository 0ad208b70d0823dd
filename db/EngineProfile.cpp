/*
 * Turns a server's version text, or a kind named in a setting, into an EngineProfile.
 * FromVersionText looks for a Firebird name in both texts before it accepts the classic form, and
 * falls back to InterBase 6 when nothing can be read.
 */
#include "db/EngineProfile.h"

#include <cctype>

namespace qx {

namespace {

// "major.minor" at `pos`; false when the text has no digits there.
bool ReadVersion(std::string_view text, std::size_t pos, int& major, int& minor) {
    // Reads at most four digits, so value cannot overflow, and moves pos past them for the next
    // call.
    auto number = [&](int& value) {
        const std::size_t start = pos;
        value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 4)
            value = value * 10 + (text[pos++] - '0');
        return pos > start;
    };
    if (!number(major)) return false;
    minor = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // The result may be ignored: without digits after the point, minor stays 0.
        number(minor);
    }
    return true;
}

// Firebird names itself after the classic version: "LI-V6.3.11.33637 Firebird 3.0".
std::optional<EngineProfile> FirebirdIn(std::string_view text) {
    constexpr std::string_view kName = "Firebird ";
    const std::size_t at = text.find(kName);
    EngineProfile profile{EngineProfile::Family::Firebird, 0, 0};
    if (at == std::string_view::npos || !ReadVersion(text, at + kName.size(), profile.major, profile.minor))
        return std::nullopt;
    return profile;
}

// InterBase gives only the classic form: "WI-V6.0.1.6".
std::optional<EngineProfile> InterBaseIn(std::string_view text) {
    const std::size_t at = text.find("-V");
    EngineProfile profile;
    if (at == std::string_view::npos || !ReadVersion(text, at + 2, profile.major, profile.minor)) return std::nullopt;
    return profile;
}

}  // namespace

EngineProfile EngineProfile::FromVersionText(std::string_view firebirdVersion, std::string_view version) {
    if (auto p = FirebirdIn(firebirdVersion)) return *p;
    if (auto p = FirebirdIn(version)) return *p;
    // Must come last: "LI-V6.3.11.33637 Firebird 3.0" would match here too, as InterBase 6.3.
    if (auto p = InterBaseIn(version)) return *p;
    return InterBase6();
}

std::optional<EngineProfile> EngineProfile::FromSetting(std::string_view kind) {
    // The match is exact, case included.
    if (kind == "interbase6") return InterBase6();
    if (kind == "firebird") return Firebird3();
    return std::nullopt;
}

std::string EngineProfile::Name() const {
    if (family == Family::InterBase) return "InterBase 6";  // every InterBase is taken as the oldest
    // 3.0 and 5.0 share one name; below 3 the minor version is shown, as in "Firebird 2.5".
    if (major >= 3) return "Firebird 3+";
    return "Firebird " + std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace qx
