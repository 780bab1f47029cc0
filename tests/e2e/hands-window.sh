#!/usr/bin/env bash
# What a user's hands do in the real GTK/WebKitGTK window under a virtual
# display, against the test service:
#
# - the merchant double-clicks a store group's "Delete" (xdotool, 250 ms
#   apart, as a double click): the card goes and the neighbouring card's
#   "Delete" moves under the pointer; the service receives one deletion, of
#   the group clicked;
# - the supplier types into a product name that holds 10,000 characters
#   (WebKitGTK takes long over each key of such a field and hands the page
#   each key only after the previous one, while clicks go ahead), clicks the
#   SKU field at once and types there, then the price and the inventory the
#   same way: the saved product has every key where it was typed;
# - the administrator opens the approval dialog with the mouse: the control
#   the dialog focuses, and the one Tab reaches, show their focus ring.
#
# Screenshots and the processes' output stay in <output directory>.
#
#   hands-window.sh <storvane_for_tests> <storvane_test_service_main> <output directory>
set -euo pipefail
source "$(dirname "$0")/screen.sh"
source "$(dirname "$0")/program.sh"
program=$1
service=$2
out=$3
begin_run "$out" hands

role=""
fail() {
  report_failure "hands e2e ($role): $*" "$out/hands-$role-failed.png" "$out"/hands-"$role"-*.log
  exit 1
}

# region_has <red|blue> <w>x<h>+<x>+<y>: the region of a fresh screenshot
# holds a clearly red (text-red-600) or blue (a selection) pixel.
region_has() {
  scratch_shot region
  local fx
  case $1 in
  red) fx="r-g" ;;
  blue) fx="b-r" ;;
  esac
  local most
  most=$(convert "$work/region.png" -crop "$2" +repage -fx "$fx" -format "%[fx:int(255*maxima)]" info:)
  ((most > 40))
}
region_lacks() { ! region_has "$@"; }

# The service's command posts, one JSON body a line.
commands() {
  curl -sf "http://127.0.0.1:$port/control/commands" |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{for(const p of JSON.parse(s))console.log(p.body)})'
}
command_sent() { commands | grep -qF -- "$1"; }

sign_in() { sign_in_world "$service" "$role" "$program" "$work/$role" "$out/hands-$role"; }

start_virtual_display 1280x800x24 || fail "no virtual display"

# ---- the merchant: a double click on a store group's Delete ----------------
role=merchant
sign_in
# Two more custom groups after "Photo studio" in Juniper & Clay's
# configuration conversation (22 in the merchant's world).
for group in '530,"Gift wrap"' '531,"Seasonal"'; do
  curl -sf -X POST -H 'content-type: application/json' "http://127.0.0.1:$port/control/messages" \
    -d "{\"conversation_id\":22,\"author_user_id\":null,\"content\":{\"type\":\"store_group_created\",\"data\":{\"group\":{\"id\":${group%%,*},\"definition\":{\"kind\":\"custom\",\"name\":${group#*,}},\"members\":[]}}}}" \
    >/dev/null || fail "the service did not take the new group ${group#*,}"
done
# The store's name in the sidebar opens its overview; scrolled to its end,
# the five group cards stand at the bottom, the three custom ones with a
# red "Delete" each.
click_at 76 255
delete_x=1112
photo_y=487 gift_y=581 seasonal_y=675
all_three_deletes() {
  xdotool mousemove --sync $((X + 700)) $((Y + 500)) click --repeat 10 --delay 20 5
  region_has red "40x16+$((X + delete_x - 20))+$((Y + photo_y - 8))" &&
    region_has red "40x16+$((X + delete_x - 20))+$((Y + gift_y - 8))" &&
    region_has red "40x16+$((X + delete_x - 20))+$((Y + seasonal_y - 8))"
}
wait_for "three custom groups at the end of the overview" 30 all_three_deletes
import -window root "$out/hands-merchant-groups.png"
# At the end of the page the cards above a removed one come down by one
# card: "Photo studio"'s Delete takes the place of "Gift wrap"'s.
xdotool mousemove --sync $((X + delete_x)) $((Y + gift_y))
xdotool click --repeat 2 --delay 250 1
wait_for "the deletion of Gift wrap" 15 command_sent '"delete_store_group","data":{"group_id":530}'
wait_for "the Gift wrap card to go" 15 region_lacks red "40x16+$((X + delete_x - 20))+$((Y + photo_y - 8))"
import -window root "$out/hands-merchant-deleted.png"
one_deletion() {
  local deletions
  deletions=$(commands | grep -c '"delete_store_group"' || true)
  ((deletions == 1)) || fail "a double click on Delete sent $deletions deletions: $(commands | grep delete_store_group)"
}
one_deletion
# A command sent after the double click marks the end of what it sent.
click_at 918 311
xdotool type --delay 20 "Kiln"
click_at 1121 311
wait_for "the group added after the double click" 15 command_sent '"create_store_group","data":{"name":"Kiln"}'
one_deletion
stop_processes

# ---- the supplier: keys typed just before a click ---------------------------
role=supplier
sign_in
click_at 89 160 # Products
wait_for "the Add product button" 30 point_is "$sidebar" $((X + 1140)) $((Y + 100))
click_at 1097 116
wait_for "the product form" 30 point_is "$sidebar" $((X + 1055)) $((Y + 770))
name_field=(1000 243) sku_field=(1000 438) price_field=(908 652) inventory_field=(1092 652)
name_region="300x30+$((X + 840))+$((Y + 228))"
click_at "${name_field[@]}"
# 10,000 characters: a hundred typed, copied and pasted 99 times after
# them. Ctrl+A shows the selection once every paste is in; End ends it.
block=$(printf 'abcdefghij%.0s' {1..10})
xdotool type --delay 5 "$block"
xdotool key ctrl+a ctrl+c End
for _ in $(seq 99); do xdotool key --delay 5 ctrl+v; done
xdotool key ctrl+a
wait_for "the 10,000 characters, selected" 120 region_has blue "$name_region"
xdotool key End
wait_for "the selection to end" 30 region_lacks blue "$name_region"

tail_text="Stoneware serving bowl"
sku="NW-BOWL-UVWXYZ"
xdotool type --delay 5 "$tail_text"
click_at "${sku_field[@]}"
xdotool type --delay 5 "$sku"
click_at "${price_field[@]}"
xdotool type --delay 5 "12.50"
click_at "${inventory_field[@]}"
xdotool type --delay 5 "7"
xdotool key Return
wait_for "the product's creation (a key in another field leaves the price or the inventory invalid)" 60 command_sent '"create_supplier_product"'
import -window root "$out/hands-supplier-saved.png"
commands | grep -F '"create_supplier_product"' | head -n 1 >"$work/created.json"
verdict=$(BLOCK="$block" TAIL="$tail_text" SKU="$sku" node -e '
  const body = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const d = body.content.data.definition;
  const want = { name: process.env.BLOCK.repeat(100) + process.env.TAIL, sku: process.env.SKU, price: 1250, stock: 7 };
  const got = { name: d.name, sku: d.sku, price: d.unit_price_minor, stock: d.stock_quantity };
  const wrong = Object.keys(want).filter((k) => want[k] !== got[k]);
  const show = (v) => typeof v === "string" && v.length > 60 ? `${v.length} characters ending "${v.slice(-40)}"` : JSON.stringify(v);
  console.log(wrong.map((k) => `${k}: ${show(got[k])}, typed ${show(want[k])}`).join("; "));
' "$work/created.json")
[[ -z $verdict ]] || fail "keys landed elsewhere than where they were typed: $verdict"
stop_processes

# ---- the administrator: the focus ring in a dialog opened with the mouse ----
role=admin
sign_in
# The "Under review" filter, the first review's "Continue review", and the
# review's "Approve certification", whose dialog puts the focus on its close
# button (it has no field); Tab goes on to "Cancel".
click_at 455 92
wait_for "the filter of applications under review" 15 point_is "$sidebar" $((X + 412)) $((Y + 102))
click_at 1079 196
wait_for "the review to open" 15 point_is "$sidebar" $((X + 1100)) $((Y + 20))
click_at 1100 20
wait_for "the approval dialog" 15 point_is "$sidebar" $((X + 662)) $((Y + 445))
close_region="32x32+$((X + 774))+$((Y + 321))"
cancel_region="100x44+$((X + 555))+$((Y + 432))"
crop() { convert "$work/$1.png" -crop "$2" +repage "$work/$3.png"; }
scratch_shot opened
xdotool key Tab
# differs <region> <shot> <shot>: the region looks otherwise in the two.
differs() {
  crop "$2" "$1" one
  crop "$3" "$1" other
  (($(compare -metric AE -fuzz 3% "$work/one.png" "$work/other.png" null: 2>&1 || true) > 50))
}
cancel_ringed() {
  scratch_shot tabbed
  differs "$cancel_region" opened tabbed
}
wait_for "the focus ring of Cancel, reached with Tab" 15 cancel_ringed
# The focus has left the close button: it looks as it does without it.
differs "$close_region" opened tabbed || fail "the close button, focused as the dialog opened, showed no focus ring"
import -window root "$out/hands-admin-dialog.png"
stop_processes

echo "hands e2e: a double click deleted one group, every key of a long field stayed where it was typed," \
  "and the focus in a dialog showed its ring"
