// A keyed list of rows: the first render, and a change of one row, with the
// time and the size of the edits the host receives (as JSON text), beside
// the floor of any keyed update (the rows' props built and compared), and
// the same list windowed.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ui/Runtime.h"
#include "ui/Scheduler.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

struct Entry {
    std::uint64_t id;
    std::string label;
    int unread;
    bool operator==(Entry const&) const = default;
};
using Entries = Signal<std::vector<Entry>>;

struct RowProps {
    Entry entry;
    bool operator==(RowProps const&) const = default;
};

Node Row(RowProps const& props) {
    return el("li").cls("flex items-center gap-3 rounded-xl px-3 py-2.5 text-sm")(
        el("span").cls("flex-1 truncate")(props.entry.label),
        el("span").cls(
            "min-w-5 rounded-full bg-emerald-200 px-1.5 py-0.5 text-center text-[10px] font-semibold")(
            props.entry.unread),
        el("button").cls("text-xs text-stone-500 hover:text-stone-800").on_click([] {})("Open"));
}

Node Table() {
    std::vector<Node> rows;
    auto const& entries = use_context<Entries>().get();
    rows.reserve(entries.size());
    for (auto const& entry : entries)
        rows.push_back(component<Row>({.entry = entry}).key(entry.id));
    return el("ul").cls("flex flex-col gap-1")(std::move(rows));
}

// The same table as a windowed list: the row props side by side, the rows
// near the view drawn.
Node WindowedTable() {
    auto const& entries = use_context<Entries>().get();
    std::vector<RowProps> rows;
    rows.reserve(entries.size());
    for (auto const& entry : entries)
        rows.push_back({.entry = entry});
    return windowed_list<Row>({.tag = "ul", .classes = "flex flex-col gap-1", .row_height = 44},
                              std::move(rows), [](RowProps const& row) { return row.entry.id; });
}

// A row that reads its own signal: a change renders that row alone.
struct LiveRowProps {
    std::uint64_t id;
    Signal<int> unread;
    bool operator==(LiveRowProps const&) const = default;
};

Node LiveRow(LiveRowProps const& props) {
    return el("li").cls("flex items-center gap-3 rounded-xl px-3 py-2.5 text-sm")(
        el("span").cls("flex-1 truncate")("Conversation ", props.id),
        el("span").cls(
            "min-w-5 rounded-full bg-emerald-200 px-1.5 py-0.5 text-center text-[10px] font-semibold")(
            props.unread.get()));
}

Node LiveTable() {
    std::vector<Node> rows;
    auto const& counters = use_context<std::vector<Signal<int>>>();
    for (std::size_t k = 0; k < counters.size(); ++k)
        rows.push_back(component<LiveRow>({.id = k, .unread = counters[k]}).key(k));
    return el("ul")(std::move(rows));
}

std::vector<Entry> entries(std::size_t count) {
    std::vector<Entry> out;
    for (std::size_t k = 0; k < count; ++k)
        out.push_back({k, "Conversation with store #" + std::to_string(k), static_cast<int>(k % 7)});
    return out;
}

// The host's side of a batch: the JSON text it would send to the page.
struct Sink {
    std::size_t edits = 0;
    std::size_t bytes = 0;
    void operator()(EditList const& batch) {
        edits += batch.size();
        bytes += to_json(batch).size();
    }
};

void report_edits(benchmark::State& state, Sink const& sink) {
    state.counters["edits"] =
        benchmark::Counter(static_cast<double>(sink.edits), benchmark::Counter::kAvgIterations);
    state.counters["json_bytes"] =
        benchmark::Counter(static_cast<double>(sink.bytes), benchmark::Counter::kAvgIterations);
}

// Mounts `Root` over the entries and times `change(entries, turn)` with the
// render it causes, turn after turn.
template <auto Root, class Change> void time_updates(benchmark::State& state, Change change) {
    auto count = static_cast<std::size_t>(state.range(0));
    Scheduler scheduler(ClockKind::manual);
    Sink sink;
    Runtime runtime(scheduler, std::ref(sink));
    Entries list(entries(count));
    runtime.provide_root(list);
    runtime.mount(component<Root>());
    sink = {};
    std::size_t turn = 0;
    for (auto _ : state) {
        list.update([&](auto& all) { change(all, turn, count); });
        scheduler.run_ready();
        ++turn;
    }
    report_edits(state, sink);
}

void initial_render(benchmark::State& state) {
    auto count = static_cast<std::size_t>(state.range(0));
    auto data = entries(count);
    Sink sink;
    for (auto _ : state) {
        Scheduler scheduler(ClockKind::manual);
        Runtime runtime(scheduler, std::ref(sink));
        runtime.provide_root(Entries(data));
        runtime.mount(component<Table>());
    }
    report_edits(state, sink);
}
BENCHMARK(initial_render)->Arg(1000)->Unit(benchmark::kMillisecond);

// The list lives in one signal; one entry changes, the table renders again
// and every other row is skipped by its equal props.
void one_row_update(benchmark::State& state) {
    time_updates<Table>(state, [](std::vector<Entry>& all, std::size_t turn, std::size_t count) {
        all[(turn * 7919) % count].unread += 1;
    });
}
BENCHMARK(one_row_update)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A message arrives in one conversation, which moves to the top with its
// count changed.
void message_to_top(std::vector<Entry>& all, std::size_t turn, std::size_t count) {
    auto at = all.begin() + static_cast<long>((turn * 7919) % count);
    at->unread += 1;
    std::rotate(all.begin(), at, at + 1);
}

// The same with plain keyed children.
void one_row_to_top(benchmark::State& state) {
    time_updates<Table>(state, message_to_top);
}
BENCHMARK(one_row_to_top)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What any keyed update of the list costs at least: the rows' props built
// again from the data and compared with the last ones.
void one_row_floor(benchmark::State& state) {
    auto count = static_cast<std::size_t>(state.range(0));
    auto data = entries(count);
    std::vector<RowProps> last;
    for (auto const& entry : data)
        last.push_back({.entry = entry});
    std::size_t turn = 0;
    for (auto _ : state) {
        data[(turn * 7919) % count].unread += 1;
        std::vector<RowProps> next;
        next.reserve(data.size());
        for (auto const& entry : data)
            next.push_back({.entry = entry});
        std::size_t changed = 0;
        for (std::size_t k = 0; k < next.size(); ++k)
            changed += next[k] == last[k] ? 0 : 1;
        benchmark::DoNotOptimize(changed);
        last = std::move(next);
        ++turn;
    }
}
BENCHMARK(one_row_floor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The windowed table: a message arrives in one conversation, which moves to
// the top with its count changed.
void one_row_update_windowed(benchmark::State& state) {
    time_updates<WindowedTable>(state, message_to_top);
}
BENCHMARK(one_row_update_windowed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Each row reads its own signal; the write renders that row only.
void one_row_signal_update(benchmark::State& state) {
    auto count = static_cast<std::size_t>(state.range(0));
    Scheduler scheduler(ClockKind::manual);
    Sink sink;
    Runtime runtime(scheduler, std::ref(sink));
    std::vector<Signal<int>> counters;
    for (std::size_t k = 0; k < count; ++k)
        counters.emplace_back(0);
    runtime.provide_root(counters);
    runtime.mount(component<LiveTable>());
    sink = {};
    std::size_t turn = 0;
    for (auto _ : state) {
        counters[(turn * 7919) % count].update([](int& n) { ++n; });
        scheduler.run_ready();
        ++turn;
    }
    report_edits(state, sink);
}
BENCHMARK(one_row_signal_update)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
