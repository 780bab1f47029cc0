// A world in the test service, and the service's answers to the commands
// that the workspaces post: each one is recorded, then answered with the
// messages the operations service would send back, so that what a user does
// shows in the workspace as it would against the real service.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include "TestService.h"
#include "WorldBuilder.h"
#include "domain/Codecs.h"
#include "domain/Payloads.h"
#include "uuid/TimeOrdered.h"

namespace storvane::test_support {

namespace {

namespace command = domain::client_message_content;
namespace content = domain::message_content;
namespace subject = domain::conversation_subject;
using MemberRole = domain::ConversationMemberRole;

// A message waiting to be sent. The react overloads only queue these in replies_; append later
// gives each one its message id, inbox id and time.
struct Reply {
    std::int64_t conversation_id = 0;
    // Absent when the service itself speaks, as for everything queued through system.
    std::optional<uuid::Uuid> author;
    domain::MessageContent content;
    std::optional<time::Timestamp> at; // now when absent
};

// Cut down to whole seconds, so messages appended within the same second carry the same time and
// only their inbox ids tell them apart.
time::Timestamp now() {
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::seconds>(since).count(), 0};
}

// Everybody who joins gets the same read and write scopes and the full history; only the role
// differs from one member to the next.
domain::ConversationMembershipMetadata membership(MemberRole role) {
    return {role,
            {domain::ConversationScope::read, domain::ConversationScope::write},
            domain::HistoryPolicy::full_conversation};
}

// The world's side of the conversation: what each command causes.
class Reactions {
  public:
    Reactions(TestService& service, std::shared_ptr<WorldState> state)
        : service_(service), state_(std::move(state)) {}

    // The service keeps what it has sent: the world's inbox first.
    void remember(std::vector<std::string> const& messages) {
        // Texts that do not parse as a visible message are skipped. No lock is taken here, so this
        // has to run before the responder is registered and commands can arrive, as serve_world
        // does.
        for (auto const& text : messages)
            if (auto message = domain::parse_visible_message_column(text)) remember(*message);
    }

    // Handles one command from start to end: parse it, let the matching react overload queue what
    // it causes, append the queue in order, then signal the inbox. A body that does not parse is
    // dropped before any state is touched.
    void answer(std::int64_t conversation_id, std::string const& body) {
        auto message = json::parse<domain::OutgoingMessage>(body);
        if (!message) return;
        // Held until the replies are appended, because conversation_, replies_, the maps below and
        // the world's counters are all shared between posts. A second command therefore sees the
        // full effect of the first.
        std::lock_guard lock(mutex_);
        conversation_ = conversation_id;
        replies_.clear();
        // Overload resolution picks the react for the command's type. The cast names the
        // underlying variant that std::visit works on.
        std::visit([this](auto const& payload) { react(payload); },
                   static_cast<domain::ClientMessageContent::variant const&>(message->content));
        // One signal covers the whole batch, and none is given if no reply was stored. The call to
        // append stands left of the || so that it runs for each reply; the other way round, the
        // first success would short-circuit the rest.
        bool appended = false;
        for (auto& reply : replies_)
            appended = append(std::move(reply)) || appended;
        if (appended) service_.signal_inbox();
    }

  private:
    WorldState& world() { return *state_; }
    uuid::Uuid const& me() const { return state_->me; }

    // Queues a message written by the user, in the conversation the command was posted to.
    void mine(domain::MessageContent message) {
        replies_.push_back({conversation_, me(), std::move(message), {}});
    }
    // Queues a message without an author. The conversation is passed in because many of these go
    // to a newly numbered conversation or to the account's own one, not to where the command came
    // from.
    void system(std::int64_t conversation_id, domain::MessageContent message) {
        replies_.push_back({conversation_id, std::nullopt, std::move(message), {}});
    }

    // What the service knows of a conversation from the messages it sent:
    // its subject and its members with their roles, in the order they joined.
    struct Conversation {
        // Empty until a ConversationCreated message has been seen for the conversation; store_of
        // and the contact search both test for that.
        std::optional<domain::ConversationSubject> subject;
        std::vector<std::pair<uuid::Uuid, MemberRole>> members;
    };

    // Builds the service's knowledge from messages alone, so the starting inbox and the replies
    // appended later take the same path. Other kinds of content change nothing, except that the
    // conversation gets an entry.
    void remember(domain::VisibleMessage const& message) {
        auto& conversation = conversations_[message.conversation_id];
        if (auto const* created = std::get_if<content::ConversationCreated>(&message.content)) {
            conversation.subject = created->subject;
        } else if (auto const* added = std::get_if<content::ConversationMemberAdded>(&message.content)) {
            // Dropping an earlier entry first keeps one entry per user. Somebody added again with
            // another role moves to the end of the list with the new role.
            std::erase_if(conversation.members,
                          [&](auto const& member) { return member.first == added->user_id; });
            conversation.members.emplace_back(added->user_id, added->metadata.role);
        } else if (auto const* removed = std::get_if<content::ConversationMemberRemoved>(&message.content)) {
            std::erase_if(conversation.members,
                          [&](auto const& member) { return member.first == removed->user_id; });
        } else if (auto const* store = std::get_if<content::StoreCreated>(&message.content)) {
            // Works only once the conversation's subject is known, so ConversationCreated has to
            // come before StoreCreated in the inbox. CreateStore queues them in that order.
            if (auto const id = store_of(message.conversation_id))
                store_definitions_[*id] = store->definition;
        } else if (auto const* started = std::get_if<content::StoreConfigurationStarted>(&message.content)) {
            // The configuration's definition replaces the one remembered from the build
            // conversation, under the same store id.
            if (auto const id = store_of(message.conversation_id))
                store_definitions_[*id] = started->definition;
        } else if (std::holds_alternative<content::StoreServiceAgreementProposed>(message.content)) {
            // Kept under the message's own id, which is what a later response names as
            // proposal_message_id. A proposal without an author is left out, and accepting it
            // would then not start a configuration.
            if (message.author_user_id) proposers_[message.id] = *message.author_user_id;
        }
    }

    // The store of a build or configuration conversation.
    std::optional<std::int64_t> store_of(std::int64_t conversation_id) const {
        // Uses find, not the index operator, so that asking about an unknown conversation adds no
        // entry.
        auto const found = conversations_.find(conversation_id);
        if (found == conversations_.end() || !found->second.subject) return std::nullopt;
        if (auto const* build = std::get_if<subject::BuildStore>(&*found->second.subject))
            return build->store_id;
        if (auto const* config = std::get_if<subject::StoreConfig>(&*found->second.subject))
            return config->store_id;
        // The other subjects give no store here, even those that carry a store id, such as
        // StoreDefault or StoreOrders.
        return std::nullopt;
    }

    // Stores one reply and reports whether that worked. The content is moved into a full message
    // first, with 0 standing in for the inbox id until the service hands one out.
    bool append(Reply reply) {
        domain::VisibleMessage message{0,
                                       uuid::new_time_ordered(),
                                       reply.conversation_id,
                                       reply.author,
                                       std::move(reply.content),
                                       reply.at.value_or(now())};
        auto appended =
            service_.append_message([&](std::int64_t inbox_id) -> std::expected<std::string, std::string> {
                message.inbox_id = inbox_id;
                std::string out;
                domain::write_visible_message(out, message);
                return out;
            });
        // Only a stored message is remembered, so the maps do not run ahead of the inbox.
        if (appended) remember(message);
        return appended.has_value();
    }

    void react(command::SendConversationText const& text) { mine(content::ConversationTextSent{text.text}); }

    void react(command::RespondToStoreTeamInvitation const& answer) {
        mine(content::StoreTeamInvitationResponded{answer.invitation_message_id, answer.accept});
    }

    // The new id here belongs to the invitation's content; append makes a separate one for the
    // message that carries it.
    void react(command::InviteProviderToStoreTeam const& invitation) {
        mine(content::StoreTeamInvitationIssued{uuid::new_time_ordered(), invitation.provider_user_id});
    }

    // A new store in a new set-up conversation, waiting for its categories.
    void react(command::CreateStore const& store) {
        // The counters hold the next free number: with next_store at 7 the new store is 7 and the
        // counter moves on to 8.
        auto const store_id = world().next_store++;
        auto const conversation = world().next_conversation++;
        // The subject comes first, because remember needs it to file the definition from
        // StoreCreated under the store's id.
        system(conversation, content::ConversationCreated{subject::BuildStore{store_id}});
        system(conversation, content::ConversationMemberAdded{me(), membership(MemberRole::owner)});
        system(conversation, content::StoreCreated{store.definition});
        system(conversation, content::StoreCategoryCatalogPresented{});
    }

    // The providers whom the service proposes: everybody with a profile but
    // the user, at most two.
    void react(command::ConfirmStoreCategories const& confirmed) {
        mine(content::StoreCategoriesConfirmed{confirmed.category_ids});
        // Candidates are taken in the order in which people is iterated, and each is given all the
        // confirmed categories. If nobody but the user has a profile, the message still goes out
        // with an empty list.
        std::vector<domain::OperationsManagerCandidate> candidates;
        for (auto const& [id, profile] : world().people)
            if (id != me() && candidates.size() < 2) candidates.push_back({id, confirmed.category_ids});
        system(conversation_, content::OperationsManagerCandidatesPresented{std::move(candidates)});
    }

    // The manager joins the build conversation only as a prospective supervisor. The role of
    // supervisor comes with the configuration conversation, once the agreement is accepted.
    void react(command::SelectOperationsManager const& selected) {
        system(conversation_, content::OperationsManagerSelected{selected.provider_user_id});
        system(conversation_, content::ConversationMemberAdded{
                                  selected.provider_user_id, membership(MemberRole::prospective_supervisor)});
    }

    void react(command::ProposeStoreServiceAgreement const& proposal) {
        mine(content::StoreServiceAgreementProposed{proposal.agreement});
    }

    // An accepted agreement ends the store's set-up: the build conversation
    // closes, and the store's configuration starts in a conversation of its
    // own, with the manager who proposed the agreement as its supervisor and
    // the store's main group. A returned one goes back to the manager, which
    // the response alone says.
    void react(command::RespondToStoreServiceAgreement const& answer) {
        // Queued before the checks below, so the response shows whether or not a configuration
        // follows from it.
        mine(content::StoreServiceAgreementResponded{answer.proposal_message_id, answer.accept});
        if (!answer.accept) return;
        auto const store = store_of(conversation_);
        auto const manager = proposers_.find(answer.proposal_message_id);
        // Setting up needs the store, the proposal's author and the definition. If one of them was
        // not learned from earlier messages, the command ends with the response alone.
        if (!store || manager == proposers_.end() || !store_definitions_.contains(*store)) return;
        auto const definition = store_definitions_.at(*store);
        // These two still go to the build conversation; what follows goes to the new one.
        system(conversation_, content::StoreCreationCompleted{*store});
        system(conversation_, content::ConversationClosed{});
        auto const configuration = world().next_conversation++;
        // Has to precede StoreConfigurationStarted, since remember finds the store through this
        // subject. ActivateStore later relies on it as well.
        system(configuration, content::ConversationCreated{subject::StoreConfig{*store}});
        system(configuration, content::ConversationMemberAdded{me(), membership(MemberRole::owner)});
        system(configuration,
               content::ConversationMemberAdded{manager->second, membership(MemberRole::supervisor)});
        system(configuration, content::StoreConfigurationStarted{definition});
        // The group is named after the store: a definition named "Harbour" gives "Harbour team".
        // The manager is its one member at the start.
        system(configuration, content::StoreGroupCreated{domain::StoreGroup{
                                  world().next_group++,
                                  {domain::StoreGroupKind::main, definition.name + " team"},
                                  {{manager->second, 10000}}}});
    }

    // An active store opens its collaboration conversations (day-to-day,
    // orders, products, tasks) to the members of its configuration.
    void react(command::ActivateStore const&) {
        mine(content::StoreActivated{});
        // Activation goes further only from a conversation whose subject is a build or a
        // configuration; elsewhere just the StoreActivated message is sent.
        auto const store = store_of(conversation_);
        if (!store) return;
        // The members as remembered at this moment, with their roles. Somebody who joins the
        // configuration later is not added to these conversations.
        auto const members = conversations_[conversation_].members;
        for (domain::ConversationSubject about : {domain::ConversationSubject(subject::StoreDefault{*store}),
                                                  domain::ConversationSubject(subject::StoreOrders{*store}),
                                                  domain::ConversationSubject(subject::StoreListings{*store}),
                                                  domain::ConversationSubject(subject::StoreTasks{*store})}) {
            // With next_conversation at 40, the four subjects take 40 to 43 in the order listed.
            // For two members each conversation gets three messages, so the command queues
            // thirteen with StoreActivated.
            auto const conversation = world().next_conversation++;
            system(conversation, content::ConversationCreated{std::move(about)});
            for (auto const& [user, role] : members)
                system(conversation, content::ConversationMemberAdded{user, membership(role)});
        }
    }

    // A custom group starts without members and draws its id from the same counter as the main
    // groups. SetStoreGroupMembers fills it.
    void react(command::CreateStoreGroup const& group) {
        mine(content::StoreGroupCreated{
            domain::StoreGroup{world().next_group++, {domain::StoreGroupKind::custom, group.name}, {}}});
    }

    // Groups are not kept on this side, so renaming, deleting and changing members simply repeat
    // the command's ids and values as messages.
    void react(command::RenameStoreGroup const& rename) {
        mine(content::StoreGroupRenamed{rename.group_id, rename.name});
    }

    void react(command::DeleteStoreGroup const& deleted) {
        mine(content::StoreGroupDeleted{deleted.group_id});
    }

    void react(command::SetStoreGroupMembers const& members) {
        mine(content::StoreGroupMembersChanged{members.group_id, members.members});
    }

    void react(command::UploadOrder const& order) {
        mine(content::OrderUploaded{world().next_order++, order.definition});
    }

    // A certification conversation of the applicant's own, awaiting a reviewer.
    void react(command::ApplyForProviderCertification const& apply) {
        auto const certification = world().next_certification++;
        auto const conversation = world().next_conversation++;
        // The account conversation learns the certification's number, while the application itself
        // goes into the new conversation.
        system(world().account_conversation,
               content::ProviderCertificationApplicationSubmitted{certification});
        system(conversation, content::ConversationCreated{subject::ProviderCertification{certification}});
        system(conversation,
               content::ConversationMemberAdded{me(), membership(MemberRole::certification_applicant)});
        // Queued by hand because mine would write to the conversation the command came from, not
        // to the new one.
        replies_.push_back(
            {conversation, me(), content::ProviderCertificationCreated{apply.application}, std::nullopt});
    }

    // The reviewer joins the applicant's conversation, which comes with its
    // history, and the application is under review, by this administrator.
    void react(command::ClaimProviderCertificationReview const& claim) {
        auto found = std::ranges::find(world().certifications, claim.certification_id,
                                       &domain::ProviderCertificationListItem::certification_id);
        // Only a pending application can be claimed, so a repeated claim gets no answer and does
        // not queue the history twice.
        if (found == world().certifications.end() || found->status != domain::CertificationStatus::pending)
            return;
        auto const conversation = found->conversation_id;
        // The three history messages carry the submission time, though their inbox ids are as new
        // as those of the messages after them. The applicant's profile message has the applicant
        // as its author.
        replies_.push_back(
            {conversation, std::nullopt,
             content::ConversationCreated{subject::ProviderCertification{found->certification_id}},
             found->submitted_at});
        replies_.push_back({conversation, std::nullopt,
                            content::ConversationMemberAdded{found->applicant_id,
                                                             membership(MemberRole::certification_applicant)},
                            found->submitted_at});
        replies_.push_back({conversation, found->applicant_id,
                            content::ProviderCertificationCreated{found->application}, found->submitted_at});
        system(world().account_conversation,
               content::ProviderCertificationReviewClaimed{found->certification_id, conversation});
        system(conversation,
               content::ConversationMemberAdded{me(), membership(MemberRole::certification_reviewer)});
        system(conversation, content::ProviderCertificationReviewStarted{});
        // From here on the applicant counts as known: AddProviderContact accepts them, and they
        // may be proposed as an operations manager. An entry already there is kept.
        world().people.emplace(found->applicant_id, found->applicant);
        // Both fields have to be set before publishing, which writes out the list as it stands,
        // and ReviewProviderCertification demands both.
        found->status = domain::CertificationStatus::reviewing;
        found->assigned_to_current_admin = true;
        publish_certifications();
    }

    void react(command::ReviewProviderCertification const& review) {
        // The application is found by the conversation the decision was posted in, not by an id in
        // the command.
        auto found = std::ranges::find(world().certifications, conversation_,
                                       &domain::ProviderCertificationListItem::conversation_id);
        // A decision counts once: it moves the status away from reviewing, so a second one stops
        // here.
        if (found == world().certifications.end() ||
            found->status != domain::CertificationStatus::reviewing || !found->assigned_to_current_admin)
            return;
        if (auto const* rejected = std::get_if<domain::review_decision::Reject>(&review.decision)) {
            mine(content::ProviderCertificationRejected{rejected->reason});
            found->status = domain::CertificationStatus::rejected;
        } else {
            // Whatever is not a Reject counts as approval.
            mine(content::ProviderCertificationApproved{});
            found->status = domain::CertificationStatus::approved;
        }
        publish_certifications();
    }

    // Only somebody the service knows can become a contact; a contact
    // conversation the two already share is handed out again.
    void react(command::AddProviderContact const& contact) {
        auto const provider = contact.provider_user_id;
        // The user's own id or an unknown one gets no answer at all.
        if (provider == me() || !world().people.contains(provider)) return;
        for (auto const& [id, known] : conversations_) {
            // Tests current membership; somebody removed from the conversation no longer counts,
            // and a new conversation is then made.
            auto const member = [&](uuid::Uuid const& user) {
                return std::ranges::find(known.members, user, &std::pair<uuid::Uuid, MemberRole>::first) !=
                       known.members.end();
            };
            if (known.subject && std::holds_alternative<subject::ProviderContact>(*known.subject) &&
                member(me()) && member(provider)) {
                // Adding the same provider twice shows the reuse: the first command creates, say,
                // conversation 50, which append remembers, and the second finds it and only
                // announces 50 again.
                system(world().account_conversation, content::ProviderContactConversationReady{id});
                return;
            }
        }
        auto const conversation = world().next_conversation++;
        system(conversation, content::ConversationCreated{subject::ProviderContact{}});
        system(conversation, content::ConversationMemberAdded{me(), membership(MemberRole::contact)});
        system(conversation, content::ConversationMemberAdded{provider, membership(MemberRole::contact)});
        // Queued last, so that the conversation and its members are in the inbox before the
        // account is pointed to it.
        system(world().account_conversation, content::ProviderContactConversationReady{conversation});
    }

    void react(command::CreateSupplierProduct const& product) {
        mine(content::SupplierProductCreated{world().next_product++, product.definition});
    }

    void react(command::UpdateSupplierProduct const& product) {
        mine(content::SupplierProductUpdated{product.product_id, product.definition});
    }

    void react(command::CreateProductCategory const& category) {
        // One above the highest id in use: categories 3 and 7 give 8, and an empty list gives 1.
        std::int64_t id = 0;
        for (auto const& known : world().categories)
            id = std::max(id, known.id);
        // The revision of 0 is a placeholder that publish_category replaces. The entry must be in
        // the list before that call, which takes a reference to it.
        world().categories.push_back({id + 1, category.definition, true, 0});
        publish_category(world().categories.back());
    }

    void react(command::UpdateProductCategory const& update) {
        auto found = std::ranges::find(world().categories, update.category_id, &domain::ProductCategory::id);
        // An unknown category is ignored, with no message and no new revision.
        if (found == world().categories.end()) return;
        found->definition = update.definition;
        found->active = update.active;
        publish_category(*found);
    }

    // The action decides both the status and its detail: a refusal carries its reason, a shipment
    // its carrier and tracking number, and any other action means preparing, with no detail.
    void react(command::AdvanceSubOrder const& advance) {
        namespace step = domain::supplier_sub_order_action;
        namespace detail = domain::sub_order_status_detail;
        if (auto const* refusal = std::get_if<step::ReportCannotShip>(&advance.action))
            mine(content::SubOrderStatusChanged{domain::SubOrderStatus::cannot_ship,
                                                detail::CannotShip{refusal->reason}});
        else if (auto const* shipment = std::get_if<step::MarkShipped>(&advance.action))
            mine(content::SubOrderStatusChanged{
                domain::SubOrderStatus::shipped,
                detail::Shipment{shipment->carrier, shipment->tracking_number}});
        else
            mine(content::SubOrderStatusChanged{domain::SubOrderStatus::preparing, detail::None{}});
    }

    // Replaces the service's whole list, so it is called after the entry has been changed. It
    // takes effect at once, before the queued messages reach the inbox.
    void publish_certifications() {
        service_.set_provider_certifications(json::to_json(world().certifications));
    }

    // A new revision of the category, and the signal that makes the program
    // fetch it.
    void publish_category(domain::ProductCategory& category) {
        // Revisions count across all categories, not per category: with 4, 9 and 6 in the list,
        // changing the first one makes it 10.
        std::int64_t revision = 0;
        for (auto const& known : world().categories)
            revision = std::max(revision, known.revision);
        category.revision = revision + 1;
        (void)service_.add_category(domain::product_category_to_json(category));
        // Only queued here, so the category is handed to the service before the message that
        // announces it is appended.
        system(world().account_conversation, content::ProductCategoriesChanged{});
    }

    // Only a reference: the service must outlive this object, which its own post responder keeps
    // alive.
    TestService& service_;
    // Shared with the World it came from, so changes made by commands are visible to whoever else
    // holds the state.
    std::shared_ptr<WorldState> state_;
    std::mutex mutex_;
    // The command being answered: its conversation, and what it causes.
    std::int64_t conversation_ = 0;
    // Emptied at the start of each command, so a reply that could not be stored is not tried again
    // with the next one.
    std::vector<Reply> replies_;
    std::map<std::int64_t, Conversation> conversations_;
    std::map<std::int64_t, domain::StoreDefinition> store_definitions_; // by store id
    std::map<uuid::Uuid, uuid::Uuid> proposers_; // an agreement proposal's message id, its author
};

} // namespace

// Loads the world into the service and connects the reactions to it. The first error from adding
// categories or messages is returned at once, leaving what was set before it in place and the
// responder unregistered.
std::expected<void, std::string> serve_world(TestService& service, World world) {
    service.add_account(world.email, world.password, std::string(world_role_name(world.role)));
    for (auto& category : world.categories)
        if (auto added = service.add_category(std::move(category)); !added) return added;
    for (auto& [id, profile] : world.profiles)
        service.set_profile(std::move(id), std::move(profile));
    auto reactions = std::make_shared<Reactions>(service, world.state);
    // Has to come before add_messages, which is given the list by move. Without this step,
    // commands in the world's existing conversations would find no subjects, members or proposals.
    reactions->remember(world.messages);
    if (auto added = service.add_messages(std::move(world.messages)); !added) return added;
    service.set_contact_inquiries(std::move(world.contact_inquiries));
    service.set_provider_certifications(std::move(world.provider_certifications));
    // The newest release is the program that runs: its update check finds
    // nothing to install.
    service.set_release(json::to_json(domain::WindowsAppRelease{
        STORVANE_PROGRAM_VERSION, service.download_url("storvane-" STORVANE_PROGRAM_VERSION ".exe"),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}));

    // The lambda's copy of the pointer keeps the reactions alive after this function returns. It
    // hands back an empty list because answer has already appended the replies through the
    // service.
    service.set_post_responder([reactions](std::int64_t conversation_id, std::string const& body) {
        reactions->answer(conversation_id, body);
        return std::vector<std::string>{};
    });
    // The summary is moved into the handler and stays as it was at the start; later commands do
    // not change it.
    service.add_route("GET", "/control/world", Access::open,
                      [summary = std::move(world.summary)](ServiceRequest const&) {
                          return ServiceReply::json(200, summary);
                      });
    return {};
}

} // namespace storvane::test_support
