/*
 * Converts column values between the forms that drivers return, and picks the back end from the
 * URL's scheme. The conversions are lenient about type, but a column index out of range throws.
 */
#include "server/Database.h"

#include <charconv>

namespace hoplark::server {

std::int64_t SqlRow::integer(std::size_t column) const {
    const auto& v = values.at(column);
    // SQL NULL and text without a leading number both come out as 0, so a caller that must tell
    // them from a real zero asks isNull first.
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::int64_t out = 0;
        // Sums come back as "123" or, from some drivers, "123.0"; the integer part is what counts.
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

std::string SqlRow::text(std::size_t column) const {
    const auto& v = values.at(column);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return {};
}

std::unique_ptr<Database> openDatabase(const std::string& url, const DatabaseOptions& options) {
    if (url.rfind("sqlite:", 0) == 0) {
        std::string path = url.substr(7);
        // Accept sqlite:///abs/path and sqlite://rel as well as sqlite:PATH.
        if (path.rfind("//", 0) == 0) path = path.substr(2);
        if (path.empty()) throw std::invalid_argument("the sqlite: database URL names no file");
        return openSqliteDatabase(path, options);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        return openPostgresDatabase(url, options);
    }
    throw std::invalid_argument("unsupported database URL (expected sqlite:PATH or postgresql://...)");
}

std::string redactDatabaseUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const auto at = url.find('@', scheme + 3);
    if (at == std::string::npos) return url;
    const auto colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

} // namespace hoplark::server
