#include "stores/AddStorePage.h"

#include "json/PlainEnum.h"
#include "stores/Stores.h"
#include "ui/Hooks.h"
#include "workspace/DisplayLabels.h"
#include "workspace/RetryMessageId.h"

namespace storvane::stores {

using workspace::all_store_platforms;
using workspace::retry_id_accepted;
using workspace::retry_id_for;
using workspace::RetryMessageId;
using workspace::store_platform_label;

namespace {

struct StoreForm {
    ui::Signal<RetryMessageId> message_id;
    ui::Signal<domain::StorePlatform> platform;
    ui::Signal<std::string> name;
    ui::Signal<std::string> url;
    ui::Signal<std::string> direction;
};

// Waits for the coroutine's answer; only an accepted command clears the
// form and gives the next one a new id.
boost::asio::awaitable<void> finish_store_creation(ui::OneshotReceiver<bool> outcome, StoreForm form,
                                                   uuid::Uuid message_id) {
    auto accepted = co_await outcome.wait();
    if (!accepted || !*accepted) co_return;
    retry_id_accepted(form.message_id, message_id);
    form.platform.set(domain::StorePlatform::amazon);
    form.name.set(std::string());
    form.url.set(std::string());
    form.direction.set(std::string());
}

ui::Node field(char const* label, ui::Node control) {
    return ui::el("label").cls("block")(
        ui::el("span").cls("mb-2 block text-sm font-medium text-stone-700")(label), std::move(control));
}

ui::Node step(int number, char const* text) {
    return ui::el("li").cls("flex items-center gap-3 rounded-xl border border-stone-200 bg-white px-4 py-3")(
        ui::el("span").cls("flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-emerald-100 "
                           "text-xs font-semibold text-emerald-800")(number),
        ui::el("span").cls("text-sm text-stone-700")(text));
}

} // namespace

ui::Node AddStorePage() {
    StoreForm form{ui::use_signal([] { return RetryMessageId(); }),
                   ui::use_signal(domain::StorePlatform::amazon), ui::use_signal(std::string()),
                   ui::use_signal(std::string()), ui::use_signal(std::string())};
    auto const& stores = ui::use_context<StoresContext>();
    auto const& store_actions = ui::use_context<ui::Coroutine<StoreAction>>();
    auto tasks = ui::use_tasks();
    bool const creating = stores.busy.get();

    auto submit = [form, store_actions, tasks] {
        auto [done, outcome] = ui::oneshot<bool>();
        domain::StoreDefinition definition{form.platform.peek(), form.name.peek(), form.url.peek(),
                                           form.direction.peek()};
        domain::ClientMessageContent content =
            domain::client_message_content::CreateStore{std::move(definition)};
        // The same entries again are a retry; edited ones are another store.
        auto const message_id = retry_id_for(form.message_id, content);
        // A coroutine that has ended drops the action; the answer is then a
        // closed channel and the form stays as it is.
        store_actions.send(StoreAction{{message_id, std::move(content)}, std::move(done)});
        tasks.spawn([outcome = std::move(outcome), form, message_id]() mutable {
            return finish_store_creation(std::move(outcome), form, message_id);
        });
    };

    return ui::el("section").cls(
        "h-full overflow-y-auto px-8 py-10 lg:px-12")(ui::el("div").cls("mx-auto max-w-5xl")(
        ui::el("p").cls("max-w-3xl text-sm leading-6 text-stone-500")(
            "After you provide the store details, we will help confirm categories, match an operations "
            "manager, agree on service terms, and assemble the team."),
        ui::el("ol").cls("mt-6 grid gap-3 sm:grid-cols-2 xl:grid-cols-4")(
            step(1, "Confirm categories"), step(2, "Choose an operations manager"),
            step(3, "Agree on service terms"), step(4, "Configure the operations team")),
        ui::el("form")
            .cls("mt-10 max-w-3xl rounded-2xl border border-stone-200 bg-white")
            .on_submit(submit, ui::prevent_default)(
                ui::el("div").cls("border-b border-stone-100 px-6 py-5")(
                    ui::el("h2").cls("text-base font-semibold")("Store information"),
                    ui::el("p").cls("mt-1 text-sm text-stone-500")(
                        "Provide what you know now. You can update it later.")),
                ui::el("div").cls("space-y-5 px-6 py-6")(
                    ui::el("div").cls("grid gap-5 sm:grid-cols-2")(
                        field("Sales platform",
                              ui::el("select")
                                  .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 "
                                       "outline-none transition focus:border-emerald-700 focus:ring-2 "
                                       "focus:ring-emerald-700/10")
                                  .value(std::string(json::wire_name(form.platform.get())))
                                  .on_input([platform = form.platform](ui::Event const& event) {
                                      for (auto candidate : all_store_platforms)
                                          if (json::wire_name(candidate) == event.value)
                                              platform.set(candidate);
                                  })(store_platform_label(all_store_platforms))),
                        field("Store name",
                              ui::el("input")
                                  .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 "
                                       "outline-none transition focus:border-emerald-700 focus:ring-2 "
                                       "focus:ring-emerald-700/10")
                                  .attr("placeholder", "For example: Northwind Home")
                                  .attr("maxlength", "100")
                                  .flag("required")
                                  .value(form.name.get())
                                  .on_input([name = form.name](ui::Event const& event) {
                                      name.set(event.value);
                                  }))),
                    field(
                        "Store URL",
                        ui::el("input")
                            .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 outline-none "
                                 "transition focus:border-emerald-700 focus:ring-2 focus:ring-emerald-700/10")
                            .attr("type", "url")
                            .attr("placeholder", "https://…")
                            .attr("maxlength", "2048")
                            .flag("required")
                            .value(form.url.get())
                            .on_input([url = form.url](ui::Event const& event) { url.set(event.value); })),
                    field("Business focus (optional)",
                          ui::el("textarea")
                              .cls("min-h-28 w-full resize-y rounded-xl border border-stone-300 bg-white "
                                   "px-4 py-3 outline-none transition focus:border-emerald-700 focus:ring-2 "
                                   "focus:ring-emerald-700/10")
                              .attr("placeholder", "Target market, product direction, or current ideas")
                              .attr("maxlength", "500")
                              .value(form.direction.get())
                              .on_input([direction = form.direction](ui::Event const& event) {
                                  direction.set(event.value);
                              }))),
                ui::el("div").cls("flex justify-end border-t border-stone-100 px-6 py-4")(
                    ui::el("button")
                        .cls("rounded-xl bg-[#173f30] px-6 py-3 text-sm font-medium text-white transition "
                             "hover:bg-emerald-900 disabled:opacity-60")
                        .attr("type", "submit")
                        .flag("disabled", creating)(creating ? "Creating…" : "Start store setup")))));
}

} // namespace storvane::stores
