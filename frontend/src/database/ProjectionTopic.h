#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace storvane::database {

// A kind of projection change. The values are fixed and give the order of
// topics in every set and list.
enum class ProjectionTopic : std::uint8_t {
    CurrentUser = 0,
    Messages = 1,
    Conversations = 2,
    ConversationMembers = 3,
    Notifications = 4,
    Stores = 5,
    StoreGroups = 6,
    Bills = 7,
    SupplierProducts = 8,
    ProductCategories = 9,
    SubOrders = 10,
};

inline constexpr std::size_t projection_topic_count = 11;

// A set of topics, kept in ascending order without duplicates; also a
// subscriber's filter (the topics it accepts).
class ProjectionTopicSet {
  public:
    constexpr ProjectionTopicSet() = default;
    constexpr ProjectionTopicSet(std::initializer_list<ProjectionTopic> topics) {
        for (auto topic : topics)
            insert(topic);
    }

    constexpr void insert(ProjectionTopic topic) { bits_ |= bit(topic); }
    constexpr void insert(ProjectionTopicSet topics) { bits_ |= topics.bits_; }
    constexpr bool contains(ProjectionTopic topic) const { return (bits_ & bit(topic)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }

    // The topics of both sets: what a filter accepts of a publication.
    constexpr ProjectionTopicSet operator&(ProjectionTopicSet other) const {
        ProjectionTopicSet both;
        both.bits_ = bits_ & other.bits_;
        return both;
    }

    // The topics in ascending order.
    std::vector<ProjectionTopic> to_list() const {
        std::vector<ProjectionTopic> list;
        for (std::size_t value = 0; value < projection_topic_count; ++value)
            if (contains(static_cast<ProjectionTopic>(value)))
                list.push_back(static_cast<ProjectionTopic>(value));
        return list;
    }

    friend constexpr bool operator==(ProjectionTopicSet, ProjectionTopicSet) = default;

  private:
    static constexpr std::uint16_t bit(ProjectionTopic topic) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(topic));
    }

    std::uint16_t bits_ = 0;
};

} // namespace storvane::database
