// The public page of the daily boards (GET /), in a real headless browser: its screenshot shows one stripe
// per row, and the page as the browser parsed it holds a name with markup as text.
#include "server/Tournament.h"
#include "tests/server/support/TestServer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <png.h>

namespace hoplark::testing {
namespace {

// Pixels lie row by row from the top with no padding, four bytes each, so rgba holds width *
// height * 4 bytes once readPng has filled it.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    // Returns red, green and blue and drops alpha. The caller keeps x below width and y below
    // height. With width 800, pixel (3, 2) starts at byte (2 * 800 + 3) * 4 = 6412; the casts make
    // that product a size_t rather than an int.
    std::array<int, 3> at(int x, int y) const {
        const auto* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Uses libpng's simplified two-step read: the first call fills in the size from the header, the
// second decodes into the buffer sized from it. A failure in either step gives an empty result.
std::optional<Image> readPng(const std::filesystem::path& file) {
    png_image image{};
    // libpng refuses the structure unless the version is set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    // Has to come before PNG_IMAGE_SIZE, which depends on the format; it also makes libpng convert
    // any colour type to the four bytes per pixel that at() expects.
    image.format = PNG_FORMAT_RGBA;
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which is the layout at() indexes.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
    return out;
}

// A file that cannot be opened reads as an empty string, so this can be used inside failure
// messages.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs Debian's chromium headless on `url` with these extra arguments; true when it exited with 0.
bool chromium(const std::filesystem::path& dir, const std::string& url, const std::string& args,
              const std::filesystem::path& output) {
    // The args go in unquoted, so a caller quotes paths inside them itself. A hung browser is
    // ended after 90 seconds with a nonzero status, which counts as failure. Each run overwrites
    // chromium.err.
    const std::string command = "timeout 90 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                                "--no-first-run --disable-extensions --user-data-dir='" +
                                (dir / "profile").string() + "' " + args + " '" + url + "' > '" + output.string() +
                                "' 2> '" + (dir / "chromium.err").string() + "'";
    return std::system(command.c_str()) == 0;
}

// Horizontal bands of the screenshot in the two row colours of the page's table, top to bottom.
std::vector<int> stripes(const Image& image) {
    // Pixels are compared exactly, so these must equal the rendered row backgrounds in every
    // channel; blended edge pixels of text count for neither colour.
    const std::array<int, 3> odd = {0x1a, 0x7e, 0x98};
    const std::array<int, 3> even = {0x23, 0x48, 0x5a};
    std::vector<int> bands; // 1: odd row, 2: even row
    int last = 0;
    for (int y = 0; y < image.height; ++y) {
        int kind = 0;
        int oddCount = 0, evenCount = 0;
        for (int x = 0; x < image.width; ++x) {
            const auto c = image.at(x, y);
            oddCount += c == odd;
            evenCount += c == even;
        }
        // A line belongs to a band when over a quarter of it has the colour, more than 200 pixels
        // at width 800, which leaves room for text and margins.
        if (oddCount > image.width / 4) kind = 1;
        else if (evenCount > image.width / 4) kind = 2;
        if (kind != 0 && kind != last) bands.push_back(kind);
        // Also reset by lines of neither kind, so a gap separates two bands of the same colour:
        // kinds 1, 1, 0, 1 give {1, 1}, while 1, 1, 2, 2 give {1, 2}.
        last = kind;
    }
    return bands;
}

TEST(BoardPage, ARealBrowserShowsOneRowPerPlayerAndNamesAsText) {
    TestDatabase db(Backend::Sqlite);
    TestServer server(db);
    // Five players give the five bands expected below. The empty name marks a player for whom
    // setName is skipped, which leads to the Guest check.
    const std::vector<std::pair<std::string, std::int64_t>> players = {
        {"<b>x</b>", 510}, {"Hopper", 480}, {"", 455}, {"Ring & Co", 300}, {"\"quoted\" 'name'", 120}};
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto [id, ticket] = server.login("device-page-" + std::to_string(i));
        if (!players[i].first.empty()) {
            ASSERT_EQ(server.setName(ticket, players[i].first).status, 200);
        }
        ASSERT_EQ(server.postScore(ticket, players[i].second).status, 200);
    }

    const auto page = server.get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(page.rawBody.find("<script"), std::string::npos);
    EXPECT_EQ(page.rawBody.find("<b>x</b>"), std::string::npos) << "names are escaped";

    const auto dir = db.directory();
    const auto shot = dir / "board.png";
    const std::string url = server.baseUrl() + "/";
    ASSERT_TRUE(chromium(dir, url, "--window-size=800,1000 --screenshot='" + shot.string() + "'", dir / "shot.out"))
        << "is chromium installed (scripts/install-deps.sh)? " << readFile(dir / "chromium.err");
    const auto image = readPng(shot);
    ASSERT_TRUE(image) << "no readable screenshot at " << shot;
    // Kept beside the test program for people to look at.
    const auto kept = std::filesystem::current_path() / "board-page.png";
    // Without overwrite_existing, a second run in the same directory would throw on the copy left
    // by the first.
    std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    std::cout << "[ page     ] screenshot " << kept << " " << image->width << "x" << image->height << "\n";
    EXPECT_EQ(stripes(*image), (std::vector<int>{1, 2, 1, 2, 1})) << "one band per row, alternating";

    // The browser's own parse of the page: the markup in the name is text in its cell, not an element.
    ASSERT_TRUE(chromium(dir, url, "--dump-dom", dir / "dom.html")) << readFile(dir / "chromium.err");
    const std::string dom = readFile(dir / "dom.html");
    // The dumped DOM is written out again from the parsed tree: text comes back with its angle
    // brackets escaped, whereas a real element would appear as a bare tag, which the next check
    // rules out.
    EXPECT_NE(dom.find("<td class=\"name\">&lt;b&gt;x&lt;/b&gt;</td>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<b>"), std::string::npos);
    EXPECT_NE(dom.find("Ring &amp; Co"), std::string::npos);
    EXPECT_NE(dom.find(">Hopper<"), std::string::npos);
    EXPECT_NE(dom.find(">510<"), std::string::npos);
    EXPECT_NE(dom.find(">Guest"), std::string::npos) << "a player without a name shows as the game shows it";
}

TEST(BoardPage, PagesByDayWithinWhatHasBegun) {
    TestDatabase db(Backend::Sqlite);
    TestServer server(db);
    const auto [id, ticket] = server.login("device-page-days");
    ASSERT_EQ(server.postScore(ticket, 77).status, 200);
    // The score is posted before the clock moves, so it belongs to the first day and today's board
    // is empty.
    server.clock().advance(std::chrono::hours(24));

    const auto today = server.get("/");
    EXPECT_NE(today.rawBody.find("No ranked scores"), std::string::npos);
    EXPECT_NE(today.rawBody.find("href=\"/?day=2026-01-01\""), std::string::npos) << "a link to the day before";
    const auto yesterday = server.get("/?day=2026-01-01");
    EXPECT_EQ(yesterday.status, 200);
    EXPECT_NE(yesterday.rawBody.find(">77<"), std::string::npos);
    EXPECT_NE(yesterday.rawBody.find("href=\"/?day=2026-01-02\""), std::string::npos) << "and to the next";
    struct Case {
        const char* query;
        int status;
    };
    // With the clock on 2026-01-02, the 3rd is a real date that has not begun, hence 404. The
    // others are not dates at all, hence 400; the last is a good date with a tag after it, which
    // the reply must not echo.
    for (const auto& c : {Case{"/?day=2026-01-03", 404}, Case{"/?day=2026-02-30", 400}, Case{"/?day=yesterday", 400},
                          Case{"/?day=2026-01-01%3Cscript%3E", 400}}) {
        SCOPED_TRACE(c.query);
        const auto reply = server.get(c.query);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.rawBody.find("<script"), std::string::npos);
    }
}

} // namespace
} // namespace hoplark::testing
