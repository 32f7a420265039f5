/*
 * Makes one pass over the text, gathering characters into a field, fields into a row and rows into
 * the result, and accepts whatever it meets without reporting an error.
 */
#include "game/consent/Csv.h"

std::vector<std::vector<std::string>> readCsv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;      // inside a quoted part
    bool lineHasText = false; // the current line is not empty
    // The last field of a line has no comma after it, so it is added here: "a," gives "a" and an
    // empty field.
    auto endRow = [&] {
        if (lineHasText) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        lineHasText = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Skipping the second quote keeps it from being read as the closing one: "x""y" in
                // quotes gives x"y.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '\r') {
                field += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            continue;
        }
        lineHasText = true;
        if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    // Keeps a last line that has no line break; after a final line break it adds nothing.
    endRow();
    return rows;
}
