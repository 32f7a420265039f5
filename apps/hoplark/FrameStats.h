#pragma once

// hoplark --frame-stats: the real frame times of a session and each frame's own work.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Real frame times of a session, for --frame-stats: the first second (start-up, first layouts) is left out.
// Each frame's work is split into the game's own (the ticks: input, update, building the scene's draw list;
// then blending and submitting the draw calls) and the present, where a renderer may do its drawing.
class FrameStats {
public:
    struct Work {
        double update = 0.0;  // seconds
        double draw = 0.0;
        double present = 0.0;
        int ticks = 0;
    };
    void add(double seconds, double since) {
        since_ = since;
        counting_ = since >= 1.0;
        if (counting_) times_.push_back(seconds * 1000.0);
    }
    // Opens a per-frame log (CSV: seconds since start, frame, update, draw, present in ms, ticks).
    bool openLog(const std::string& path) {
        log_ = std::fopen(path.c_str(), "w");
        if (log_ != nullptr) std::fprintf(log_, "t,frameMs,updateMs,drawMs,presentMs,ticks\n");
        return log_ != nullptr;
    }
    void addWork(const Work& w) {
        if (!counting_) return;
        const double own = (w.update + w.draw) * 1000.0;
        const double all = own + w.present * 1000.0;
        update_.push_back(w.update * 1000.0);
        draw_.push_back(w.draw * 1000.0);
        own_.push_back(own);
        present_.push_back(w.present * 1000.0);
        workMaxMs_ = std::max(workMaxMs_, all);
        workOver16_ += all > 1000.0 / 60.0;
        ownOver16_ += own > 1000.0 / 60.0;
        maxTicks_ = std::max(maxTicks_, w.ticks);
        if (log_ != nullptr)
            std::fprintf(log_, "%.4f,%.3f,%.3f,%.3f,%.3f,%d\n", since_, times_.back(), w.update * 1000.0,
                         w.draw * 1000.0, w.present * 1000.0, w.ticks);
    }
    void print(std::FILE* out) {
        if (log_ != nullptr) std::fclose(log_);
        log_ = nullptr;
        if (times_.empty()) {
            std::fprintf(out, "{\"frames\": 0}\n");
            return;
        }
        double sum = 0.0;
        for (double t : times_) sum += t;
        const auto over33 = std::count_if(times_.begin(), times_.end(), [](double t) { return t > 33.0; });
        std::fprintf(out,
                     "{\"frames\": %zu, \"meanMs\": %.2f, \"medianMs\": %.2f, \"p99Ms\": %.2f, \"maxMs\": %.2f, "
                     "\"over33Ms\": %lld, \"fps\": %.1f, \"workMaxMs\": %.2f, \"workOver16_7Ms\": %lld, "
                     "\"ownP99Ms\": %.2f, \"ownMaxMs\": %.2f, \"ownOver16_7Ms\": %lld, \"updateMaxMs\": %.2f, "
                     "\"drawMaxMs\": %.2f, \"presentP99Ms\": %.2f, \"presentMaxMs\": %.2f, \"maxTicksPerFrame\": %d}\n",
                     times_.size(), sum / static_cast<double>(times_.size()), at(times_, 0.5), at(times_, 0.99),
                     at(times_, 1.0), static_cast<long long>(over33),
                     1000.0 * static_cast<double>(times_.size()) / sum, workMaxMs_, workOver16_, at(own_, 0.99),
                     at(own_, 1.0), ownOver16_, at(update_, 1.0), at(draw_, 1.0), at(present_, 0.99),
                     at(present_, 1.0), maxTicks_);
    }

private:
    static double at(std::vector<double> values, double q) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
    }

    std::vector<double> times_, update_, draw_, own_, present_;
    bool counting_ = false;
    double since_ = 0.0;
    double workMaxMs_ = 0.0;
    long long workOver16_ = 0;
    long long ownOver16_ = 0;
    int maxTicks_ = 0;
    std::FILE* log_ = nullptr;
};
