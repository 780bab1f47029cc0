#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "time/Timestamp.h"

namespace storvane::test_support {

class TestService;

// The four seeded worlds: one signed-in user of each role with the inbox,
// categories, profiles and administrator lists that fill every page of
// that role's workspace. Built with the domain types and their writers;
// deterministic: the same role and day give the same world.
enum class WorldRole : std::uint8_t { merchant, provider, supplier, admin };

std::optional<WorldRole> parse_world_role(std::string_view name);
std::string_view world_role_name(WorldRole role);

struct WorldState;

struct World {
    WorldRole role = WorldRole::merchant;
    // Signing in with these gives the service's token and the role.
    std::string email;
    std::string password;
    std::vector<std::string> messages;                         // VisibleMessage JSON, inbox ids 1, 2, ...
    std::vector<std::string> categories;                       // ProductCategory JSON
    std::vector<std::pair<std::string, std::string>> profiles; // user id, UserProfile JSON
    std::string contact_inquiries = "[]";                      // the administrator's lists, JSON arrays
    std::string provider_certifications = "[]";
    // What the world holds, for tests to assert on: the credentials, the
    // people, stores, conversations (with their displayed and unread message
    // counts), groups, notifications, bills with their counts and balances,
    // categories, products, sub-orders, certifications and inquiries, and
    // `hints` naming what a test may act on. One JSON object.
    std::string summary;
    // What the service needs to answer the workspace's commands.
    std::shared_ptr<WorldState> state;
};

// The world of `role` as seen on the day that starts at `today` (midnight
// UTC): every message lies on an earlier day, so nothing is in the future
// while that day lasts, and bills sit at least two days away from the 30-
// and 90-day edges of the billing filters.
World build_world(WorldRole role, time::Timestamp today);

// The same world after a busy year: with order and team traffic of its
// stores added over the year before `today` until the inbox holds about
// `messages` messages, in conversations of about 100 shown messages each
// (uploaded orders and their notes, the team's talk). Only the merchant's
// world has it; the others give an error.
std::expected<World, std::string> build_world(WorldRole role, time::Timestamp today, std::size_t messages);

// Midnight UTC of the current day.
time::Timestamp start_of_today();

// Puts the world into the service (its account, inbox, categories,
// profiles and lists), serves its summary at GET /control/world, offers the
// program's own version as the newest release (an update check finds
// nothing to install), and answers each command the role's workspace posts
// as the operations service would: with the messages it causes, in the
// service's order, appended to the inbox and signalled on every inbox
// socket. Commands are recorded as always.
std::expected<void, std::string> serve_world(TestService& service, World world);

} // namespace storvane::test_support
