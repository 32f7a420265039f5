// hoplark-sim: the game headless at a fixed frame step, driven by scripted input; prints what happened.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <filesystem>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"
#include "game/replay/Replay.h"
#include "game/replay/RunRecorder.h"
#include "ReplayCommands.h"
#include "apps/CliChecks.h"
#include "SimRun.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/obstacles/PoolManager.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/pickups/PickupManager.h"
#include "game/scene/MyScene.h"
#include "game/services/SocialManager.h"
#include "game/tools/BotPlayer.h"
#include "game/tools/DailyLayout.h"
#include "game/scene/DailyScene.h"
#include "game/tools/ColliderWatch.h"
#include "game/services/Analytics.h"
#include "game/services/DeviceRating.h"
#include "game/services/EncryptedPrefs.h"
#include "platform/desktop/AnalyticsJournal.h"
#include "platform/desktop/Paths.h"
#include "SimServices.h"

namespace {

// When the finger is on the screen: a list of [down, up) intervals in seconds of simulated time.
struct InputScript {
    // Bot is a kind of its own although touching() answers false for it: the run asks BotPlayer
    // instead, which needs the engine and not only the time.
    enum class Kind { None, Hold, Tap, Intervals, Bot } kind = Kind::None;
    double period = 0.5;
    std::vector<std::pair<double, double>> intervals;

    // Depends on the time alone, with no state between calls, so the same tick gets the same
    // answer in each run.
    bool touching(double t) const {
        switch (kind) {
        case Kind::None:
        case Kind::Bot: return false;
        case Kind::Hold: return true;
        // The finger is down for the first half of each period, starting at time 0. With a period
        // of 0.5 it is down at 0.2 s, up at 0.3 s and down again at 0.6 s.
        case Kind::Tap: return std::fmod(t, period) < period * 0.5;
        case Kind::Intervals:
            // The end is excluded, so [1, 2] and [2, 3] together hold the finger down without a
            // gap, and [1, 1] never touches. Intervals may overlap or come in any order, since the
            // whole list is searched.
            for (const auto& [down, up] : intervals)
                if (t >= down && t < up) return true;
            return false;
        }
        return false;
    }
};

// The keywords are tried first and anything else is taken as a file path, so a file named "hold"
// has to be given as "./hold". On failure the result is empty and `error` holds the message for
// the user.
std::optional<InputScript> parseInput(const std::string& choice, std::string& error) {
    InputScript s;
    if (choice == "none") return s;
    if (choice == "bot") {
        s.kind = InputScript::Kind::Bot;
        return s;
    }
    if (choice == "hold") {
        s.kind = InputScript::Kind::Hold;
        return s;
    }
    if (choice.rfind("tap:", 0) == 0) {
        try {
            // Throws both for text that does not start with a number and for a value out of range;
            // both are reported as not a number.
            s.period = std::stod(choice.substr(4));
        } catch (...) {
            error = "tap period is not a number: " + choice.substr(4);
            return std::nullopt;
        }
        // Written as a negated test so that NaN is refused too, since stod accepts "nan" and
        // "inf". An infinite period would keep the finger down for the whole run.
        if (!(s.period > 0.0) || !std::isfinite(s.period)) {
            error = "tap period must be a number of seconds above 0";
            return std::nullopt;
        }
        s.kind = InputScript::Kind::Tap;
        return s;
    }
    // A day of play changing the finger at every tick is some 60 MB of times written out; nothing real is larger.
    constexpr std::size_t kMaxInputFileBytes = std::size_t{64} << 20;
    const engine::io::ReadResult in = engine::io::readFile(choice, kMaxInputFileBytes);
    if (!in.ok) {
        // The accepted forms are listed only when there is no such file, which is what a mistyped
        // keyword looks like.
        error = "cannot read input file " + choice + ": " + in.error +
                (in.exists ? "" : " (expected none, hold, bot, tap:PERIOD or a JSON file)");
        return std::nullopt;
    }
    try {
        // Parse errors and the errors thrown below all end in the one catch, which puts the file's
        // name in front of the reason.
        nlohmann::json doc = nlohmann::json::parse(in.contents);
        if (!doc.is_array()) throw std::runtime_error("the top level must be a list");
        // Plain times are gathered first and paired after the loop, because an entry's meaning,
        // down or up, depends on its position in the list.
        std::vector<double> flat;
        for (const auto& item : doc) {
            if (item.is_array()) {
                if (item.size() != 2 || !item[0].is_number() || !item[1].is_number())
                    throw std::runtime_error("each pair must be [down, up] in seconds");
                s.intervals.emplace_back(item[0].get<double>(), item[1].get<double>());
            } else if (item.is_number()) {
                flat.push_back(item.get<double>());
            } else {
                throw std::runtime_error("entries must be numbers (seconds)");
            }
        }
        if (!flat.empty()) {
            // A file uses one form or the other; in a mixture the order of the plain times against
            // the pairs would be unclear.
            if (!s.intervals.empty()) throw std::runtime_error("mix of pairs and plain times");
            // An odd last time has no "up", so the finger stays down to the end: [1, 2, 5] becomes
            // [1, 2) and [5, 1e300). An empty list gives no intervals and a finger that never
            // touches.
            for (std::size_t i = 0; i < flat.size(); i += 2)
                s.intervals.emplace_back(flat[i], i + 1 < flat.size() ? flat[i + 1] : 1e300);
        }
        // Equal times pass and simply never touch; [3, 2] is refused. The negated test also turns
        // away a NaN.
        for (const auto& [d, u] : s.intervals)
            if (!(u >= d)) throw std::runtime_error("a finger comes up before it goes down");
    } catch (const std::exception& e) {
        error = "bad input file " + choice + ": " + e.what();
        return std::nullopt;
    }
    s.kind = InputScript::Kind::Intervals;
    return s;
}

// "3,17,40" into its positive indices.
bool parseIndexList(const std::string& text, std::set<long long>& out, std::string& error) {
    // The option's default is the empty text, which means no indices and is not an error.
    if (text.empty()) return true;
    std::size_t start = 0;
    // With <= the loop runs once more when the text ends in a comma: for "3," the start is then 2,
    // equal to the length, and the empty item found there is refused. With < the trailing comma
    // would pass unnoticed.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long v = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // from_chars stops at the first character it cannot use, so the end is compared too: "4x"
        // is refused, as are " 4", "0" and a number too large for long long.
        if (item.empty() || ec != std::errc{} || end != item.data() + item.size() || v < 1) {
            error = "not a list of 1-based indices: \"" + text + "\" (expected I,J,... with each at least 1)";
            return false;
        }
        // A set, so a repeated index counts once. Indices read before a bad one stay in `out`, so
        // the caller must not use it after a failure.
        out.insert(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

// Parses the command line, then takes one of three ways: replay or verify, the daily layout, or a
// simulated run. The first two return before any services or engine are created here. In the
// simulated run, exit code 2 means bad arguments or settings, found before the first tick, and 1
// means that the replay could not be written.
int main(int argc, char** argv) {
    CLI::App app{"Hoplark simulator: runs the game headless at a fixed frame step and reports the run"};
    // These values are the defaults: CLI11 writes to a variable only when its option is given.
    std::string mode = "classic";
    double seconds = 60.0;
    double dt = 1.0 / 60.0;
    std::string inputChoice = "none";
    std::string dataDir;
    bool json = false;
    bool verbose = false;
    long long seed = 1;
    bool timing = false;
    app.add_option("--mode", mode, "Game mode: classic, or daily (the day's seeded level)")
        ->check(CLI::IsMember({"classic", "daily"}));
    app.add_option("--seconds", seconds, "Simulated seconds to run at most")->check(cli_checks::positiveNumber());
    app.add_option("--dt", dt,
                   "Display frame time in seconds, as a window showing the run would have (default 1/60). The game "
                   "itself advances in fixed ticks of 1/60 s whatever it is: each display frame runs the ticks "
                   "that fall due in it, so the same input gives the same run, bit for bit, at every --dt; "
                   "scripted input is read at each tick's time")
        ->check(cli_checks::numberIn(1e-4, 0.25));
    app.add_option("--input", inputChoice,
                   "Finger input: none, hold, bot (plays like a person), tap:PERIOD (seconds), or a JSON file listing the times the finger "
                   "goes down and up ([down, up, down, up, ...] or [[down, up], ...])");
    app.add_option("--data-dir", dataDir, "Folder for preferences and records (default: kept in memory)");
    app.add_option("--seed", seed,
                   "Classic: seed of the spawner's random source. Daily: the cached daily seed to play (negative: "
                   "today's date seed, UTC)")
        ->check(CLI::Range(-2147483648LL, 4294967295LL));
    std::string server;
    std::string signInName;
    app.add_option("--server", server,
                   "Address of the game services (default http://127.0.0.1:8077 with --sign-in): the run signs in, "
                   "loads and merges the records before it starts and saves them after it ends")
        ->check(cli_checks::serverAddress());
    app.add_option("--sign-in", signInName,
                   "Sign in with this user name (made on first use); the password comes from the environment "
                   "variable HOPLARK_PASSWORD. Without it, a session saved in --data-dir is used");
    std::string platformIds;
    app.add_option("--platform-ids", platformIds,
                   "JSON file of the achievements' and leaderboards' identifiers on the game services "
                   "({\"Score50\": \"...\", \"HighScore\": \"...\"}); unnamed ones keep the game's own names")
        ->check(CLI::ExistingFile);
    // Compared with "take" at each tick of the run and copied into the report if an offer was
    // answered.
    std::string secondChance = "decline";
    app.add_option("--second-chance", secondChance,
                   "The answer to the second-chance offer, once it has faded in: take (the run goes on) or decline")
        ->check(CLI::IsMember({"take", "decline"}))
        ->capture_default_str();
    app.add_flag("--json", json, "Print one JSON object with the results");
    app.add_flag("--timing", timing,
                 "Add the run's real time (wallSeconds) and how many times faster than real time it ran (speedup)");
    app.add_flag("-v,--verbose", verbose, "Show the game's log lines");

    // The parser fills most of these options directly. The two index lists arrive as text and are
    // turned into sets after parsing, where a bad list can be reported.
    DailyLayoutOptions layout;
    std::string occupied, noObstacle;
    bool layoutJson = false;
    CLI::App* layoutCommand = app.add_subcommand(
        "daily-layout", "Lay out a daily level with the generator alone (no scene, no clock) and print it as JSON");
    layoutCommand->add_option("--seed", layout.seed, "Cached daily seed (negative: today's date seed, UTC)")
        ->required()
        ->check(CLI::Range(-2147483648LL, 2147483647LL));
    layoutCommand->add_option("--count", layout.count, "Records to list (whole spawn steps are made until there are as many)")
        ->required()
        ->check(CLI::Range(0LL, 10000000LL));
    // Set before the option is added, so leaving out --colors keeps the scene's own palette
    // length.
    layout.colors = sceneBackgroundColorCount();
    layoutCommand->add_option("--colors", layout.colors, "Background palette length (default: the scene's; 0: no colour manager)")
        ->check(CLI::Range(0, 1000000));
    layoutCommand->add_flag("--trace", layout.trace, "Also list every draw as [kind, min, max, result]");
    layoutCommand->add_option("--occupied", occupied, "1-based empty-space tests answered \"occupied\" (I,J,...)");
    layoutCommand->add_option("--no-obstacle", noObstacle, "1-based obstacle takes answered \"none free\" (I,J,...)");
    layoutCommand->add_flag("--json", layoutJson, "Print one JSON object (the only output form)");

    std::string recordFile;
    app.add_option("--record", recordFile,
                   "Write the run's replay to this file (see docs/replay-format.md), also when --seconds cuts the "
                   "run short");
    std::string replayFile;
    bool replayJson = false;
    CLI::App* replayCommandLine =
        app.add_subcommand("replay", "Re-run a replay headless and print the run's report, as the run it was recorded from did");
    replayCommandLine->add_option("FILE", replayFile, "The replay")->required();
    replayCommandLine->add_flag("--json", replayJson, "Print one JSON object on one line");
    // Shares its variable with the --timing of a plain run, so the flag works on either side of
    // the word "replay".
    replayCommandLine->add_flag("--timing", timing, "Add the re-run's real time and speed-up");
    VerifyRequest verify;
    CLI::App* verifyCommandLine = app.add_subcommand(
        "verify",
        "Re-run a replay and check its claim. Exit 0: whole, of this format and build, scoring N (and playing seed S); "
        "1: it does not (with the reason); 2: usage error, or a file that is unreadable, damaged, truncated or not a "
        "replay. With --json stdout holds one object: verified, reason, score, seed, mode, gameSeconds (played time, "
        "pauses excluded), ticks");
    verifyCommandLine->add_option("FILE", verify.file, "The replay")->required();
    verifyCommandLine->add_option("--expect-score", verify.expectScore, "The score the run claims")->required();
    // Bound to an optional: without the option no seed is expected, which differs from expecting
    // seed 0.
    verifyCommandLine->add_option("--expect-seed", verify.expectSeed, "The seed the run must play");
    verifyCommandLine->add_option("--cpu-seconds", verify.cpuSeconds, "Give up (exit 1) past this much CPU time")
        ->check(cli_checks::positiveNumber());
    verifyCommandLine->add_flag("--json", verify.json, "Print one JSON object whatever the outcome");
    // A verifier's caller reads stdout: it gets its one object there even for a bad command line.
    const auto verifyReport = [argc, argv](const CLI::ParseError& e) {
        // The raw arguments are searched because parsing has failed, so verify.json may not have
        // been set yet.
        bool verifying = false, wantsJson = false;
        for (int i = 1; i < argc; ++i) {
            verifying = verifying || std::string(argv[i]) == "verify";
            wantsJson = wantsJson || std::string(argv[i]) == "--json";
        }
        // Holds the same keys as the object described in the help text, with null for what is
        // unknown, so a caller can read them without first checking that they exist.
        if (verifying && wantsJson)
            std::cout << nlohmann::json{{"verified", false}, {"reason", std::string("usage: ") + e.what()}, {"score", nullptr},
                                        {"seed", nullptr}, {"mode", nullptr}, {"gameSeconds", nullptr}, {"ticks", nullptr}}
                             .dump()
                      << "\n";
    };
    // A value here means the program is to stop with that exit code; an empty one means the
    // options are ready to use.
    if (std::optional<int> exit = cli_checks::parse(app, argc, argv, "hoplark-sim", verifyReport)) return *exit;
    if (*replayCommandLine || *verifyCommandLine) {
        engine::log::setConsoleEnabled(verbose);
        // The same fixed rating as the simulated run installs below, so a replay recorded here is
        // run again under the same value. It is static because install() gets only its address.
        static FixedDeviceRating replayRating(3.0f);
        DeviceRating::install(&replayRating);
        EncryptedPrefs::configureFromEnvironment();
        return *replayCommandLine ? replayCommand(replayFile, replayJson, timing) : verifyCommand(verify);
    }

    if (*layoutCommand) {
        std::string listError;
        // The second list is parsed only if the first is good, so listError names the first bad
        // list.
        if (!parseIndexList(occupied, layout.occupied, listError) || !parseIndexList(noObstacle, layout.noObstacle, listError)) {
            std::fprintf(stderr, "hoplark-sim daily-layout: %s\n", listError.c_str());
            return 2;
        }
        engine::log::setConsoleEnabled(verbose);
        try {
            // A bad list has already returned 2; an exception from the generator itself gives exit
            // code 1.
            std::cout << dailyLayout(layout) << "\n";
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hoplark-sim daily-layout: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    std::string error;
    // Loaded before the services and the engine exist, so both start with the final identifiers.
    // Without the option the built-in names stay.
    if (!platformIds.empty() && !SocialManager::loadPlatformIds(platformIds, &error)) {
        std::fprintf(stderr, "hoplark-sim: --platform-ids: %s\n", error.c_str());
        return 2;
    }
    // Checked before anything is signed in or opened, so a wrong --input ends the program without
    // touching the records.
    std::optional<InputScript> script = parseInput(inputChoice, error);
    if (!script) {
        std::fprintf(stderr, "hoplark-sim: %s\n", error.c_str());
        return 2;
    }
    engine::log::setConsoleEnabled(verbose);

    static FixedDeviceRating rating(3.0f);
    DeviceRating::install(&rating);

    EncryptedPrefs::configureFromEnvironment();
    // With a data folder the run's analytics events are journalled there as the game's are (never sent).
    std::optional<platform::desktop::AnalyticsJournal> analyticsJournal;
    // Declared outside the block below because AnalyticsServices is given their addresses: they
    // have to live until the end of main, not just of the block.
    std::optional<platform::desktop::JournalOnlyAnalyticsClient> analyticsClient;
    std::optional<engine::analytics::TypedEventStore> engineAnalytics;
    if (!dataDir.empty()) {
        // A folder that cannot hold the records is refused before the run, which would lose them unsaid.
        std::string dirError;
        // An empty path is the sign of failure; dirError then says why.
        if (platform::desktop::dataDirectory(dataDir, &dirError).empty()) {
            std::fprintf(stderr, "hoplark-sim: --data-dir: %s\n", dirError.c_str());
            return 2;
        }
        analyticsJournal.emplace(dataDir);
        // Built on the journal, so the journal has to be there first.
        analyticsClient.emplace(*analyticsJournal);
        engineAnalytics.emplace(std::filesystem::path(dataDir) / "engine-analytics.jsonl");
        AnalyticsServices::install(&*analyticsClient, &*engineAnalytics);
    }
    // Destroyed before the analytics objects declared above it and after the engine declared below
    // it, so the engine can still log events while it shuts down and no pointer to a dead client
    // remains. It also runs on early returns, and does no harm when nothing was installed.
    struct Uninstall {
        ~Uninstall() { AnalyticsServices::install(nullptr, nullptr); }
    } uninstall;
    std::optional<SimServices> services;  // before the engine, which lets go of it when it goes
    const auto serviceTimeout = std::chrono::milliseconds(10000);
    // Either option is enough: --server alone relies on a saved session, and --sign-in alone uses
    // the default address.
    if (!server.empty() || !signInName.empty()) {
        const char* password = std::getenv("HOPLARK_PASSWORD");
        // Asked for only with --sign-in. An empty variable counts as missing.
        if (!signInName.empty() && (password == nullptr || *password == '\0')) {
            std::fprintf(stderr, "hoplark-sim: --sign-in needs the password in the environment variable HOPLARK_PASSWORD\n");
            return 2;
        }
        // With --server alone the password may be null, and a std::string must not be built from a
        // null pointer, hence the empty string.
        services.emplace(server.empty() ? std::string("http://127.0.0.1:8077") : server, signInName,
                         password != nullptr ? std::string(password) : std::string(), dataDir, serviceTimeout);
    }
    engine::Engine engine;
    GameOptions options;
    options.dataDir = dataDir;
    const bool daily = mode == "daily";
    // --seed accepts up to 4294967295 because a classic seed is unsigned. A daily seed is an int,
    // so 3000000000 is fine in classic mode and refused here.
    if (daily && seed > 2147483647LL) {
        std::fprintf(stderr, "hoplark-sim: a daily seed is a 32-bit signed integer\n");
        return 2;
    }
    options.startClassicRun = !daily;
    options.startDailyRun = daily;
    // A negative classic seed wraps round: -1 plays as 4294967295 where unsigned has 32 bits. The
    // report still shows the number as it was typed.
    options.classicSeed = static_cast<unsigned>(seed);
    if (daily) options.dailySeed = static_cast<int>(seed);
    options.tutorialDone = true;  // replays and bots play ordinary runs
    bootGame(engine, options);
    // The sign-in, the first load and the merge finish before the run's first frame, as they would behind the
    // game's menu.
    if (services) {
        // Four times the limit of one request, 40 s in all, because signing in, loading and
        // merging follow one another. The result is not tested: what matters is signedIn(), and
        // without it the run goes on all the same.
        services->settle(serviceTimeout * 4);
        if (!services->signedIn())
            std::fprintf(stderr, "hoplark-sim: not signed in to the game services; the run plays with the records "
                                 "on this computer (-v says why)\n");
    }

    SimRunOptions run;
    // 1.5 s is 90 ticks at any display rate; a number of seconds past what the tick count holds has no end.
    run.maxTicks = std::max(1LL, std::llround(std::min(seconds, 1e15) * 60.0));
    run.displayDt = dt;
    run.daily = daily;
    run.seed = seed;
    run.timing = timing;
    // Lives outside the callback, so that one bot decides for the whole run.
    BotPlayer bot;
    bool offered = false;
    SimRunResult result = runSimulation(engine, run, [&](engine::Engine& e, engine::InputSnapshot& snapshot, long long tick) {
        // The call stands to the left of || on purpose: the other way round, an offer once
        // answered would short-circuit it and later ticks would no longer call it.
        offered = BotPlayer::answerOffer(e, secondChance == "take") || offered;
        // The same snapshot is passed for each tick, so without this the touches of earlier ticks
        // would pile up and the finger would never lift.
        snapshot.touches.clear();
        // The script's time comes from the tick number and not from the display frame, so tick 90
        // is 1.5 s at any --dt.
        const bool touching = script->kind == InputScript::Kind::Bot ? bot.decide(e) : script->touching(static_cast<double>(tick) / 60.0);
        // One finger with id 0 in the middle of the 540 by 960 screen that runSimulation sets.
        if (touching) snapshot.touches.push_back({0, {270.0f, 480.0f}});
        // Scripted input never runs out, so the run ends by its tick limit or by the game being
        // over; no CPU cap is set here.
        return true;
    });
    // The records saved at the end of the run reach the server before the report.
    if (services && !services->settle(serviceTimeout * 4))
        std::fprintf(stderr, "hoplark-sim: the game services did not answer in time; the records stay on this computer\n");
    // Only when an offer was answered: a run without one reports as its replay does.
    if (offered) result.report["secondChance"] = secondChance;
    // Read after the services have settled, so that whatever their replies changed in the local
    // copy is included.
    result.report["records"] = recordsJson();
    result.report["achievements"] = services ? services->achievementsThisRun() : localAchievementsThisRun();
    if (services) result.report["gameServices"] = services->summary();
    // Done before the report is printed, so a replay that cannot be written gives exit code 1 and
    // leaves stdout empty.
    if (!recordFile.empty()) {
        // Belongs to the engine's scene, so it has to be used while the engine is alive.
        RunRecorder* recorder = RunRecorder::of(engine);
        if (recorder == nullptr) {
            std::fprintf(stderr, "hoplark-sim: the run has no recorder: nothing to write to %s\n", recordFile.c_str());
            return 1;
        }
        // An empty string means the write succeeded; otherwise it holds the reason.
        std::string writeError = engine::io::writeFileAtomic(recordFile, encodeReplay(recorder->snapshot()));
        if (!writeError.empty()) {
            std::fprintf(stderr, "hoplark-sim: cannot write the replay to %s: %s\n", recordFile.c_str(), writeError.c_str());
            return 1;
        }
    }
    // With --json the report is one line that a program can read line by line; without it the same
    // object is indented by two spaces.
    std::cout << (json ? result.report.dump() : result.report.dump(2)) << "\n";
    return 0;
}
