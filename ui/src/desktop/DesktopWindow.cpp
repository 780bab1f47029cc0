#include "desktop/DesktopWindow.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "desktop/Navigation.h"
#include "desktop/RestartLimit.h"
#include "desktop/SchedulerSource.h"
#include "page/PageFiles.h"
#include "ui/Edit.h"

namespace storvane::desktop {

namespace {

// What the page script posts once it is ready for edits; every other
// message is an event of the host protocol.
constexpr std::string_view page_ready_message = "ready";

// A web process that ends this often in a row is not started again: the
// window says so instead.
constexpr std::size_t page_ends_to_give_up = 3;
constexpr auto page_end_span = std::chrono::minutes(1);
constexpr char const* page_lost_text =
    "The workspace cannot be shown: the part of Storvane that draws this window stopped three times "
    "within a minute.\n\nYour data on this computer is kept. Close this window and start Storvane again.";

void report(std::string_view what, std::string_view detail = {}) {
    std::string line = "storvane desktop: " + std::string(what);
    if (!detail.empty()) line += ": " + std::string(detail);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The context menu keeps what edits and copies text; its navigation
// entries (back, reload, open in a new window, download, ...) go.
bool keeps_menu_entry(WebKitContextMenuAction action) {
    static constexpr std::array kept{
        WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
        WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
        WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
    };
    for (auto k : kept)
        if (k == action) return true;
    return false;
}

} // namespace

struct DesktopWindow::State : std::enable_shared_from_this<State> {
    DesktopConfig config;
    ui::Scheduler scheduler;
    std::optional<SchedulerSource> source;
    std::unique_ptr<ui::Runtime> runtime;

    WebKitWebContext* context = nullptr;
    GtkWidget* window = nullptr; // null once destroyed
    WebKitWebView* view = nullptr;
    GtkWidget* pages = nullptr; // the view, or the words that it is gone
    GMainLoop* loop = nullptr;
    GCancellable* cancellable = nullptr;

    bool page_requested = false;
    bool page_ready = false;
    std::deque<std::string> waiting; // batches made before the page was ready
    std::function<void()> first_render;
    std::function<void()> refused_navigation;
    bool first_render_shown = false;
    // The page has started again after its process ended: once it is
    // ready it gets the whole tree anew.
    bool rebuild_pending = false;
    bool page_lost = false; // given up: nothing is shown any more
    RestartLimit restarts{page_ends_to_give_up, page_end_span};
    int status = 0;

    ~State() {
        g_cancellable_cancel(cancellable);
        runtime.reset();
        if (window) gtk_widget_destroy(window);
        source.reset();
        g_signal_handlers_disconnect_by_data(context, this);
        g_object_unref(context);
        g_main_loop_unref(loop);
        g_object_unref(cancellable);
    }

    void send(std::string batch) {
        // A page that starts again gets the tree as it then stands.
        if (!view || page_lost || rebuild_pending) return;
        if (!page_ready) {
            waiting.push_back(std::move(batch));
            return;
        }
        deliver(batch);
    }

    // The batch goes to the page as a string argument, never as script text.
    void deliver(std::string const& batch) {
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "batch", "s", batch.c_str());
        webkit_web_view_call_async_javascript_function(
            view, "storvaneHost.apply(batch);", -1, g_variant_dict_end(&arguments), nullptr, nullptr,
            cancellable, on_batch_applied, new std::weak_ptr<State>(weak_from_this()));
    }

    static void on_batch_applied(GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) g_object_unref(value);
        auto state = weak->lock();
        if (error) {
            if (state && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                report("the page failed to apply a batch of edits", error->message);
            g_error_free(error);
            return;
        }
        if (state) state->shown();
    }

    void shown() {
        if (first_render_shown) return;
        first_render_shown = true;
        if (first_render) first_render();
    }

    void page_started() {
        if (page_ready) {
            // Its document, and with it the rendered tree, is gone.
            report("the page started again and lost its content");
            status = 1;
            close();
            return;
        }
        page_ready = true;
        if (rebuild_pending) {
            rebuild_pending = false;
            report("the page started again and got its content anew");
            deliver(ui::to_json(runtime->rebuild_page()));
            return;
        }
        if (waiting.empty()) shown();
        while (!waiting.empty()) {
            deliver(waiting.front());
            waiting.pop_front();
        }
    }

    void close() {
        if (window) gtk_window_close(GTK_WINDOW(window));
    }

    // The tree lives on in the runtime, with the session and everything
    // the workspace runs: a new page only needs to be shown it.
    void restart_page() {
        page_ready = false;
        page_requested = false;
        waiting.clear();
        rebuild_pending = true;
        webkit_web_view_load_uri(view, std::string(app_page_uri).c_str());
    }

    void give_up_page() {
        report("the web view's process ended too often: the window says so", page_lost_text);
        status = 1;
        page_lost = true;
        rebuild_pending = false;
        waiting.clear();
        GtkWidget* words = gtk_label_new(page_lost_text);
        gtk_label_set_line_wrap(GTK_LABEL(words), TRUE);
        gtk_label_set_justify(GTK_LABEL(words), GTK_JUSTIFY_CENTER);
        gtk_label_set_selectable(GTK_LABEL(words), TRUE);
        gtk_widget_set_margin_start(words, 48);
        gtk_widget_set_margin_end(words, 48);
        gtk_widget_show(words);
        gtk_stack_add_named(GTK_STACK(pages), words, "page-lost");
        gtk_stack_set_visible_child(GTK_STACK(pages), words);
        // Nobody sees the tree any more: it goes as at a close of the
        // window, and with it everything its components run (loaders, read
        // marks, the session, the synchronisation, the agent server).
        runtime.reset();
    }

    // ---- signal handlers ----

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->window = nullptr;
        state->view = nullptr;
        g_main_loop_quit(state->loop);
    }

    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* state = static_cast<State*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        std::string message(text);
        g_free(text);
        if (message == page_ready_message) {
            state->page_started();
            return;
        }
        if (!state->runtime) return;
        if (auto dispatched = state->runtime->dispatch_json(message); !dispatched)
            report("an event from the page does not read", dispatched.error().to_string());
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* state = static_cast<State*>(data);
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        auto verdict =
            judge_navigation({.uri = uri ? uri : "",
                              .app_page_loaded = state->page_requested,
                              .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                              .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE});
        switch (verdict) {
        case NavigationVerdict::load:
            state->page_requested = true;
            webkit_policy_decision_use(decision);
            return TRUE;
        case NavigationVerdict::open_outside: {
            GError* error = nullptr;
            if (!gtk_show_uri_on_window(GTK_WINDOW(state->window), uri, GDK_CURRENT_TIME, &error)) {
                report("unable to open a link", error->message);
                g_error_free(error);
            }
            break;
        }
        case NavigationVerdict::refuse:
            webkit_policy_decision_ignore(decision);
            if (state->refused_navigation) state->refused_navigation();
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
        webkit_download_cancel(download);
    }

    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) {
        std::vector<WebKitContextMenuItem*> dropped;
        for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
            auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
            if (webkit_context_menu_item_is_separator(item) ||
                !keeps_menu_entry(webkit_context_menu_item_get_stock_action(item)))
                dropped.push_back(item);
        }
        for (auto* item : dropped)
            webkit_context_menu_remove(menu, item);
        return webkit_context_menu_get_n_items(menu) == 0;
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
        auto* state = static_cast<State*>(data);
        report("the web view's process ended",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "it crashed" : "it ran out of memory or was ended");
        if (!state->view || state->page_lost) return;
        if (state->restarts.may_restart(RestartLimit::Clock::now()))
            state->restart_page();
        else
            state->give_up_page();
    }

    // The page, its script and the stylesheet; any other address is refused.
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* state = static_cast<State*>(data);
        std::string_view uri = webkit_uri_scheme_request_get_uri(request);
        char const* path = webkit_uri_scheme_request_get_path(request);
        std::optional<page::PageFile> file;
        if (uri.starts_with(app_origin) && uri.substr(app_origin.size()).starts_with('/') && path)
            file = page::page_file_at(path);
        if (!file) {
            GError* error =
                g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not part of the app", uri.data());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        auto bytes = page::read_page_file(*file, state->config.asset_directory);
        if (!bytes) {
            report("unable to serve the page", bytes.error());
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, bytes.error().c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        GBytes* content = g_bytes_new(bytes->data(), bytes->size());
        GInputStream* stream = g_memory_input_stream_new_from_bytes(content);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
        auto type = page::content_type_of(*file);
        webkit_uri_scheme_response_set_content_type(response,
                                                    std::string(type.substr(0, type.find(';'))).c_str());
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(content);
    }
};

std::expected<std::unique_ptr<DesktopWindow>, std::string> DesktopWindow::open(DesktopConfig config) {
    if (gettid() != getpid()) return std::unexpected("the window must be opened on the main thread");
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("unable to open a window: no display");
    if (config.asset_directory.empty()) {
        auto directory = program_directory();
        if (!directory) return std::unexpected(directory.error());
        config.asset_directory = std::move(*directory);
    }

    auto state = std::make_shared<State>();
    State* s = state.get();
    s->config = std::move(config);
    s->loop = g_main_loop_new(nullptr, FALSE);
    s->cancellable = g_cancellable_new();
    s->source.emplace(s->scheduler);
    s->runtime = std::make_unique<ui::Runtime>(
        s->scheduler, [s](ui::EditList const& edits) { s->send(ui::to_json(edits)); });

    // Its own context keeps nothing on disk: no cache, cookies or storage.
    s->context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(s->context, std::string(app_scheme).c_str(),
                                           State::on_scheme_request, s, nullptr);
    g_signal_connect(s->context, "download-started", G_CALLBACK(State::on_download), s);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::bridge", G_CALLBACK(State::on_script_message), s);
    webkit_user_content_manager_register_script_message_handler(content, "bridge");

    s->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s->context,
                                           "user-content-manager", content, nullptr));
    g_object_unref(content);
    // The pages are boxes and text with no video, canvas or 3D: painted on
    // the processor, a change repaints only the boxes it touches. Composited
    // through GL, every change is painted as GL textures and the whole window
    // composited again, which without a graphics card (software GL: virtual
    // displays, many virtual machines) cost a row moved in a list 45-60 ms
    // of the web process's time against 5-10 ms painted directly.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(s->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(s->view, "decide-policy", G_CALLBACK(State::on_decide_policy), s);
    g_signal_connect(s->view, "context-menu", G_CALLBACK(State::on_context_menu), s);
    g_signal_connect(s->view, "web-process-terminated", G_CALLBACK(State::on_web_process_terminated), s);

    s->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(s->window), s->config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(s->window), s->config.width, s->config.height);
    s->pages = gtk_stack_new();
    gtk_stack_add_named(GTK_STACK(s->pages), GTK_WIDGET(s->view), "page");
    gtk_container_add(GTK_CONTAINER(s->window), s->pages);
    g_signal_connect(s->window, "destroy", G_CALLBACK(State::on_destroy), s);

    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(state)));
}

DesktopWindow::DesktopWindow(std::shared_ptr<State> state) : state_(std::move(state)) {}

DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::on_first_render(std::function<void()> callback) {
    state_->first_render = std::move(callback);
}

void DesktopWindow::on_refused_navigation(std::function<void()> callback) {
    state_->refused_navigation = std::move(callback);
}

int DesktopWindow::run(ui::Node root) {
    if (!state_->window) return state_->status;
    state_->runtime->mount(std::move(root));
    webkit_web_view_load_uri(state_->view, std::string(app_page_uri).c_str());
    gtk_widget_show_all(state_->window);
    // A request to end (a logout, a shutdown, a terminal's ^C) closes the
    // window as its close button does, so that everything the tree runs
    // stops and the database is closed: killed, the program would leave
    // its write-ahead log for the next start to read through.
    std::array<guint, 3> ending_sources{};
    std::array<int, 3> const ending_signals{SIGTERM, SIGINT, SIGHUP};
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        ending_sources[i] = g_unix_signal_add(
            ending_signals[i],
            [](gpointer data) -> gboolean {
                static_cast<State*>(data)->close();
                return G_SOURCE_CONTINUE;
            },
            state_.get());
    g_main_loop_run(state_->loop);
    for (auto const source : ending_sources)
        g_source_remove(source);
    return state_->status;
}

void DesktopWindow::close() {
    state_->close();
}

ui::Scheduler& DesktopWindow::scheduler() {
    return state_->scheduler;
}

ui::Runtime& DesktopWindow::runtime() {
    return *state_->runtime;
}

std::expected<std::filesystem::path, std::string> program_directory() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("unable to find the program's directory: " + error.message());
    return executable.parent_path();
}

} // namespace storvane::desktop
