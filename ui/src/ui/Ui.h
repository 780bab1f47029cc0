#pragma once

// What a component author includes.
//
//   struct CounterProps {
//       int start = 0;
//       bool operator==(CounterProps const&) const = default;
//   };
//
//   Node Counter(CounterProps const& props) {
//       auto count = use_signal(props.start);          // state of this component
//       auto toasts = use_context<ToastManager>();      // provided above
//       auto tasks = use_tasks();                       // tasks end with the component
//       return el("div").cls("flex gap-2")(
//           el("p").cls("text-sm")("Count: ", count.get()),
//           el("button").cls("rounded-lg px-3 py-2")
//               .on_click([count] { count.update([](int& n) { ++n; }); })("Add"),
//           el("button").on_click([tasks, count] {
//               tasks.spawn([count]() -> boost::asio::awaitable<void> {
//                   co_await sleep_for(std::chrono::seconds(4));
//                   count.set(0);
//               });
//           })("Reset later"));
//   }
//
//   // elsewhere: component<Counter>({.start = 3}).key(id)
//
// Rules of the road:
// - Everything here runs on the UI thread; signals are written from handlers
//   and UI tasks only. Other threads reach the UI through Watch, Coroutine
//   (send), oneshot replies, or by posting to the UI executor.
// - Blocking work goes through run_on(pool, fn); coroutines of other
//   executors through run_on(executor, awaitable). Both resume on the UI.
// - A coroutine lambda's captures live in its closure: pass it to spawn,
//   use_task or use_coroutine (which keep the closure as long as the task),
//   or give it parameters instead of captures.
// - g++ 12: name a closure or aggregate before co_await-ing something built
//   from it; written as a temporary inside the co_await expression it is
//   destroyed twice.
#include "ui/ActionChannel.h"
#include "ui/Awaited.h"
#include "ui/Callback.h"
#include "ui/Component.h"
#include "ui/Event.h"
#include "ui/FirstOf.h"
#include "ui/Hooks.h"
#include "ui/Node.h"
#include "ui/Oneshot.h"
#include "ui/RunOn.h"
#include "ui/Signal.h"
#include "ui/Sleep.h"
#include "ui/Tasks.h"
#include "ui/Watch.h"
#include "ui/WindowedList.h"
