// One key typed into a text field that holds `size` characters: the page's
// message for it, read by the runtime, the field's handler and the render
// that follows, through the in-memory host. A key travels as what it
// changed; beside it, the same key sent as the field's whole text, as the
// page once sent every key.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

struct FieldSize {
    std::int64_t size = 0;
    bool operator==(FieldSize const&) const = default;
};

Node LongField(FieldSize const& props) {
    auto text = use_signal([&] { return std::string(static_cast<std::size_t>(props.size), 'a'); });
    return el("div")(
        el("label")("Product name"),
        el("input").value(text.get()).on_input([text](Event const& event) { text.set(event.value); }));
}

// Each round types "b" at the end and takes it away again with Backspace,
// so that the field keeps its size.
template <class Message> void type_keys(benchmark::State& state, Message message) {
    auto const size = state.range(0);
    MemoryHost host;
    host.render<LongField>({size});
    auto const& field = *host.find("input");
    host.type_at_end(field, "b");
    auto const id = std::to_string(field.id());
    auto const with_key = message(id, size, true);
    auto const without = message(id, size, false);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (auto const* sent : {&with_key, &without}) {
            if (!host.runtime().dispatch_json(*sent)) state.SkipWithError("a key's message does not read");
            host.settle();
            bytes += sent->size();
        }
    }
    state.SetItemsProcessed(2 * state.iterations());
    state.counters["message_bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / (2.0 * state.iterations()));
}

void key_as_change(benchmark::State& state) {
    type_keys(state, [](std::string const& id, std::int64_t size, bool typed) {
        auto const units = std::to_string(size);
        return R"({"id":)" + id + R"(,"type":"input","writes":1,"change":{"start":)" + units +
               (typed ? R"(,"removed":0,"end":0,"text":"b"}})" : R"(,"removed":1,"end":0,"text":""}})");
    });
}
BENCHMARK(key_as_change)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void key_as_whole_text(benchmark::State& state) {
    type_keys(state, [](std::string const& id, std::int64_t size, bool typed) {
        return R"({"id":)" + id + R"(,"type":"input","value":")" +
               std::string(static_cast<std::size_t>(size), 'a') + (typed ? "b" : "") + R"("})";
    });
}
BENCHMARK(key_as_whole_text)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
