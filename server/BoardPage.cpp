/*
 * Builds the public board pages as HTML strings. A tournament version is a day number counted from
 * 1970-01-01, which is why the neighbouring days are simply version - 1 and version + 1. The query
 * is turned into a version first, and the caller then renders either the board with its rows or
 * the small error page. Both renderers end in the same page frame, which escapes the title but
 * inserts the body as it is, so text from outside must be escaped while the body is built.
 */
#include "server/BoardPage.h"

#include "server/Text.h"
#include "server/Tournament.h"

#include <chrono>
#include <cstdio>

namespace hoplark::server {
namespace {

const char* const kStyle = R"css(
body { margin: 0; background: #1a1d24; color: #eef1f5; font: 16px/1.4 "DejaVu Sans", sans-serif; }
main { max-width: 36em; margin: 0 auto; padding: 1.5em 1em 3em; }
h1 { margin: 0 0 .2em; font-size: 1.6em; }
.day { margin: 0 0 1em; color: #9fb3c8; }
nav { display: flex; justify-content: space-between; margin: 0 0 1em; }
nav a { color: #7fd1e6; text-decoration: none; }
nav .none { color: #555c66; }
table { width: 100%; border-collapse: collapse; }
th { text-align: left; color: #9fb3c8; font-weight: normal; border-bottom: 1px solid #39404c; padding: .3em .5em; }
td { padding: .45em .5em; }
tbody tr:nth-child(odd) { background: #1a7e98; }
tbody tr:nth-child(even) { background: #23485a; }
td.rank { width: 3em; color: #d9e6ee; }
td.score, th.score { text-align: right; font-variant-numeric: tabular-nums; }
td.name { overflow-wrap: anywhere; }
.empty { padding: 1em; background: #262b34; color: #9fb3c8; }
footer { margin-top: 1.5em; color: #737c88; font-size: .85em; }
)css";

std::optional<std::int64_t> parseDay(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    // The trailing %c detects leftovers: a fully used date converts exactly 3 fields, while an
    // extra character makes it 4 and is refused.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    // sscanf checks only the shape; `ok` refuses days such as 2026-02-30. 1970-01-01 gives 0 and
    // 1970-01-02 gives 1.
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok() || y < 1970) return std::nullopt;
    return std::chrono::sys_days(ymd).time_since_epoch().count();
}

std::string shownName(const BoardRow& row) {
    // As the game shows it: a player without a name is "Guest" and the start of the id.
    if (row.displayName.empty()) return ("Guest" + row.playerId).substr(0, 9);
    return row.displayName;
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + htmlEscape(title) + "</title><style>" + kStyle + "</style></head>\n<body><main>\n" + body +
           "</main></body></html>\n";
}

// The label goes in unescaped because callers pass entities such as &larr;. It must be fixed text,
// never player input.
std::string dayLink(std::int64_t version, const std::string& label) {
    return "<a href=\"/?day=" + TournamentCalendar::dateOf(version) + "\">" + label + "</a>";
}

} // namespace

// The first "day=" parameter decides, even when it is empty or invalid; a later one is not tried.
// The result is not compared with `current`, so it can be a later day.
std::optional<std::int64_t> boardPageVersion(const std::string& query, std::int64_t current) {
    std::size_t start = 0;
    while (start <= query.size()) {
        // Without a further "&" the end is the query size, so start moves past it and the loop
        // stops. An empty query makes one pass and yields `current`.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind("day=", 0) == 0) return parseDay(pair.substr(4));
        start = end + 1;
    }
    return current;
}

std::string renderBoardPage(std::int64_t version, std::int64_t current, const std::vector<BoardRow>& rows) {
    const std::string date = TournamentCalendar::dateOf(version);
    std::string body = "<h1>Hoplark daily tournament</h1>\n<p class=\"day\">" + date +
                       (version == current ? " (today, still open)" : " (finished)") + "</p>\n<nav>";
    // Day 0 is the earliest that parses, so it gets plain text instead of a link, and so does the
    // next day once the current one is shown.
    body += version > 0 ? dayLink(version - 1, "&larr; previous day") : "<span class=\"none\">&larr; previous day</span>";
    body += version < current ? dayLink(version + 1, "next day &rarr;") : "<span class=\"none\">next day &rarr;</span>";
    body += "</nav>\n";
    if (rows.empty()) {
        body += "<p class=\"empty\">No ranked scores on this day.</p>\n";
    } else {
        body += "<table><thead><tr><th>#</th><th>Player</th><th class=\"score\">Score</th></tr></thead>\n<tbody>\n";
        const std::size_t shown = std::min<std::size_t>(rows.size(), kBoardPageRows);
        for (std::size_t i = 0; i < shown; ++i) {
            // The rank comes from the row's zero-based position, not from the loop index, so
            // position 0 is shown as 1.
            body += "<tr><td class=\"rank\">" + std::to_string(rows[i].position + 1) + "</td><td class=\"name\">" +
                    htmlEscape(shownName(rows[i])) + "</td><td class=\"score\">" + std::to_string(rows[i].score) +
                    "</td></tr>\n";
        }
        body += "</tbody></table>\n";
    }
    body += "<footer>The best " + std::to_string(kBoardPageRows) +
            " of the day. Every ranked score was checked by playing its run again on the server.</footer>\n";
    return page("Hoplark daily tournament " + date, body);
}

// The message is escaped here, so callers pass plain text; the link leads back to the current day.
std::string renderBoardPageError(const std::string& message, std::int64_t current) {
    return page("Hoplark daily tournament", "<h1>Hoplark daily tournament</h1>\n<p class=\"empty\">" +
                                                htmlEscape(message) + "</p>\n<nav>" +
                                                dayLink(current, "today's board") + "</nav>\n");
}

} // namespace hoplark::server
