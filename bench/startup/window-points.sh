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
