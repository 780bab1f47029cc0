#include "workspace/NotificationPresentation.h"

#include "ui/Component.h"
#include "ui/Icon.h"
#include "workspace/AmountText.h"

namespace storvane::workspace {

namespace {

namespace kind = domain::notification;

NotificationPresentation present(kind::Welcome const&) {
    return {"Your workspace is ready.",
            "Your account, private conversations, and local workspace are ready.\n\n"
            "You can begin managing business activity from this workspace.",
            "Account", "Welcome to Storvane", NotificationTone::info};
}

NotificationPresentation present(kind::FundsActionRequired const& funds) {
    auto text = "Required: " + currency_text(funds.required.currency, funds.required.amount_minor) +
                ". Available: " + currency_text(funds.available.currency, funds.available.amount_minor) + ".";
    return {text, text, "Funds", "Your account balance needs attention", NotificationTone::warning};
}

NotificationPresentation present(kind::OrderMappingRequiresAttention const& mapping) {
    auto text = "Order " + mapping.order_id.to_string().substr(0, 8) +
                " contains a product that could not be mapped automatically.";
    return {text, text, "Order", "An order needs product mapping", NotificationTone::warning};
}

NotificationPresentation present(kind::ConversationAccessLost const&) {
    std::string text = "You can no longer access the related conversation.";
    return {text, text, "Conversation", "Conversation access removed", NotificationTone::critical};
}

NotificationPresentation present(kind::UserDisabled const& disabled) {
    return {disabled.reason, disabled.reason, "Account", "Account disabled", NotificationTone::critical};
}

NotificationPresentation present(kind::CertificationResultAvailable const&) {
    std::string text = "Review the latest certification decision.";
    return {text, text, "Certification", "Certification decision available", NotificationTone::info};
}

NotificationPresentation present(kind::StoreActionRequired const& store) {
    return {store.reason, store.reason, "Store", "A store needs your attention", NotificationTone::info};
}

ui::Node kind_icon(std::uint8_t kind) {
    switch (kind) {
    case 0:
        return ui::icon("sparkles", 18);
    case 1:
        return ui::icon("wallet-cards", 18);
    case 2:
        return ui::icon("package-search", 18);
    case 3:
        return ui::icon("message-square-off", 18);
    case 4:
        return ui::icon("circle-x", 18);
    case 5:
        return ui::icon("badge-check", 18);
    default:
        return ui::icon("store", 18);
    }
}

} // namespace

NotificationPresentation notification_presentation(domain::Notification const& notification) {
    auto presentation = std::visit([](auto const& payload) { return present(payload); },
                                   static_cast<domain::Notification::variant const&>(notification));
    presentation.kind = static_cast<std::uint8_t>(notification.index());
    return presentation;
}

ui::Node NotificationIconView(NotificationIconViewProps const& props) {
    switch (props.tone) {
    case NotificationTone::warning:
        return ui::el("div").cls(
            "flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-amber-100 text-amber-800")(
            kind_icon(props.kind));
    case NotificationTone::critical:
        return ui::el("div").cls(
            "flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-red-100 text-red-700")(
            kind_icon(props.kind));
    case NotificationTone::info:
        break;
    }
    return ui::el("div").cls(
        "flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-emerald-100 text-emerald-800")(
        kind_icon(props.kind));
}

} // namespace storvane::workspace
