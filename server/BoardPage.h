#pragma once

// The public web page of the daily boards: plain HTML and CSS, no scripts, every name escaped. One day per
// page, the top rows only, with links to the day before and after.

#include "server/Store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hoplark::server {

inline constexpr int kBoardPageRows = 100;

// The tournament a page query asks for: "day=YYYY-MM-DD" (other parameters are ignored); `current` when
// there is none. Nothing when the day is not a valid date.
std::optional<std::int64_t> boardPageVersion(const std::string& query, std::int64_t current);

// The page of one day's board (rows best first, at most kBoardPageRows of them are shown).
std::string renderBoardPage(std::int64_t version, std::int64_t current, const std::vector<BoardRow>& rows);

// A small page for a day that cannot be shown.
std::string renderBoardPageError(const std::string& message, std::int64_t current);

} // namespace hoplark::server
