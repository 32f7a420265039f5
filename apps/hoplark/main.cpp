// hoplark: the game in a desktop window.

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "apps/CliChecks.h"
#include "engine/analytics/AnalyticsService.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"
#include "game/daily/LeaderboardViewManager.h"
#include "game/replay/BestReplays.h"
#include "game/replay/RunRecorder.h"
#include "FrameStats.h"
#include "Relaunch.h"
#include "ReplayViewer.h"
#include "engine/render/FrameBlend.h"
#include "engine/ui/TextMeasurer.h"
#include "game/scene/MyScene.h"
#include "game/tools/AutoplayDemo.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "game/consent/Gdpr.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/consent/LocalizationSettings.h"
#include "game/daily/PlayFabManager.h"
#include "game/services/Analytics.h"
#include "game/services/EncryptedPrefs.h"
#include "game/services/Sharing.h"
#include "game/services/SocialManager.h"
#include "platform/desktop/AnalyticsJournal.h"
#include "platform/desktop/DeviceId.h"
#include "platform/desktop/DeviceRating.h"
#include "platform/desktop/backend/AnalyticsUploader.h"
#include "platform/desktop/backend/GameTournamentBackend.h"
#include "platform/desktop/backend/HttpBackendClient.h"
#include "platform/desktop/backend/HttpWebRequests.h"
#include "platform/desktop/gameservices/ServerGameServices.h"
#include "platform/desktop/Paths.h"
#include "platform/audio/OpenAlAudio.h"
#include "platform/sdl/DesktopSharing.h"
#include "platform/sdl/Locale.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &a, &x, &b) != 3 || (x != 'x' && x != 'X')) return false;
    if (a < 64 || b < 64 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Hoplark: a one-touch arcade game. Hold the left mouse button, Space or a finger to run "
                 "faster around the ring; smash white obstacles, avoid black ones, never land."};
    std::string dataDir;
    std::string mode = "classic";
    std::string size = "540x960";
    bool fullscreen = false;
    std::string screenshot;
    double quitAfter = 0.0;
    bool software = false;
    bool noVsync = false;
    bool window = false;
    bool verbose = false;
    bool autoplay = false;
    std::string replayFile;
    bool returnToGame = false;
    bool replayReport = false;
    bool frameStats = false;
    std::string frameLog;
    int frameCap = 60;
    std::string motionBlur = "auto";
    std::string lang;
    std::string storePage = SharingServices::DEFAULT_STORE_PAGE;
    std::string shareLink = SharingServices::DEFAULT_SHORT_LINK;
    std::string picturesDir;
    std::string analyticsKey = AnalyticsServices::apiKey;
    std::string consentService;  // empty: the tournament server's address
    std::string privacyPolicy = GdprConsentPopupWindow::privacyPolicyUrl;
    std::string makerSite = SharingServices::DEFAULT_MAKER_SITE;
    std::string facebookPage = SharingServices::DEFAULT_FACEBOOK_PAGE;
    std::string twitterPage = SharingServices::DEFAULT_TWITTER_PAGE;
    hoplark::backend::BackendSettings backendSettings;
    backendSettings.connectTimeout = std::chrono::milliseconds(3000);
    backendSettings.requestTimeout = std::chrono::milliseconds(6000);
    app.add_option("--data-dir", dataDir, "Folder for preferences and records (default: $XDG_DATA_HOME/hoplark)");
    CLI::Option* modeOption =
        app.add_option("--mode", mode, "Start a run of this mode at once instead of opening on the menu")
            ->check(CLI::IsMember({"classic", "daily"}));
    app.add_option("--server", backendSettings.serverAddress,
                   "Address of the game's server: the tournament and the game services (sign-in, records, "
                   "achievements; default http://127.0.0.1:8077)")
        ->check(cli_checks::serverAddress());
    app.add_option("--title-id", backendSettings.titleId, "The game's title id on the tournament server");
    app.add_option("--size", size, "Window size as WIDTHxHEIGHT (default 540x960, portrait)");
    app.add_flag("--fullscreen", fullscreen, "Fill the screen");
    app.add_option("--screenshot", screenshot,
                   "Save the last frame as a PNG to this path when quitting (with --quit-after; needs no display)");
    app.add_option("--quit-after", quitAfter, "Quit after this many seconds of play")->check(cli_checks::positiveNumber());
    app.add_flag("--software", software, "Use the software renderer");
    app.add_flag("--no-vsync", noVsync, "Do not wait for the display's refresh");
    app.add_option("--fps", frameCap,
                   "Frames drawn per second at most when not waiting for the display's refresh (default 60); "
                   "the game itself always advances in ticks of 1/60 s")
        ->check(CLI::Range(10, 1000));
    app.add_flag("--window", window, "With --screenshot: render in a real window instead of off screen");
    app.add_flag("-v,--verbose", verbose, "More log lines");
    app.add_option("--replay", replayFile,
                   "Play this replay of a run (see docs/replay-format.md) at normal speed and keep no records: "
                   "Space or P pauses, 1, 2 and 4 (or Left and Right) choose the speed, Escape leaves");
    app.add_flag("--return-to-game", returnToGame, "With --replay: Escape starts the game instead of quitting")
        ->group("");
    app.add_flag("--replay-report", replayReport,
                 "With --replay: on quitting, print what the replay gave as JSON (score, ticks, ended, sameEnd: "
                 "it ended as the recorded run did)");
    app.add_flag("--autoplay", autoplay,
                 "Let the built-in bot play, run after run, as a demo that keeps no records; a key or a click "
                 "leaves it for the game");
    app.add_option("--motion-blur", motionBlur,
                   "Blur the field in fast moments: auto (where the renderer draws it quickly enough), on, off")
        ->check(CLI::IsMember({"auto", "on", "off"}));
    app.add_flag("--frame-stats", frameStats,
                 "On quitting, print the real frame times after the first second as JSON (mean, median, 99th "
                 "percentile, longest, frames over 33 ms), the longest work of one frame (ticks, drawing, presenting), "
                 "the game's own work (ticks and drawing: 99th percentile, longest, frames over 16.7 ms) and the "
                 "present apart");
    app.add_option("--frame-log", frameLog,
                   "Also write every frame's times after the first second to this CSV file "
                   "(seconds since start, frame, update, draw, present in ms, ticks); implies --frame-stats");
    app.add_option("--lang", lang,
                   "Play in this language instead of the system's: en-US, fr, de, it, ja, ko, pt-BR, ru-RU, es, "
                   "zh-CHS, zh-CHT (or any locale name such as pt_PT; unsupported ones play in English)");
    app.add_option("--store-page", storePage, "The game's store page, opened by the rate buttons")
        ->capture_default_str();
    app.add_option("--maker-site", makerSite, "The maker's web site, opened from the settings panel")
        ->capture_default_str();
    app.add_option("--facebook-page", facebookPage, "The maker's page on the first social network of the settings panel")
        ->capture_default_str();
    app.add_option("--twitter-page", twitterPage, "The maker's page on the second social network of the settings panel")
        ->capture_default_str();
    app.add_option("--consent-service", consentService,
                   "Base address of the consent service, asked once per install whether consent rules apply "
                   "(\"/isgdpr\" is added; default: the --server address)");
    app.add_option("--privacy-policy", privacyPolicy, "The privacy policy's page, opened from the consent popup")
        ->capture_default_str();
    app.add_option("--share-link", shareLink, "The short link that ends a shared score's text (\"/hoplark\" is added)")
        ->capture_default_str();
    app.add_option("--pictures-dir", picturesDir,
                   "Folder for shared screenshots (default: the pictures folder, as xdg-user-dir PICTURES)");
    std::string platformIds;
    app.add_option("--platform-ids", platformIds,
                   "JSON file of the achievements' and leaderboards' identifiers on the game services "
                   "({\"Score50\": \"...\", \"HighScore\": \"...\"}); unnamed ones keep the game's own names")
        ->check(CLI::ExistingFile);
    app.add_option("--analytics-key", analyticsKey,
                   "The game's analytics key: 20 upper-case letters and digits")
        ->capture_default_str();
    // A bad command line exits 2, as the game's own option checks do.
    if (std::optional<int> exit = cli_checks::parse(app, argc, argv, "hoplark")) return *exit;
    if (analyticsKey.size() != 20 ||
        analyticsKey.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") != std::string::npos) {
        std::fprintf(stderr, "hoplark: --analytics-key must be 20 upper-case letters and digits\n");
        return 2;
    }
    AnalyticsServices::apiKey = analyticsKey;
    if (std::string idsError; !platformIds.empty() && !SocialManager::loadPlatformIds(platformIds, &idsError)) {
        std::fprintf(stderr, "hoplark: --platform-ids: %s\n", idsError.c_str());
        return 2;
    }

    int width = 540, height = 960;
    if (!parseSize(size, width, height)) {
        std::fprintf(stderr, "hoplark: --size must look like 540x960 (64 to 16384 pixels a side), not \"%s\"\n",
                     size.c_str());
        return 2;
    }
    if (!screenshot.empty() && quitAfter <= 0.0) {
        std::fprintf(stderr, "hoplark: --screenshot needs --quit-after SECONDS\n");
        return 2;
    }
    if (verbose) engine::log::setLevel(engine::log::Level::Debug);
    if (!lang.empty()) {
        std::optional<DeviceLocale> chosen = parseLocale(lang);
        if (!chosen) {
            std::fprintf(stderr, "hoplark: --lang wants a language code such as ja, pt-BR or zh-CHS, not \"%s\"\n",
                         lang.c_str());
            return 2;
        }
        LocalizationManager::deviceLocale = *chosen;
    } else if (std::optional<DeviceLocale> system = parseLocale(platform::sdl::preferredLocale())) {
        LocalizationManager::deviceLocale = *system;
    }
    // The consent popup has translations of its own and picks its column from the same language.
    LocalizationSettings::deviceLanguage = consentLanguageCode(LocalizationManager::deviceLocale);
    std::filesystem::path tables = findLanguageFolder(programFolder(argv[0]));
    if (tables.empty())
        engine::log::warn("Localization", "no string tables found near the program; the game shows English");
    else
        LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tables));

    std::string dirError;
    std::filesystem::path data = platform::desktop::dataDirectory(dataDir, &dirError);
    if (data.empty()) {
        std::fprintf(stderr, "hoplark: no usable data folder (%s); use --data-dir\n", dirError.c_str());
        return 1;
    }

    // hoplark --replay: the run is read before the window opens, which takes the screen size it was played on.
    std::unique_ptr<ReplayViewer> viewer;
    if (!replayFile.empty()) {
        engine::io::ReadResult read = engine::io::readFile(replayFile, Replay::kMaxBytes);
        std::string why = read.ok ? std::string() : read.tooLarge ? "it is larger than a replay may be" : read.error;
        if (read.ok) viewer = ReplayViewer::fromBytes(read.contents, why);
        if (!viewer) {
            std::fprintf(stderr, "hoplark: cannot play the replay %s: %s\n", replayFile.c_str(), why.c_str());
            return 2;
        }
        if (!why.empty()) engine::log::warn("Replay", "{}", why);
        if (app.count("--size") == 0) {
            width = static_cast<int>(viewer->screenSize().x);
            height = static_cast<int>(viewer->screenSize().y);
        }
    }
    // The demo and a replay are not the player's runs: nothing of them is kept or sent.
    const bool inMemory = autoplay || viewer != nullptr;

    platform::sdl::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.fullscreen = fullscreen;
    wo.vsync = !noVsync;
    wo.software = software;
    // A screenshot run draws off screen unless a window was asked for, so it works without a display.
    const bool capture = !screenshot.empty();
    wo.offscreen = capture && !window;
    std::string openError;
    auto win = platform::sdl::Window::open(wo, &openError);
    if (!win) {
        std::fprintf(stderr, "hoplark: cannot open a window: %s\n", openError.c_str());
        return 1;
    }
    engine::log::info("Hoplark", "Drawing with {} at {}x{}", win->rendererName(), static_cast<int>(win->pixelSize().x),
                      static_cast<int>(win->pixelSize().y));

    // Interface text wraps by the widths of the fonts that draw it.
    platform::sdl::SdlTextMeasurer measurer(win->renderer().fonts());
    engine::ui::installTextMeasurer(&measurer);
    win->renderer().setBlur(motionBlur == "on"    ? platform::sdl::Renderer::Blur::On
                            : motionBlur == "off" ? platform::sdl::Renderer::Blur::Off
                                                  : platform::sdl::Renderer::Blur::Auto);

    platform::desktop::MeasuredDeviceRating rating(data / "device-rating.json");
    DeviceRating::install(&rating);

    // Builds with their own protected-preference secrets set HOPLARK_PREFS_SECRETS; a bad value is reported and
    // the built-in secrets stay in use.
    EncryptedPrefs::configureFromEnvironment();

    // Sound, when the machine has a device; without one the game plays silently (said only with -v).
    std::string audioProblem;
    std::unique_ptr<platform::audio::OpenAlAudio> audio = platform::audio::OpenAlAudio::openDevice(&audioProblem);
    if (audio)
        engine::log::debug("Audio", "Playing sound on {}", audio->deviceName());
    else
        engine::log::debug("Audio", "No sound: {}", audioProblem);

    // Analytics: every event is journalled in the data folder and sent in batches to the server while the
    // player allows tracking; the engine's typed copy stays in the data folder. They outlive the engine.
    platform::desktop::AnalyticsJournal analyticsJournal(data);
    hoplark::backend::AnalyticsUploadSettings uploadSettings;
    uploadSettings.serverAddress = backendSettings.serverAddress;
    uploadSettings.titleId = backendSettings.titleId;
    uploadSettings.installId = platform::desktop::loadOrCreateDeviceId(data / "analytics-install-id");
    hoplark::backend::AnalyticsUploader analyticsClient(analyticsJournal, uploadSettings);
    engine::analytics::TypedEventStore engineAnalytics(data / "engine-analytics.jsonl");
    // The demo's runs are not the player's: its events stay in memory, like its records.
    if (!inMemory) AnalyticsServices::install(&analyticsClient, &engineAnalytics);
    AnalyticsServices::mayTrack = &AnalyticsServices::consentFromGdpr;
    struct UninstallAnalytics {
        ~UninstallAnalytics() {
            AnalyticsServices::install(nullptr, nullptr);
            AnalyticsServices::mayTrack = nullptr;
        }
    } uninstallAnalytics;

    // The game services (sign-in, the records' cloud copy, achievements, all-time boards) on the same server;
    // the saved session signs in by itself at start. Their replies run at the start of each frame. Declared
    // before the engine, whose components let go of them when it goes.
    engine::Dispatcher serviceReplies;
    hoplark::gameservices::HttpServiceSettings serviceSettings;
    serviceSettings.serverAddress = backendSettings.serverAddress;
    serviceSettings.connectTimeout = backendSettings.connectTimeout;
    serviceSettings.requestTimeout = backendSettings.requestTimeout;
    hoplark::gameservices::HttpServiceTransport serviceTransport(serviceSettings, serviceReplies);
    hoplark::gameservices::ServerGameServicesSettings servicesOptions;
    servicesOptions.titleId = backendSettings.titleId;
    hoplark::gameservices::ServerGameServices gameServices(serviceTransport, data, servicesOptions);
    // The demo keeps no records: it plays on the local services, never on the player's account.
    if (!inMemory) GameServices::install(&gameServices);
    struct UninstallServices {
        ~UninstallServices() { GameServices::install(nullptr); }
    } uninstallServices;

    engine::Engine engine;
    if (audio) engine.setAudio(audio.get());

    // Sharing saves screenshots to the pictures folder and copies the text; "rate" opens the store page.
    platform::sdl::SdlScreenCapture screenCapture(engine.dispatcher());
    platform::sdl::DesktopShareSheet shareSheet{std::filesystem::path(picturesDir)};
    platform::sdl::SdlUrlOpener urlOpener;
    SharingServices::capture = &screenCapture;
    SharingServices::sheet = &shareSheet;
    SharingServices::urls = &urlOpener;
    SharingServices::storePage = storePage;
    SharingServices::makerSite = makerSite;
    SharingServices::facebookPage = facebookPage;
    SharingServices::twitterPage = twitterPage;
    while (!shareLink.empty() && shareLink.back() == '/') shareLink.pop_back();
    SharingServices::shortLink = shareLink;

    // The tournament client: calls go out on the library's worker thread, replies come back through the
    // engine's dispatcher at the start of a frame. Declared after the engine, so it goes first.
    hoplark::backend::HttpBackendClient backendClient(backendSettings, engine.dispatcher());
    hoplark::backend::GameTournamentBackend tournament(backendClient);
    // A replay talks to no tournament: its run posts nothing.
    if (!viewer)
        PlayFabManager::configure({&tournament, platform::desktop::loadOrCreateDeviceId(data / "device-id"),
                                   backendSettings.titleId});

    // The replays of the player's best runs are kept in the data folder; the board's "watch" plays a fetched
    // run in the replay player (this program started again on it).
    BestReplays bestReplays(data / "replays");
    std::string watchBytes;
    if (!inMemory) {
        // Kept off the frame that ends the run: the replay's file is written (and the older ones pruned) by the
        // writer that takes the records to the disk.
        RunRecorder::finished = [&bestReplays](const Replay& r, int score) {
            engine::io::BackgroundWriter::shared().run(
                [&bestReplays, r, score, stamp = utcStampNow()] { bestReplays.offer(r, score, stamp); });
        };
        LeaderboardViewManager::watchReplay = [&watchBytes](const std::string& bytes) { watchBytes = bytes; };
    }
    struct ForgetHooks {
        ~ForgetHooks() {
            engine::io::BackgroundWriter::shared().flush();  // no replay is still being kept into bestReplays
            RunRecorder::finished = nullptr;
            LeaderboardViewManager::watchReplay = nullptr;
        }
    } forgetHooks;

    // The consent check: our server answers /isgdpr unless another service is named. The answer is asked
    // once per install and kept in the preferences; until it is known, and where consent rules apply until
    // the player accepts, nothing about the player leaves the machine.
    hoplark::backend::HttpWebRequests webRequests;
    Gdpr::web = &webRequests;
    Gdpr::serviceBaseAddress = consentService.empty() ? backendSettings.serverAddress : consentService;
    while (!Gdpr::serviceBaseAddress.empty() && Gdpr::serviceBaseAddress.back() == '/')
        Gdpr::serviceBaseAddress.pop_back();
    GdprConsentPopupWindow::privacyPolicyUrl = privacyPolicy;

    GameOptions options;
    options.dataDir = data;
    options.consentCheck = true;  // not in the demo, which sends nothing
    options.startClassicRun = modeOption->count() > 0 && mode == "classic";  // else the game opens on the menu
    options.startDailyRun = modeOption->count() > 0 && mode == "daily";
    options.tutorialDone = autoplay;  // the demo bot plays ordinary runs and leaves the tutorial to the player
    // The demo plays in memory only; leaving it starts the player's own game afresh.
    std::optional<AutoplayDemo> demo;
    if (autoplay) {
        demo.emplace();
        AutoplayDemo::boot(engine);
    } else if (viewer) {
        viewer->boot(engine);
    } else {
        bootGame(engine, options);
    }

    // Without the display's refresh to wait for, the loop waits for the frame cap.
    bool pace = !capture && !win->vsyncActive();
    if (pace) engine::log::info("Hoplark", "no vsync: frames are paced at {} per second", frameCap);

    // The game advances in ticks of 1/60 s of real time whatever the display does; each display frame draws
    // the scene between the frames built after the last two ticks, so motion is as smooth at 30 Hz as at
    // 144 Hz while every tick sees the same time step (a run plays the same on any display).
    engine::RenderFrame frame, previousTick, lastTick;
    engine::FrameBlender blender;
    engine::InputSnapshot snapshot;
    FrameStats stats;
    if (!frameLog.empty()) {
        frameStats = true;
        if (!stats.openLog(frameLog)) engine::log::warn("Hoplark", "cannot write the frame log {}", frameLog);
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto begin = last;
    auto deadline = last;
    const double tick = 1.0 / 60.0;
    // Longest stretch of real time one display frame makes up for (a stall counts as this long), and the most
    // ticks it runs: a machine too slow for the ticks falls behind instead of spiralling.
    const double maxCatchUp = 0.25;
    const int maxTicksPerFrame = 15;
    double owed = tick;  // real time not ticked yet: the first frame runs one tick
    double played = 0.0;
    bool leaveDemo = false;
    bool quitting = false;
    int exitCode = 0;
    engine::InputSnapshot windowInput;  // a replay's: the window's keys drive the player, not the game
    bool leaveViewer = false, watchRequested = false;
    const auto runTick = [&]() -> bool {
        if (viewer) {
            viewer->tickInput(engine, snapshot);
            serviceReplies.drain();
            engine.step(static_cast<float>(tick), snapshot);
            played += tick;
            return true;
        }
        win->input().setTextInput(engine.textInputWanted());
        if (!win->pollInput(snapshot)) return false;
        if (demo && !demo->drive(engine, snapshot)) {
            leaveDemo = true;
            return false;
        }
        serviceReplies.drain();
        engine.step(static_cast<float>(tick), snapshot);
        played += tick;
        return true;
    };
    while (!quitting) {
        if (capture) {
            // Screenshot runs are reproducible: one tick per loop, every sixth drawn.
            if (!runTick()) break;
            bool lastFrame = engine.quitRequested() || (quitAfter > 0.0 && played >= quitAfter);
            if (lastFrame || (engine.time().frameCount % 6) == 0) {
                engine::buildRenderFrame(engine, frame);
                win->draw(frame, engine.sprites());
                screenCapture.frameDrawn(*win);
                win->present();
            }
            if (lastFrame) break;
            continue;
        }
        const auto frameStart = Clock::now();
        const double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        if (frameStats) stats.add(dt, std::chrono::duration<double>(frameStart - begin).count());
        if (!pace) {
            win->noteFrameTime(dt);
            if (!win->vsyncActive()) {
                pace = true;
                engine::log::info("Hoplark", "frames are paced at {} per second", frameCap);
            }
        }
        if (viewer) {
            if (!win->pollInput(windowInput) || !viewer->handleKeys(windowInput)) {
                leaveViewer = true;
                break;
            }
            owed += viewer->owedFor(std::min(dt, maxCatchUp));
        } else {
            owed += std::min(dt, maxCatchUp);
        }
        FrameStats::Work work;
        int ticks = 0;
        while (owed >= tick && ticks < maxTicksPerFrame) {
            if (!runTick()) {
                quitting = true;
                break;
            }
            owed -= tick;
            ++ticks;
            std::swap(previousTick, lastTick);
            engine::buildRenderFrame(engine, lastTick);
            if (engine.quitRequested() || (quitAfter > 0.0 && played >= quitAfter)) {
                quitting = true;
                break;
            }
        }
        if (quitting && leaveDemo) break;
        if (!watchBytes.empty()) {
            watchRequested = true;
            break;
        }
        if (ticks == maxTicksPerFrame) owed = std::min(owed, tick);
        if (ticks == 0 && !win->pumpEvents()) break;
        const auto drawStart = Clock::now();
        blender.blend(previousTick, lastTick, static_cast<float>(owed / tick), frame);
        if (viewer) viewer->drawMark(frame, win->pixelSize());
        win->draw(frame, engine.sprites());
        screenCapture.frameDrawn(*win);
        const auto presentStart = Clock::now();
        win->present();
        if (frameStats) {
            work.update = std::chrono::duration<double>(drawStart - frameStart).count();
            work.draw = std::chrono::duration<double>(presentStart - drawStart).count();
            work.present = std::chrono::duration<double>(Clock::now() - presentStart).count();
            work.ticks = ticks;
            stats.addWork(work);
        }
        // Paced after the present, which is where a renderer may do its drawing work.
        if (pace) {
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameCap));
            deadline += period;
            const auto now = Clock::now();
            if (deadline < now - period) deadline = now;  // fell behind: start afresh, do not rush to catch up
            std::this_thread::sleep_until(deadline);
        }
        if (quitAfter > 0.0 && std::chrono::duration<double>(Clock::now() - begin).count() >= quitAfter) break;
    }
    if (capture) {
        engine::buildRenderFrame(engine, frame);
        win->draw(frame, engine.sprites());
        if (!win->savePng(screenshot)) {
            std::fprintf(stderr, "hoplark: could not save the screenshot to %s\n", screenshot.c_str());
            exitCode = 1;
        }
    }
    if (frameStats) stats.print(stdout);
    if (viewer && replayReport) std::printf("%s\n", viewer->report(engine).c_str());
    std::fflush(stdout);  // before anything at exit (a leak check of the graphics driver) may end the process
    engine.shutdown();
    Gdpr::resetStatics();
    SharingServices::reset();
    PlayFabManager::configure({});
    engine::ui::installTextMeasurer(nullptr);
    if (leaveDemo) {
        engine::log::info("Hoplark", "the demo is over: the game is yours");
        win.reset();  // its display connection would outlive the program's image otherwise
        relaunchWithout(argc, argv, "--autoplay");
        return 1;
    }
    if (watchRequested) {
        // The fetched run is played by this program started again on it; Escape comes back to the game.
        const std::filesystem::path file = data / "replays" / "watching.hlrp";
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (std::string error = engine::io::writeFileAtomic(file, watchBytes); !error.empty()) {
            std::fprintf(stderr, "hoplark: cannot keep the run to watch: %s\n", error.c_str());
            return 1;
        }
        std::vector<std::string> args(argv, argv + argc);
        args.insert(args.end(), {"--replay", file.string(), "--return-to-game"});
        win.reset();
        relaunch(args);
        return 1;
    }
    if (leaveViewer && returnToGame) {
        win.reset();
        relaunch(argumentsWithoutReplay(argc, argv));
        return 1;
    }
    return exitCode;
}
