// The whole receive path of a live telnet connection, on the same streams as engine_throughput.cpp: a
// list connection with the default settings, three automatic replies and the link types a fresh install
// has, fed in reads of up to 4096 bytes as its transport would deliver them. Each read goes through the
// protocol stage, the interpreter and its refresh step (line marking), and the automatic-reply scan.
#include "bench/engine_streams.h"
#include "common/big5_codec.h"
#include "term/handfed_network.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmo;
using namespace velmo::bench;

// Prompts sites answer automatically; none of them is in the streams, so every read is scanned in full.
AutoReplyList typicalReplies() {
    AutoReplyList list;
    for (const char* trigger : {"請按任意鍵繼續", "請輸入代號：", "您要刪除以上錯誤嘗試的記錄嗎"})
        list.push_back(AutoReply{utf8ToBig5(trigger), " \r", 1, 0});
    return list;
}

void runLivePath(benchmark::State& state, const std::string& data) {
    AppOptions options;
    applyResetOptions(options);
    options.defaultSite.scrollbackLines = static_cast<int32_t>(state.range(0));
    HandFedSession session(options);
    HandFedNetwork& network = session.network;
    network.keepSent = false;
    LiveConnection* c = openHandFedConnection(session.list);
    if (!c) {
        state.SkipWithError("the connection did not open");
        return;
    }
    c->autoReplies = typicalReplies();
    for (auto _ : state) {
        deliver(network, data);
        benchmark::DoNotOptimize(c->screen.cursorX);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

#define VELMO_LIVE_STREAM(name, make)                                                                        \
    void BM_Live_##name(benchmark::State& state) {                                                           \
        static const std::string data = make();                                                              \
        runLivePath(state, data);                                                                            \
    }                                                                                                        \
    BENCHMARK(BM_Live_##name)->Arg(72)->Arg(32767)->Unit(benchmark::kMillisecond)

VELMO_LIVE_STREAM(ScrollingBig5Text, scrollingText);
VELMO_LIVE_STREAM(AnsiArt, ansiArt);
VELMO_LIVE_STREAM(PageRepaints, pageRepaints);
VELMO_LIVE_STREAM(VariedArt, variedArt);
VELMO_LIVE_STREAM(ColouredPages, colouredPages);
VELMO_LIVE_STREAM(ColouredMenus, colouredMenus);
VELMO_LIVE_STREAM(ControlsOnly, controlsOnly);

} // namespace
