#!/usr/bin/env bash
# Opening History and the directory with 1,000, 10,000 and 100,000 rows, on the headless kit and
# in the GTK window on a virtual display, against a bare GTK tree view filled with the same call
# rows in the same run; "joined" is the directory of as many contacts with a call to each. Each
# case runs in a fresh process. Prints per case the time until the click returns, until the rows
# are shown and painted, the longest the window thread was held at a time, the time per row, the
# resident memory the rows added and the time of one wheel step down the open list; then the
# growth of the time per row from the fewest rows to the most (1.0 is linear), and the most rows'
# History opening as a ratio to the tree view's; then the holds of reads started and ended in each
# phase on a 50 MB database, and the wait of a write during a read.
#   bench/app/list_fill_bench.sh [build folder] [row counts...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
program="$build/bench/list_fill"

source "$(dirname "$0")/../../tests/virtual_display.sh"
start_display_session

calc() { awk "BEGIN {print $1}"; }

declare -A painted held
printf '%-9s %-10s %7s %10s %10s %10s %11s %9s %9s\n' kit list rows "click ms" "shown ms" "held ms" "us per row" \
  "grown kB" "wheel ms"
for kit in headless gtk; do
  for list in history directory joined treeview; do
    [ "$kit" = headless ] && [ "$list" = treeview ] && continue
    for rows in "${sizes[@]}"; do
      # The engine logs to the standard output; the figures are the last line.
      read -r click total longest kb wheel < <("$program" "$kit" "$list" "$rows" 2>/dev/null | tail -n 1)
      painted[$kit.$list.$rows]=$total
      held[$kit.$list.$rows]=$longest
      printf '%-9s %-10s %7d %10.1f %10.1f %10.1f %11.2f %9d %9.3f\n' "$kit" "$list" "$rows" "$click" "$total" \
        "$longest" "$(calc "$total * 1000 / $rows")" "$kb" "$wheel"
    done
  done
done

first=${sizes[0]}
last=${sizes[-1]}
echo
echo "growth of the time per row from $first to $last rows (1.0 = linear), until shown and the longest hold:"
for key in headless.history headless.directory headless.joined gtk.history gtk.directory gtk.joined gtk.treeview; do
  printf '  %-20s %6.2f %6.2f\n' "$key" \
    "$(calc "(${painted[$key.$last]} / $last) / (${painted[$key.$first]} / $first)")" \
    "$(calc "(${held[$key.$last]} / $last) / (${held[$key.$first]} / $first)")"
done
printf 'History with %d rows in the GTK window / bare tree view: shown %.2f, longest hold %.3f\n' "$last" \
  "$(calc "${painted[gtk.history.$last]} / ${painted[gtk.treeview.$last]}")" \
  "$(calc "${held[gtk.history.$last]} / ${held[gtk.treeview.$last]}")"

# The window's holds when reads of the joined directory start and are ended in each phase, and
# the longest a write took while a read copied the database, against the same write with no read.
read -r mb start copy setup query slices write_during write_alone < \
  <("$program" headless holds 250000 2>/dev/null | tail -n 1)
echo
printf 'A %.0f MB database, the window held (ms): start %.2f; cancel during the copy %.2f, the setup %.2f, ' \
  "$mb" "$start" "$copy" "$setup"
printf 'the query %.2f, the slices %.2f\n' "$query" "$slices"
printf 'The longest write during a read %.2f ms, alone %.2f ms (ratio %.1f)\n' "$write_during" "$write_alone" \
  "$(calc "$write_during / ($write_alone > 0.01 ? $write_alone : 0.01)")"
