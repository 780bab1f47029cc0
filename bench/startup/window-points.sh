# What the start-up scripts look for on the screen, for bench/startup's
# scripts; source it after tests/e2e/program.sh.

# The window opens at the top left of a display without a window manager.
# A point of the sign-in card's brand panel.
card_point=(8 460)
# A point of the badge that the synchronised data draws in each sidebar.
declare -A badge_point=([merchant]="242 160" [provider]="242 188" [supplier]="242 116" [admin]="242 118")
declare -A badge_colour=([merchant]="164,244,207" [provider]="164,244,207" [supplier]="164,244,207"
  [admin]="255,210,48")

now_ns() { date +%s%N; }

# The merchant's sidebar and the busy store's conversation list: the
# chevron of the first store (Juniper & Clay, which holds the busy year),
# its "Conversations" entry once open, a point of the first row's icon
# (emerald-100), and the point where the border below the first row lies
# when that row has a one-line title (white while the first row has two).
store_chevron=(252 264)
conversations_entry=(93 371)
first_row_icon=(311 110)
row_icon_colour="208,250,229"
first_row_border_moved=(600 136)
row_border_colour="231,229,228"

# The merchant's notifications: the sidebar's "Notifications" entry, a point
# of the first row, the first row's unread dot (emerald-600), and a point
# that the badge's count draws in its text colour once the world's seven
# unread notifications are six (inside the lower loop of the 6, where the 7
# leaves the badge's light green).
notifications_entry=(100 160)
first_notification=(450 130)
first_notification_dot=(594 90)
unread_dot_colour="0,153,102"
badge_count_six=(249 163)
badge_text_colour="23,63,48"
